// The service step: the LPT I/O driver's service is stopped (waited for up to 15 s) and deleted.
#include "service_wait.h"
#include "setup_keys.h"
#include "uninstaller_ids.h"
#include "uninstaller_state.h"

#define STOP_WAIT_MS 15000

BOOL HasServiceManagerAccess(void) {
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (manager == NULL)
        return FALSE;
    CloseServiceHandle(manager);
    return TRUE;
}

BOOL RemoveDriverService(UninstallerState *state) {
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (manager == NULL) {
        ShowUninstallMessage(state, IDS_UX_ERR_SERVICE);
        return FALSE;
    }
    SC_HANDLE service = OpenServiceW(manager, DRIVER_SERVICE_NAME_W, SERVICE_ALL_ACCESS);
    if (service == NULL) {
        DWORD error = GetLastError();
        CloseServiceHandle(manager);
        if (error == ERROR_SERVICE_DOES_NOT_EXIST)
            return TRUE;
        ShowUninstallMessage(state, IDS_UX_ERR_SERVICE);
        return FALSE;
    }
    SERVICE_STATUS status;
    if (ControlService(service, SERVICE_CONTROL_STOP, &status))
        WaitForServiceState(service, SERVICE_STOPPED, STOP_WAIT_MS);
    // Deleted in any case: a service that is still stopping goes once it has stopped. One that an
    // earlier run deleted already (it is still stopping) is no change of this run.
    if (DeleteService(service))
        state->serviceRemoved = TRUE;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return TRUE;
}
