// The setup program and the user, under wine: starts VKWPIX00 with a window of its own named on
// the command line and prints the report the installer posts to it ("install PATH"), or starts
// VKWPUX00 and answers its message boxes in order, printing each one ("uninstall PATH yes ok").
// Exits with the program's exit code, or 90 and more when the program could not be driven.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#define WM_SETUP_RESULT 0x7FF1
#define WAIT_STEP_MS 50
#define WAIT_LIMIT_MS 60000

static int reports = 0;

static LRESULT CALLBACK SetupWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETUP_RESULT) {
        std::printf("report=%u,%d\n", static_cast<unsigned>(wParam), static_cast<int>(lParam));
        ++reports;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static bool Start(const std::string &commandLine, PROCESS_INFORMATION *process) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    std::string line = commandLine;
    return CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          process) != 0;
}

static int Finish(PROCESS_INFORMATION *process) {
    DWORD code = 91;
    if (WaitForSingleObject(process->hProcess, WAIT_LIMIT_MS) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process->hProcess, &code)) {
        TerminateProcess(process->hProcess, 92);
        code = 92;
    }
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
    std::printf("exit=%u\n", static_cast<unsigned>(code));
    return static_cast<int>(code);
}

static int Install(const char *program) {
    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.lpfnWndProc = SetupWindow;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QvxSetupHost";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QvxSetupHost", "Setup", WS_OVERLAPPED, CW_USEDEFAULT, 0, 200, 100,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        return 93;
    PROCESS_INFORMATION process;
    std::string line =
        std::string("\"") + program + "\" /W32:" + std::to_string(reinterpret_cast<ULONG_PTR>(window));
    if (!Start(line, &process))
        return 94;
    // The report comes while the installer runs or just before it ends.
    for (DWORD waited = 0; waited < WAIT_LIMIT_MS; waited += WAIT_STEP_MS) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        if (WaitForSingleObject(process.hProcess, WAIT_STEP_MS) == WAIT_OBJECT_0) {
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            break;
        }
    }
    int code = Finish(&process);
    std::printf("reports=%d\n", reports);
    DestroyWindow(window);
    return code;
}

struct BoxSearch {
    DWORD process;
    HWND box;
};

static BOOL CALLBACK FindBox(HWND window, LPARAM lParam) {
    BoxSearch *search = reinterpret_cast<BoxSearch *>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[32];
    if (process == search->process && GetClassNameA(window, className, sizeof(className)) &&
        std::strcmp(className, "#32770") == 0) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

static int Uninstall(const char *program, int answers, char **answer) {
    PROCESS_INFORMATION process;
    if (!Start(std::string("\"") + program + "\"", &process))
        return 94;
    for (int i = 0; i < answers; i++) {
        BoxSearch search = {process.dwProcessId, nullptr};
        for (DWORD waited = 0; search.box == nullptr && waited < WAIT_LIMIT_MS; waited += WAIT_STEP_MS) {
            if (WaitForSingleObject(process.hProcess, WAIT_STEP_MS) == WAIT_OBJECT_0)
                break;
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        }
        if (search.box == nullptr)
            break; // the program ended (or shows nothing more)
        // The box is found as soon as it exists; its texts come a moment later.
        char caption[256] = "", text[1024] = "";
        for (DWORD waited = 0; waited < WAIT_LIMIT_MS; waited += WAIT_STEP_MS) {
            GetWindowTextA(search.box, caption, sizeof(caption));
            GetDlgItemTextA(search.box, 0xFFFF, text, sizeof(text)); // a message box's text
            if (caption[0] && text[0])
                break;
            Sleep(WAIT_STEP_MS);
        }
        for (char *p = text; *p; p++) {
            if (*p == '\n' || *p == '\r')
                *p = '|';
        }
        std::printf("box=%s|%s\n", caption, text);
        int button = std::strcmp(answer[i], "yes") == 0  ? IDYES
                     : std::strcmp(answer[i], "no") == 0 ? IDNO
                                                         : IDOK;
        PostMessageA(search.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(search.box, button)));
        for (DWORD waited = 0; IsWindow(search.box) && waited < WAIT_LIMIT_MS; waited += WAIT_STEP_MS)
            Sleep(WAIT_STEP_MS);
    }
    return Finish(&process);
}

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 3 && std::strcmp(argv[1], "install") == 0)
        return Install(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "uninstall") == 0)
        return Uninstall(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: setup_host install PATH | uninstall PATH [yes|no|ok]...\n");
    return 90;
}
