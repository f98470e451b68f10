// The library's entry point. On Windows the runtime's start-up code calls DllMain, which hands
// over to DllEntryPoint; our stand-in for Windows calls DllMain the same way.
#include <windows.h>
#include <commctrl.h>

#include "monitor_state.h"
#include "monitor_table.h"

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hModule, DWORD dwReason, LPVOID) {
    switch (dwReason) {
    case DLL_PROCESS_ATTACH:
        // The monitor keeps no per-thread state that needs thread notifications.
        DisableThreadLibraryCalls(hModule);
        InitCommonControls();
        return MonitorProcessAttach(hModule);
    case DLL_PROCESS_DETACH:
        MonitorProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved) {
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
