// What the installer registers with the system: the LPT I/O driver's service, the take-over of
// the spooler's "Local Port" monitor, and the driver's event-log source.
#include "installer_state.h"
#include "setup_keys.h"

#define DRIVER_VALUE_CHARS 260

BOOL InstallDriverService(InstallerState *state) {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (manager == NULL)
        return FALSE;
    SC_HANDLE service = OpenServiceA(manager, DRIVER_SERVICE_NAME_A, SERVICE_CHANGE_CONFIG);
    if (service != NULL) {
        // There already: nothing to do, unless an uninstall deleted it and it only waits to go at the
        // next restart (its driver would be missing from then on). A change that changes nothing
        // tells the two apart: a service marked for deletion takes none.
        BOOL usable = ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                           NULL, NULL, NULL, NULL, NULL, NULL, NULL);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return usable;
    }
    CHAR binary[MAX_PATH];
    BOOL ok = lstrlenA(state->systemFolder) + lstrlenA("Drivers\\VKWPDX00.SYS") < MAX_PATH;
    if (ok) {
        lstrcpyA(binary, state->systemFolder);
        lstrcatA(binary, "Drivers\\VKWPDX00.SYS");
        service = CreateServiceA(manager, DRIVER_SERVICE_NAME_A, DRIVER_SERVICE_NAME_A, SERVICE_ALL_ACCESS,
                                 SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, binary,
                                 NULL, NULL, NULL, NULL, NULL);
        ok = service != NULL || GetLastError() == ERROR_SERVICE_EXISTS;
        if (service != NULL)
            CloseServiceHandle(service);
        if (ok)
            state->serviceCreated = TRUE;
    }
    CloseServiceHandle(manager);
    return ok;
}

BOOL HookLocalPortMonitor(InstallerState *state) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LOCAL_PORT_KEY_PATH_A, 0,
                      KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    static const LPCSTR kChain[DRIVER_VALUE_COUNT] = {DRIVER_VALUE_ORG2_A, DRIVER_VALUE_ORG_A,
                                                      DRIVER_VALUE_A};
    CHAR old[DRIVER_VALUE_CHARS + 1];
    LPCSTR name = NULL;
    BOOL ok = TRUE;
    for (int i = 0; i < DRIVER_VALUE_COUNT && ok && name == NULL; i++) {
        DWORD size = DRIVER_VALUE_CHARS, type = 0;
        LONG status = RegQueryValueExA(key, kChain[i], NULL, &type, (LPBYTE)old, &size);
        if (status == ERROR_SUCCESS) {
            name = kChain[i];
            old[size] = 0;
        } else if (status != ERROR_FILE_NOT_FOUND) {
            ok = FALSE;
        }
    }
    if (!ok || name == NULL) {
        RegCloseKey(key);
        return FALSE;
    }
    if (lstrcmpiA(old, MONITOR_DRIVER_NAME_A) == 0) {
        RegCloseKey(key);
        return TRUE;
    }
    ok = RegSetValueExA(key, DRIVER_BACKUP_VALUE_A, 0, REG_SZ, (const BYTE *)old, (DWORD)lstrlenA(old) + 1) ==
             ERROR_SUCCESS &&
         RegSetValueExA(key, name, 0, REG_SZ, (const BYTE *)MONITOR_DRIVER_NAME_A,
                        (DWORD)sizeof(MONITOR_DRIVER_NAME_A)) == ERROR_SUCCESS;
    if (!ok)
        RegDeleteValueA(key, DRIVER_BACKUP_VALUE_A);
    else
        state->registryChanged = TRUE; // the spooler loads another monitor from now on
    RegCloseKey(key);
    return ok;
}

void CreateEventLogSource(void) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, EVENT_LOG_SOURCE_KEY_PATH_A, 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    static const CHAR kMessageFiles[] =
        "%SystemRoot%\\System32\\NetMsg.dll;%SystemRoot%\\System32\\Drivers\\VKWPDX00.SYS";
    DWORD types = 7;
    RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, (const BYTE *)kMessageFiles,
                   sizeof(kMessageFiles));
    RegSetValueExA(key, "TypesSupported", 0, REG_DWORD, (const BYTE *)&types, sizeof(types));
    RegCloseKey(key);
}
