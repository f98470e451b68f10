// VKWPUX00: after the user confirms, gives the spooler's "Local Port" monitor its driver value
// back, deletes the product keys, stops and deletes the driver's service and tells the outcome.
// A hidden window runs the steps through messages it posts to itself.
#include "uninstaller_ids.h"
#include "uninstaller_state.h"

// Each step posts the message of the next one, so a step runs only after the one before it has
// succeeded; a failed step posts WM_CLOSE instead.
#define WM_UNINST_REGISTRY 0x0450
#define WM_UNINST_SERVICE 0x0451
#define WM_UNINST_FINISH 0x0454

#define LIBRARY_NAME_CHARS 16

static const WCHAR kClassName[] = WSTR("ZqnLmUnInstall");

static UninstallerState uninstaller;

static BOOL InitSystemFolder(UninstallerState *state) {
    UINT n = GetSystemDirectoryW(state->systemFolder, UX_SYSTEM_FOLDER_CHARS);
    // Room is needed for the backslash and the terminator: a path of 518 characters just fits in
    // 520, one of 519 is refused. A buffer that is too small makes the call return the needed
    // size, which fails the same test.
    if (n == 0 || n + 2 > UX_SYSTEM_FOLDER_CHARS)
        return FALSE;
    lstrcatW(state->systemFolder, WSTR("\\"));
    return TRUE;
}

// The work WM_CREATE does before the steps; FALSE stops the program (the window is not made).
static BOOL Prepare(HWND window) {
    // Set first, because the message boxes below use it as their owner.
    uninstaller.window = window;
    WCHAR library[LIBRARY_NAME_CHARS];
    ResolveUninstallLanguageDll(library, LIBRARY_NAME_CHARS);
    uninstaller.language = LoadUninstallLanguageLibrary(library);
    if (uninstaller.language == NULL) {
        ShowLoadLibraryError(GetLastError(), library);
        return FALSE;
    }
    if (!ConfirmUninstall(&uninstaller))
        return FALSE;
    // Checked before the first step, so a user without the rights is turned away while registry
    // and service are still untouched.
    if (!HasServiceManagerAccess()) {
        ShowUninstallMessage(&uninstaller, IDS_UX_NO_ADMIN_RIGHTS);
        return FALSE;
    }
    return InitSystemFolder(&uninstaller);
}

// Clearing the handle lets WM_CREATE's failure path and WM_CLOSE both call this without freeing
// the library twice.
static void FreeLanguage(void) {
    if (uninstaller.language != NULL) {
        FreeLibrary(uninstaller.language);
        uninstaller.language = NULL;
    }
}

static LRESULT CALLBACK UninstallerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (!Prepare(window)) {
            // Tells WinMain that the missing window is a deliberate stop, so it shows no window
            // error on top of whatever the user has already seen or chosen.
            uninstaller.stoppedInCreate = TRUE;
            FreeLanguage();
            return -1;
        }
        // Posted, not called: CreateWindowExW returns first and the steps then run from the
        // message loop.
        PostMessageW(window, WM_UNINST_REGISTRY, 0, 0);
        return 0;
    case WM_UNINST_REGISTRY:
        // The order matters: the product keys are deleted only after the monitor value is
        // restored, and the service is touched only after both succeeded.
        if (RestoreLocalPortMonitor(&uninstaller) && DeleteProductKeys(&uninstaller))
            PostMessageW(window, WM_UNINST_SERVICE, 0, 0);
        else
            PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_UNINST_SERVICE:
        PostMessageW(window, RemoveDriverService(&uninstaller) ? WM_UNINST_FINISH : WM_CLOSE, 0, 0);
        return 0;
    case WM_UNINST_FINISH:
        // One real change is enough for the "changed" text. A run that finds no backup, no keys
        // and no service still succeeds, but reports "unchanged".
        ShowUninstallMessage(&uninstaller, uninstaller.registryChanged || uninstaller.serviceRemoved
                                               ? IDS_UX_DONE_CHANGED
                                               : IDS_UX_DONE_UNCHANGED);
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        // The texts come from this library, so it is freed only here, after the last box has been
        // shown.
        FreeLanguage();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)commandLine;
    (void)show;
    // Must come before CreateWindowExW, which runs WM_CREATE, and so Prepare, before it returns.
    ZeroMemory(&uninstaller, sizeof(uninstaller));
    if (previous == NULL) {
        WNDCLASSW windowClass;
        ZeroMemory(&windowClass, sizeof(windowClass));
        windowClass.lpfnWndProc = UninstallerWindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_UNINSTALL));
        windowClass.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        windowClass.lpszClassName = kClassName;
        if (RegisterClassW(&windowClass) == 0) {
            ShowRegisterClassError(GetLastError());
            return 0;
        }
    }
    HWND window = CreateWindowExW(0, kClassName, kClassName, WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, 200,
                                  100, NULL, NULL, instance, NULL);
    if (window == NULL) {
        if (!uninstaller.stoppedInCreate)
            ShowRegisterClassError(GetLastError());
        return 0;
    }
    ShowWindow(window, SW_HIDE);
    MSG message;
    // Ends on WM_QUIT (0) and also on an error (-1).
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return (int)message.wParam;
}
