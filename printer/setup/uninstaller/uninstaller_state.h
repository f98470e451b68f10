// What the uninstaller's steps share.
#pragma once

#include <windows.h>
#include <wstr.h>

#define UX_TEXT_CHARS 260
#define UX_SYSTEM_FOLDER_CHARS 520

struct UninstallerState {
    HWND window;
    HMODULE language; // the language library (VKWUU?00.DLL)
    BOOL registryChanged;
    BOOL serviceRemoved;  // this run deleted the driver's service
    BOOL stoppedInCreate; // the window's creation was stopped on purpose (no further message)
    WCHAR systemFolder[UX_SYSTEM_FOLDER_CHARS]; // ends in "\"
};

// Language library.
// The name VKWPLX00 (loaded by its full path from the system folder) gives for the user's
// language; "VKWUUE00.DLL" when it cannot.
void ResolveUninstallLanguageDll(LPWSTR name, int room);
// That library, loaded by its full path from the system folder; null with the system's error.
HMODULE LoadUninstallLanguageLibrary(LPCWSTR name);

// Boxes.
void ShowUninstallMessage(UninstallerState *state, UINT id);
BOOL ConfirmUninstall(UninstallerState *state);
// The program's own boxes when its language library or its window cannot be had.
void ShowLoadLibraryError(DWORD error, LPCWSTR library);
void ShowRegisterClassError(DWORD error);

// Steps.
BOOL HasServiceManagerAccess(void);
BOOL RestoreLocalPortMonitor(UninstallerState *state);
BOOL DeleteProductKeys(UninstallerState *state);
BOOL RemoveDriverService(UninstallerState *state);
