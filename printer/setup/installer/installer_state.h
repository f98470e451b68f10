// What the installer's steps share: the setup program's window, the change marks that decide
// the final report, and the two folders.
#pragma once

#include <windows.h>

struct InstallerState {
    HWND parent; // the setup program's window, or null when none was named
    BOOL filesChanged;
    BOOL serviceCreated;
    BOOL registryChanged;
    // Both end in "\"; empty until InitFolderPaths has found them.
    CHAR installFolder[MAX_PATH];
    CHAR systemFolder[MAX_PATH];
    // The report once made (status 0: none yet).
    int status;
    int step;
};

// Folder (ending in "\") and name joined into out (MAX_PATH characters); FALSE when it does not fit.
BOOL JoinPath(LPSTR out, LPCSTR folder, LPCSTR name);

// The steps, each TRUE on success (the window procedure reports a failure with its step).
BOOL HasServiceManagerAccess(void);
// 1: another machine, go on; 0: an NEC PC-98 machine, nothing to install; -1: the hardware
// description cannot be read.
int CheckNecPc98Machine(void);
BOOL InitFolderPaths(InstallerState *state);
// The registry step: InitFolderPaths, then UpdateProductKeyValues with those folders.
BOOL UpdateProductKey(InstallerState *state);
BOOL UpdateProductKeyValues(InstallerState *state);
BOOL CopyPackageFiles(InstallerState *state);
BOOL InstallDriverService(InstallerState *state);
BOOL HookLocalPortMonitor(InstallerState *state);
// Registers the driver's event-log source; its failure does not matter.
void CreateEventLogSource(void);
