// The registry step: the spooler's "Local Port" monitor gets its driver value back, then the
// product keys go (the maker's own key stays).
#include "setup_keys.h"
#include "uninstaller_ids.h"
#include "uninstaller_state.h"

#define DRIVER_VALUE_CHARS 260

// The backup goes back only into the driver value the installer took over, and only while it
// still names our monitor: a backup that cannot be read, or a value that another product has
// taken over since, stops the uninstall before anything is removed, since the product keys must
// stay for as long as the spooler loads our monitor.
BOOL RestoreLocalPortMonitor(UninstallerState *state) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, LOCAL_PORT_KEY_PATH_W, 0,
                      KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        ShowUninstallMessage(state, IDS_UX_ERR_REGISTRY);
        return FALSE;
    }
    WCHAR backup[DRIVER_VALUE_CHARS + 1];
    DWORD size = DRIVER_VALUE_CHARS * sizeof(WCHAR), type = 0;
    LONG status = RegQueryValueExW(key, DRIVER_BACKUP_VALUE_W, NULL, &type, (LPBYTE)backup, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key); // nothing was taken over (or it was given back already)
        return TRUE;
    }
    if (status != ERROR_SUCCESS) {
        RegCloseKey(key);
        ShowUninstallMessage(state, IDS_UX_ERR_REGISTRY);
        return FALSE;
    }
    backup[size / sizeof(WCHAR)] = 0;
    static const LPCWSTR kChain[DRIVER_VALUE_COUNT] = {DRIVER_VALUE_ORG2_W, DRIVER_VALUE_ORG_W,
                                                       DRIVER_VALUE_W};
    LPCWSTR name = NULL;
    WCHAR current[DRIVER_VALUE_CHARS + 1];
    for (int i = 0; i < DRIVER_VALUE_COUNT && name == NULL; i++) {
        size = DRIVER_VALUE_CHARS * sizeof(WCHAR);
        status = RegQueryValueExW(key, kChain[i], NULL, &type, (LPBYTE)current, &size);
        if (status == ERROR_SUCCESS) {
            name = kChain[i];
            current[size / sizeof(WCHAR)] = 0;
        } else if (status != ERROR_FILE_NOT_FOUND) {
            RegCloseKey(key);
            ShowUninstallMessage(state, IDS_UX_ERR_REGISTRY);
            return FALSE;
        }
    }
    if (name == NULL) {
        RegCloseKey(key);
        return TRUE;
    }
    BOOL ours = (type == REG_SZ || type == REG_EXPAND_SZ) && lstrcmpiW(current, MONITOR_DRIVER_NAME_W) == 0;
    if (!ours ||
        RegSetValueExW(key, name, 0, REG_SZ, (const BYTE *)backup,
                       (DWORD)(lstrlenW(backup) + 1) * sizeof(WCHAR)) != ERROR_SUCCESS ||
        RegDeleteValueW(key, DRIVER_BACKUP_VALUE_W) != ERROR_SUCCESS) {
        RegCloseKey(key);
        ShowUninstallMessage(state, IDS_UX_ERR_REGISTRY);
        return FALSE;
    }
    state->registryChanged = TRUE;
    RegCloseKey(key);
    return TRUE;
}

// Deletes a sub-key of parentPath: 1 deleted, 0 not there (or its parent is not), -1 failed.
// A sub-key that still holds keys of its own stays (2): it is someone else's.
static int DeleteSubKey(LPCWSTR parentPath, LPCWSTR subKey) {
    HKEY parent;
    LONG status =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath, 0, KEY_WRITE | KEY_ENUMERATE_SUB_KEYS, &parent);
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    if (status != ERROR_SUCCESS)
        return -1;
    HKEY child;
    status = RegOpenKeyExW(parent, subKey, 0, KEY_READ, &child);
    if (status == ERROR_FILE_NOT_FOUND) {
        RegCloseKey(parent);
        return 0;
    }
    DWORD subKeys = 0;
    if (status == ERROR_SUCCESS) {
        status =
            RegQueryInfoKeyW(child, NULL, NULL, NULL, &subKeys, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
        RegCloseKey(child);
    }
    if (status != ERROR_SUCCESS) {
        RegCloseKey(parent);
        return -1;
    }
    if (subKeys > 0) {
        RegCloseKey(parent);
        return 2;
    }
    status = RegDeleteKeyW(parent, subKey);
    RegCloseKey(parent);
    if (status == ERROR_SUCCESS)
        return 1;
    return status == ERROR_FILE_NOT_FOUND ? 0 : -1;
}

BOOL DeleteProductKeys(UninstallerState *state) {
    int product = DeleteSubKey(PRODUCT_LINE_KEY_PATH_W, PRODUCT_KEY_NAME_W);
    if (product < 0)
        return FALSE;
    int line = DeleteSubKey(MAKER_KEY_PATH_W, PRODUCT_LINE_KEY_W);
    if (line < 0)
        return FALSE;
    // Only what was really deleted counts as a change.
    if (product == 1 || line == 1)
        state->registryChanged = TRUE;
    return TRUE;
}
