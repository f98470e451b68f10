// The installer's two folders: its own (where the package files are) and the system folder.
#include "installer_state.h"

// Keeps what precedes the last '\' of a path, with the '\'.
static BOOL FolderOf(LPSTR path) {
    int cut = -1;
    for (int i = 0; path[i]; i++) {
        if (path[i] == '\\')
            cut = i;
    }
    if (cut < 0)
        return FALSE;
    path[cut + 1] = 0;
    return TRUE;
}

BOOL JoinPath(LPSTR out, LPCSTR folder, LPCSTR name) {
    if (lstrlenA(folder) + lstrlenA(name) >= MAX_PATH)
        return FALSE;
    lstrcpyA(out, folder);
    lstrcatA(out, name);
    return TRUE;
}

BOOL InitFolderPaths(InstallerState *state) {
    state->installFolder[0] = 0;
    state->systemFolder[0] = 0;
    CHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    // The package files are opened through calls that take at most 127 characters of path
    // (LZOpenFileA, and VerInstallFileA for its source): the short form of the folder keeps them
    // within that when the installer is started from a long folder. Without a short form, the
    // path as it is.
    CHAR shortPath[MAX_PATH];
    n = GetShortPathNameA(path, shortPath, MAX_PATH);
    if (n != 0 && n < MAX_PATH)
        lstrcpyA(path, shortPath);
    if (!FolderOf(path))
        return FALSE;
    CHAR system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    if (length == 0 || length + 2 > MAX_PATH)
        return FALSE;
    if (system[length - 1] != '\\')
        lstrcatA(system, "\\");
    lstrcpyA(state->installFolder, path);
    lstrcpyA(state->systemFolder, system);
    return TRUE;
}
