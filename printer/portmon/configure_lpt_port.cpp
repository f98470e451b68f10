#include "configure_lpt_port.h"

#include <language_resource_ids.h>

#include "language_library.h"
#include "lptpages/lpt_sheet.h"
#include "monitor_state.h"

BOOL RunSettingsSheet(HWND owner) {
    // Every sheet has a state of its own: spooler threads may configure ports at the same time.
    LptSettingsState *state = AllocSettingsState(&kMonitorSheet, g_monitor.langModule, g_monitor.helpFile);
    if (state == NULL)
        return FALSE;
    UINT id = LoadAndReconcileSettings(state);
    if (id != 0)
        ShowMessageById(state, owner, id, IDS_MESSAGE_CAPTION);
    else
        ShowLptSheet(state, owner);
    FreeSettingsState(state);
    return id == 0;
}

BOOL ConfigureLptPort(HWND owner) {
    if (!UseLanguageLibraryForUi(TRUE))
        return FALSE;
    RunSettingsSheet(owner);
    ReleaseLanguageLibraryForUi(TRUE);
    return TRUE;
}
