// The uninstaller's language library: its name from VKWPLX00, both loaded by their full path from
// the system folder (never by the search order, which could find another file first).
#include "uninstaller_state.h"

typedef BOOL(WINAPI *GetLanguageUxDllName)(LPWSTR);

#define ENGLISH_LIBRARY WSTR("VKWUUE00.DLL")

void ResolveUninstallLanguageDll(LPWSTR name, int room) {
    lstrcpynW(name, ENGLISH_LIBRARY, room);
    // VKWPLX00 is loaded with the 8-bit calls.
    CHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n + lstrlenA("\\VKWPLX00.DLL") >= MAX_PATH)
        return;
    lstrcatA(path, "\\VKWPLX00.DLL");
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return;
    HMODULE resolver = LoadLibraryA(path);
    if (resolver == NULL)
        return;
    GetLanguageUxDllName get =
        (GetLanguageUxDllName)(void *)GetProcAddress(resolver, "_ZQNGetLanguageUXDLLName@4");
    // The resolver writes at most 12 characters and a terminator.
    WCHAR resolved[16];
    ZeroMemory(resolved, sizeof(resolved));
    if (get != NULL) {
        get(resolved);
        resolved[15] = 0;
        if (resolved[0] != 0)
            lstrcpynW(name, resolved, room);
    }
    FreeLibrary(resolver);
}

HMODULE LoadUninstallLanguageLibrary(LPCWSTR name) {
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + 1 + lstrlenW(name) >= MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return NULL;
    }
    lstrcatW(path, WSTR("\\"));
    lstrcatW(path, name);
    return LoadLibraryW(path);
}
