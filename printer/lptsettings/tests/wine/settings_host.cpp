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

// The program's own folder: the program and the name library beside it, as the installer puts
// them; only the language library goes into the system folder, where the program looks for it.
Text ProgramFolder() {
    WCHAR path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    Text folder = Text(path) + WSTR("qvx_vkwpex00");
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The sheet once it is up and waiting for its user: shown, with its first page built.
HWND ReadySheet(HANDLE process, HWND *page) {
    for (int i = 0; i < 600; i++) {
        HWND sheet = FindWindowW(nullptr, WSTR("Parallel Port Settings"));
        if (sheet != nullptr && IsWindowVisible(sheet)) {
            *page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (*page != nullptr && GetDlgItem(*page, 554) != nullptr)
                return sheet;
        }
        if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

// Closes the sheet as its user would (its close box), again if the first close is not taken;
// the program is ended by force only when it will not end: a run leaves nothing running.
bool CloseAndWait(HANDLE process, HWND window) {
    for (int attempt = 0; attempt < 5; attempt++) {
        if (window != nullptr)
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process, 5000) == WAIT_OBJECT_0)
            return true;
    }
    TerminateProcess(process, 97);
    WaitForSingleObject(process, 5000);
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::printf("usage: settings_host VKWPEX00.EXE VKWPSE00.DLL VKWPLX00.DLL\n");
        return 2;
    }
    Text folder = ProgramFolder();
    Text program = folder + WSTR("\\VKWPEX00.EXE");
    Check(CopyFileW(Wide(argv[1]).c_str(), program.c_str(), FALSE) != FALSE, "the program in its folder");
    Check(CopyFileW(Wide(argv[3]).c_str(), (folder + WSTR("\\VKWPLX00.DLL")).c_str(), FALSE) != FALSE,
          "the name library beside it");
    Check(CopyIntoSystem(Wide(argv[2]), WSTR("VKWPSE00.DLL")), "the language library in the system folder");
    PutParallelPort();

    Text command = WSTR("\"") + program + WSTR("\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        Check(false, "start VKWPEX00.EXE");
        return 1;
    }
    HWND page = nullptr;
    HWND sheet = ReadySheet(process.hProcess, &page);
    Check(sheet != nullptr, "the sheet opens");
    HWND close = sheet;
    if (sheet == nullptr) {
        Stray stray = {process.dwProcessId, nullptr};
        EnumWindows(FindStray, reinterpret_cast<LPARAM>(&stray));
        if (stray.window != nullptr)
            Report(stray.window);
        close = stray.window;
    } else {
        HWND tabs = FindWindowExW(sheet, nullptr, WSTR("SysTabControl32"), nullptr);
        Check(tabs != nullptr && SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) == 2,
              "a general page and LPT1's");
        Check(IsWindowVisible(GetDlgItem(page, 554)) && !IsWindowVisible(GetDlgItem(page, 553)),
              "the general page shows only the information button");
    }
    Check(CloseAndWait(process.hProcess, close), "the program ends when its window is closed");
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    if (sheet != nullptr)
        Check(code == 1, "exit code 1: the sheet was shown");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("VKWPEX00 under wine: exit code %u, %d failure(s)\n", (unsigned)code, failures);
    return failures == 0 ? 0 : 1;
}
