// VKWPEX00: the parallel ports' resources in a program of their own, for an administrator.
#pragma once

#include <windows.h>

#define SETTINGS_CAPTION WSTR("VORTA YV PrinterPort")

// The language resource library by its full path in the system folder; null (the last error
// says why) when it cannot be loaded.
HMODULE LoadLanguageResourceDll(void);
// Whether the caller may manage the system's services (the service manager with all access).
BOOL HasServiceManagerAccess(void);
// The whole run: the library, the administrator check, the settings, the sheet. 1 when the
// sheet was shown, 0 when the run ended before it (the user was told why).
int RunSettingsSheet(HWND owner);
