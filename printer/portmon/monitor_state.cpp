/*
 * Holds the process-wide g_monitor and builds and releases what it refers to. MonitorProcessAttach
 * sets the starting values, then acquires the lock, hook slot, semaphore and printer tables in
 * turn; MonitorProcessDetach releases them.
 */
#include "monitor_state.h"

#include "help_hook.h"
#include "language_library.h"
#include "lptio_request.h"
#include "port_list.h"

MonitorSharedData g_monitor = {{NULL, NULL, NULL}, (LONG)0xFFFFFFFF, 0,          NULL, 0, NULL, {0},
                               {NULL, 0},          {NULL, 0},        0xFFFFFFFF, 1};
HINSTANCE g_monitorModule = NULL;

// Exchanging 0 for 0 never changes the value, so this is an atomic read.
DWORD CurrentModeWord(void) {
    return (DWORD)InterlockedCompareExchange(&g_monitor.modeWord, 0, 0);
}

BOOL MonitorProcessAttach(HINSTANCE module) {
    g_monitorModule = module;
    // The shared data starts as it does when the library is loaded into a process.
    ZeroMemory(&g_monitor, sizeof(g_monitor));
    // Zero is a real answer from the driver, so unknown needs its own value after the clearing.
    g_monitor.modeWord = (LONG)LPTIO_MODE_WORD_UNKNOWN;
    g_monitor.portAllocTimeout = 0xFFFFFFFF;
    g_monitor.idTime = 1;
    InitializePortListLock();
    if (!AllocateHelpHookSlot())
        return FALSE;
    g_monitor.langSemaphore = OpenLanguageSemaphore();
    if (g_monitor.langSemaphore == NULL) {
        FreeHelpHookSlot();
        return FALSE;
    }
    if (!LoadPrinterTables()) {
        CloseHandle(g_monitor.langSemaphore);
        g_monitor.langSemaphore = NULL;
        FreeHelpHookSlot();
        return FALSE;
    }
    LoadPortTimingSettings(&g_monitor.portAllocTimeout, &g_monitor.idTime);
    return TRUE;
}

void MonitorProcessDetach(void) {
    FreePrinterTables();
    // The list must be freed before the lock that guards it is deleted.
    FreePortList();
    DeletePortListLock();
    FreeHelpHookSlot();
    ReleaseSpoolerRouter();
    if (g_monitor.langSemaphore != NULL) {
        CloseHandle(g_monitor.langSemaphore);
        g_monitor.langSemaphore = NULL;
    }
}
