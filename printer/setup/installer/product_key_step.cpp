// The registry step: the product key, the printer tables (taken over from the Local Port key of
// an older package, then from the data files of the install folder) and the settings of the
// install folder's VKWPIX00.INI.
#include "config_values.h"
#include "installer_state.h"
#include "setup_keys.h"

#define INI_FILE_NAME "VKWPIX00.INI"
#define INI_SECTION "IX00"
#define INI_NUMBER_CHARS 32

// A registry value read whole into memory of its own (LocalFree), or null: *status says why.
static BYTE *ReadValue(HKEY key, LPCSTR name, DWORD *size, LONG *status) {
    *size = 0;
    DWORD type = 0;
    *status = RegQueryValueExA(key, name, NULL, &type, NULL, size);
    if (*status != ERROR_SUCCESS)
        return NULL;
    BYTE *data = (BYTE *)LocalAlloc(LMEM_FIXED, *size ? *size : 1);
    if (data == NULL) {
        *status = ERROR_NOT_ENOUGH_MEMORY;
        return NULL;
    }
    *status = RegQueryValueExA(key, name, NULL, &type, data, size);
    if (*status != ERROR_SUCCESS) {
        LocalFree(data);
        return NULL;
    }
    return data;
}

// Writes the blob unless the stored value is as new as its FILETIME.
static BOOL StoreIfNewer(InstallerState *state, HKEY productKey, LPCSTR name, const BYTE *blob, DWORD size) {
    DWORD storedSize = 0;
    LONG status;
    BYTE *stored = ReadValue(productKey, name, &storedSize, &status);
    if (stored == NULL && status != ERROR_FILE_NOT_FOUND)
        return FALSE;
    FILETIME time;
    CopyMemory(&time.dwLowDateTime, blob, 4);
    CopyMemory(&time.dwHighDateTime, blob + 4, 4);
    BOOL older = ConfigBlobIsOlder(stored, storedSize, &time);
    if (stored != NULL)
        LocalFree(stored);
    if (!older)
        return TRUE;
    if (RegSetValueExA(productKey, name, 0, REG_BINARY, blob, size) != ERROR_SUCCESS)
        return FALSE;
    state->registryChanged = TRUE;
    return TRUE;
}

// An older package kept PrtConf under the Local Port key: it moves to the product key unless that
// holds one as new.
static BOOL MigratePrtConf(InstallerState *state, HKEY productKey) {
    HKEY localPort;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, LOCAL_PORT_KEY_PATH_A, 0, KEY_QUERY_VALUE, &localPort);
    if (status == ERROR_FILE_NOT_FOUND)
        return TRUE;
    if (status != ERROR_SUCCESS)
        return FALSE;
    DWORD size = 0;
    BYTE *old = ReadValue(localPort, "PrtConf", &size, &status);
    RegCloseKey(localPort);
    if (old == NULL)
        return status == ERROR_FILE_NOT_FOUND;
    // A copy without its time cannot be newer than anything: it is left where it is.
    BOOL ok = size < 8 || StoreIfNewer(state, productKey, "PrtConf", old, size);
    LocalFree(old);
    return ok;
}

// The ConfigBlob of a data file of the install folder: its last-write time, then its bytes.
static BOOL StoreConfigFileBlob(InstallerState *state, HKEY productKey, LPCSTR name, LPCSTR fileName) {
    CHAR path[MAX_PATH];
    if (!JoinPath(path, state->installFolder, fileName))
        return FALSE;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    FILETIME written;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    BOOL ok = GetFileTime(file, NULL, NULL, &written) && size != INVALID_FILE_SIZE && high == 0 &&
              size <= 0x00FFFFFF; // a printer table is small; a huge file is no table
    BYTE *blob = ok ? (BYTE *)LocalAlloc(LMEM_FIXED, size + 8) : NULL;
    DWORD got = 0;
    ok = blob != NULL && ReadFile(file, blob + 8, size, &got, NULL) && got == size;
    CloseHandle(file);
    if (ok) {
        CopyMemory(blob, &written.dwLowDateTime, 4);
        CopyMemory(blob + 4, &written.dwHighDateTime, 4);
        ok = StoreIfNewer(state, productKey, name, blob, size + 8);
    }
    if (blob != NULL)
        LocalFree(blob);
    return ok;
}

// One number of the settings file (its own default when it is not there) into its DWORD value,
// written only when the value is missing or different.
static BOOL ApplyIniNumber(InstallerState *state, HKEY productKey, LPCSTR name, DWORD fallback) {
    CHAR ini[MAX_PATH];
    if (!JoinPath(ini, state->installFolder, INI_FILE_NAME))
        return FALSE;
    CHAR text[INI_NUMBER_CHARS];
    DWORD value = fallback;
    // The text is read and parsed here: "-1" must be -1 whatever the profile call makes of it. A
    // text that fills the buffer was cut short, and its beginning is no number anyone wrote.
    DWORD length = GetPrivateProfileStringA(INI_SECTION, name, "", text, INI_NUMBER_CHARS, ini);
    if (length > 0 && (length >= INI_NUMBER_CHARS - 1 || !ParseIniNumber(text, &value)))
        return FALSE;
    DWORD stored = 0, size = sizeof(stored), type = 0;
    LONG status = RegQueryValueExA(productKey, name, NULL, &type, (LPBYTE)&stored, &size);
    if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(stored) && stored == value)
        return TRUE;
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_MORE_DATA)
        return FALSE;
    if (RegSetValueExA(productKey, name, 0, REG_DWORD, (const BYTE *)&value, sizeof(value)) != ERROR_SUCCESS)
        return FALSE;
    state->registryChanged = TRUE;
    return TRUE;
}

BOOL UpdateProductKey(InstallerState *state) {
    // Without its folders the installer cannot know where its files are: the step fails.
    return InitFolderPaths(state) && UpdateProductKeyValues(state);
}

BOOL UpdateProductKeyValues(InstallerState *state) {
    HKEY productKey;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, PRODUCT_KEY_PATH_A, 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &productKey, &disposition) != ERROR_SUCCESS)
        return FALSE;
    if (disposition == REG_CREATED_NEW_KEY)
        state->registryChanged = TRUE;
    BOOL ok = MigratePrtConf(state, productKey) &&
              StoreConfigFileBlob(state, productKey, "PrtConf", "HALCOR01.SYS") &&
              StoreConfigFileBlob(state, productKey, "PrtConfYV", "VKWPTX00.SYS") &&
              ApplyIniNumber(state, productKey, "PortAllocTOut", 0xFFFFFFFFu) &&
              ApplyIniNumber(state, productKey, "GetPrtIDTime", 1);
    RegCloseKey(productKey);
    return ok;
}
