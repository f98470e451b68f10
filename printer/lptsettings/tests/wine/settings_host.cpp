// Runs VKWPEX00.EXE on a wine prefix as its administrator would: the language library and the
// name library in the system folder, a parallel port in the hardware description, the product
// key; then waits for the sheet, checks what it shows, closes it and checks the exit code.
// Usage: settings_host VKWPEX00.EXE VKWPSE00.DLL VKWPLX00.DLL
#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <cstdio>
#include <string>

#include <wstr.h>

namespace {

int failures = 0;

void Check(bool ok, const char *what) {
    if (!ok) {
        std::printf("FAILED: %s (last error %u)\n", what, (unsigned)GetLastError());
        failures++;
    }
}

using Text = std::basic_string<WCHAR>;

Text Wide(const char *text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    Text out(n > 0 ? n - 1 : 0, 0);
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return out;
}

Text SystemFolder() {
    WCHAR path[MAX_PATH];
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

bool CopyIntoSystem(const Text &from, const WCHAR *name) {
    return CopyFileW(from.c_str(), (SystemFolder() + WSTR("\\") + name).c_str(), FALSE) != FALSE;
}

// Keys of the hardware description are volatile, as the system makes them at every start.
void PutValue(const WCHAR *path, const WCHAR *name, DWORD type, const void *data, DWORD size, bool hardware) {
    HKEY key;
    DWORD options = hardware ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                                     &key, nullptr);
    SetLastError(status);
    Check(status == ERROR_SUCCESS, "create a key");
    Check(RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), size) == ERROR_SUCCESS,
          "set a value");
    RegCloseKey(key);
}

// LPT1 at 0x378 as hardware detection records it: a full resource descriptor with one port.
void PutParallelPort() {
    BYTE descriptor[32] = {};
    descriptor[0] = 1;  // ISA
    descriptor[12] = 1; // one partial descriptor
    descriptor[16] = 1; // a port
    descriptor[17] = 1;
    descriptor[18] = 1;
    descriptor[20] = 0x78;
    descriptor[21] = 0x03;
    descriptor[28] = 3; // length
    PutValue(WSTR("HARDWARE\\DESCRIPTION\\System\\MultifunctionAdapter\\7\\ParallelController\\0"),
             WSTR("Configuration Data"), REG_FULL_RESOURCE_DESCRIPTOR, descriptor, sizeof(descriptor), true);
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("HARDWARE\\RESOURCEMAP"), 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
    DWORD values[] = {0x378, 7, 3, 1, 0};
    const WCHAR *names[] = {WSTR("LPT1_IOADDR"), WSTR("LPT1_IRQ"), WSTR("LPT1_DMA"), WSTR("LPT1_DMAON"),
                            WSTR("LPT1_FLAGS")};
    for (int i = 0; i < 5; i++)
        PutValue(WSTR("SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port"), names[i], REG_DWORD, &values[i], 4,
                 false);
}

// A top-level window of the process other than the sheet (a message box): what it says.
struct Stray {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindStray(HWND window, LPARAM lParam) {
    Stray *stray = reinterpret_cast<Stray *>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == stray->process && IsWindowVisible(window)) {
        stray->window = window;
        return FALSE;
    }
    return TRUE;
}

void Report(HWND window) {
    WCHAR text[512];
    GetWindowTextW(window, text, 512);
    std::printf("window \"%ls\"", text);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        GetWindowTextW(child, text, 512);
        std::printf(" | \"%ls\"", text);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::printf("usage: settings_host VKWPEX00.EXE VKWPSE00.DLL VKWPLX00.DLL\n");
        return 2;
    }
    Check(CopyIntoSystem(Wide(argv[2]), WSTR("VKWPSE00.DLL")), "the language library in the system folder");
    Check(CopyIntoSystem(Wide(argv[3]), WSTR("VKWPLX00.DLL")), "the name library in the system folder");
    PutParallelPort();

    Text command = WSTR("\"") + Wide(argv[1]) + WSTR("\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Check(false, "start VKWPEX00.EXE");
        return 1;
    }
    HWND sheet = nullptr;
    for (int i = 0; i < 300 && sheet == nullptr; i++) {
        sheet = FindWindowW(nullptr, WSTR("Parallel Port Settings"));
        if (sheet == nullptr && WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    Check(sheet != nullptr, "the sheet opens");
    if (sheet == nullptr) {
        Stray stray = {process.dwProcessId, nullptr};
        EnumWindows(FindStray, reinterpret_cast<LPARAM>(&stray));
        if (stray.window != nullptr) {
            Report(stray.window);
            PostMessageW(stray.window, WM_CLOSE, 0, 0);
        } else {
            std::printf("no window of the program\n");
            TerminateProcess(process.hProcess, 98);
        }
    }
    if (sheet != nullptr) {
        HWND tabs = FindWindowExW(sheet, nullptr, WSTR("SysTabControl32"), nullptr);
        Check(tabs != nullptr && SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) == 2,
              "a general page and LPT1's");
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        Check(page != nullptr && IsWindowVisible(GetDlgItem(page, 554)) &&
                  !IsWindowVisible(GetDlgItem(page, 553)),
              "the general page shows only the information button");
        PostMessageW(sheet, WM_CLOSE, 0, 0);
    }
    Check(WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0, "the program ends");
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    if (sheet != nullptr)
        Check(code == 1, "exit code 1: the sheet was shown");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("VKWPEX00 under wine: exit code %u, %d failure(s)\n", (unsigned)code, failures);
    return failures == 0 ? 0 : 1;
}
