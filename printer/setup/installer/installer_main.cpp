// VKWPIX00: a hidden window whose procedure runs the installer's steps, each posting the next
// one's message to the window itself; the outcome goes once to the setup program's window
// (WM_SETUP_RESULT), or, without one, becomes the exit code.
#include "command_line.h"
#include "installer_state.h"
#include "setup_result.h"

#define WM_SETUP_REGISTRY 0x0432
#define WM_SETUP_COPY_FILES 0x0433
#define WM_SETUP_SERVICE 0x0435
#define WM_SETUP_HOOK_MONITOR 0x0436
#define WM_SETUP_FINISH 0x0437
#define WM_SETUP_CHECK_MACHINE 0x043D
#define WM_SETUP_CHECK_ADMIN 0x043F

static const CHAR kClassName[] = "ZqnLmSETUP";

static InstallerState installer;

// The one report: to the setup program's window (posted, never sent), then the window closes.
static void Report(HWND window, int status, int step) {
    if (installer.status != 0)
        return;
    installer.status = status;
    installer.step = step;
    if (installer.parent != NULL)
        PostMessageA(installer.parent, WM_SETUP_RESULT, (WPARAM)status, (LPARAM)step);
    if (window != NULL)
        PostMessageA(window, WM_CLOSE, 0, 0);
}

// A step's outcome: on to the next step, or the failure with the step's number.
static void Continue(HWND window, BOOL ok, UINT next, int failedStep) {
    if (ok)
        PostMessageA(window, next, 0, 0);
    else
        Report(window, SETUP_STATUS_FAILED, failedStep);
}

static LRESULT CALLBACK InstallerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        PostMessageA(window, WM_SETUP_CHECK_ADMIN, 0, 0);
        return 0;
    case WM_SETUP_CHECK_ADMIN:
        Continue(window, HasServiceManagerAccess(), WM_SETUP_CHECK_MACHINE, SETUP_STEP_ADMIN);
        return 0;
    case WM_SETUP_CHECK_MACHINE: {
        int machine = CheckNecPc98Machine();
        if (machine == 0)
            Report(window, SETUP_STATUS_UNCHANGED, SETUP_STEP_NONE); // nothing goes on a PC-98
        else
            Continue(window, machine > 0, WM_SETUP_REGISTRY, SETUP_STEP_STARTUP);
        return 0;
    }
    case WM_SETUP_REGISTRY:
        Continue(window, UpdateProductKey(&installer), WM_SETUP_COPY_FILES, SETUP_STEP_REGISTRY);
        return 0;
    case WM_SETUP_COPY_FILES:
        Continue(window, CopyPackageFiles(&installer), WM_SETUP_SERVICE, SETUP_STEP_FILES);
        return 0;
    case WM_SETUP_SERVICE:
        Continue(window, InstallDriverService(&installer), WM_SETUP_HOOK_MONITOR, SETUP_STEP_SERVICE);
        return 0;
    case WM_SETUP_HOOK_MONITOR:
        Continue(window, HookLocalPortMonitor(&installer), WM_SETUP_FINISH, SETUP_STEP_REGISTRY);
        return 0;
    case WM_SETUP_FINISH:
        if (installer.filesChanged || installer.serviceCreated || installer.registryChanged) {
            CreateEventLogSource();
            Report(window, SETUP_STATUS_CHANGED, SETUP_STEP_NONE);
        } else {
            Report(window, SETUP_STATUS_UNCHANGED, SETUP_STEP_NONE);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)show;
    ZeroMemory(&installer, sizeof(installer));
    installer.parent = ParseParentWindow(commandLine);
    if (previous == NULL) {
        WNDCLASSA windowClass;
        ZeroMemory(&windowClass, sizeof(windowClass));
        windowClass.lpfnWndProc = InstallerWindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(NULL, MAKEINTRESOURCEA(32512)); // IDC_ARROW
        windowClass.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        windowClass.lpszClassName = kClassName;
        if (RegisterClassA(&windowClass) == 0) {
            Report(NULL, SETUP_STATUS_FAILED, SETUP_STEP_STARTUP);
            return installer.parent != NULL ? 0 : SETUP_EXIT_CODE(installer.status, installer.step);
        }
    }
    HWND window = CreateWindowExA(0, kClassName, kClassName, WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, 200,
                                  100, NULL, NULL, instance, NULL);
    if (window == NULL) {
        Report(NULL, SETUP_STATUS_FAILED, SETUP_STEP_STARTUP);
        return installer.parent != NULL ? 0 : SETUP_EXIT_CODE(installer.status, installer.step);
    }
    ShowWindow(window, SW_HIDE);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Without a window to report to, the exit code is the report.
    if (installer.parent == NULL)
        return SETUP_EXIT_CODE(installer.status, installer.step);
    return (int)message.wParam;
}
