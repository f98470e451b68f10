// ConfigurePort of a parallel port: the parallel-port resource sheet of the monitor.
#pragma once

#include <windows.h>

// Shows the sheet over the owner window with the language library shared under its semaphore.
// FALSE only when the language library cannot be loaded (the load error box was shown).
BOOL ConfigureLptPort(HWND owner);
// Loads, reconciles and shows the sheet; FALSE when a step before the sheet failed (the
// message was shown). The language library must be in use.
BOOL RunSettingsSheet(HWND owner);
