// VKWPEX00.EXE: shows the parallel-port resource sheet; the exit code tells whether it was shown.
#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include "settings_program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    InitCommonControls(); // the sheet's list view
    return RunSettingsSheet(NULL);
}
