// A program for the tests of WinMain start-up and of a program's own resources: prints its
// command line and its string 1, and exits with 7. With "/account" it tells instead whether it
// runs as an administrator and whether it may create a key under HKEY_LOCAL_MACHINE; with
// "/post HWND MSG WPARAM LPARAM" it posts that message to a window (of another process) and exits
// with 0 or the error; with "/name" it prints its own file name.
#include <windows.h>

#include <cstdio>
#include <cstring>

static int ReportAccount() {
    HANDLE token;
    BYTE buffer[512];
    DWORD needed = 0;
    int administrator = -1;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                 0, &administrators)) {
        if (GetTokenInformation(token, TokenGroups, buffer, sizeof(buffer), &needed)) {
            TOKEN_GROUPS *groups = reinterpret_cast<TOKEN_GROUPS *>(buffer);
            administrator = 0;
            for (DWORD i = 0; i < groups->GroupCount; i++)
                administrator |= EqualSid(groups->Groups[i].Sid, administrators) ? 1 : 0;
        }
        FreeSid(administrators);
        CloseHandle(token);
    }
    HKEY key;
    LSTATUS created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\WapiProg"), 0, nullptr, 0,
                                      KEY_WRITE, nullptr, &key, nullptr);
    if (created == ERROR_SUCCESS)
        RegCloseKey(key);
    std::printf("administrator=%d hklm=%d\n", administrator, static_cast<int>(created));
    return 0;
}

static int Post(const char *arguments) {
    unsigned long window = 0, message = 0, wParam = 0;
    long lParam = 0;
    if (std::sscanf(arguments, "%lu %lu %lu %ld", &window, &message, &wParam, &lParam) != 4)
        return 99;
    HWND target = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window));
    DWORD process = 0;
    GetWindowThreadProcessId(target, &process);
    std::printf("owner=%lu\n", static_cast<unsigned long>(process));
    if (!PostMessageA(target, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                      static_cast<LPARAM>(lParam)))
        return static_cast<int>(GetLastError() & 0xFF);
    return 0;
}

static int PrintName() {
    char name[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, name, MAX_PATH);
    std::printf("n=%lu error=%lu name=%s\n", static_cast<unsigned long>(n),
                static_cast<unsigned long>(GetLastError()), n ? name : "");
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    if (std::strcmp(commandLine, "/account") == 0)
        return ReportAccount();
    if (std::strncmp(commandLine, "/post ", 6) == 0)
        return Post(commandLine + 6);
    if (std::strcmp(commandLine, "/name") == 0)
        return PrintName();
    WCHAR text[64];
    int n = LoadStringW(instance, 1, text, 64);
    std::printf("cmd=[%s] show=%d previous=%d self=%d string1=", commandLine, show, previous != nullptr,
                instance == GetModuleHandleW(nullptr));
    for (int i = 0; i < n; ++i) {
        std::putchar(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    }
    std::printf(" viaNull=%d\n", LoadStringW(nullptr, 1, text, 64));
    return 7;
}
