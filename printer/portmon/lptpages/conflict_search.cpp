// Whether another device claims an IRQ or DMA channel: the raw resource lists under
// HARDWARE\RESOURCEMAP, searched depth first over the whole tree.
#include <language_resource_ids.h>

#include "hardware_data.h"
#include "key_paths.h"
#include "lpt_store.h"

#define SUBKEY_NAME_CHARS 261 // 260 characters and the terminator
#define VALUE_NAME_CHARS 129  // 128 characters and the terminator

// TRUE means that nothing failed, not that a device was found: a match shows only in conflicts.
// That word is ORed into and not cleared here or in FindResourceUser, so the caller sets it to 0
// before the search.
BOOL ScanResourceMapKey(LPCWSTR keyPath, DWORD *error, WORD *conflicts, WORD queryKey) {
    *error = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        *error = SEARCH_NO_KEY;
        return FALSE;
    }
    DWORD values = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, NULL, NULL, NULL, NULL, NULL, NULL, &values, NULL, &longestData, NULL, NULL) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        *error = SEARCH_NO_KEY_INFO;
        return FALSE;
    }
    if (values == 0) {
        RegCloseKey(key);
        return TRUE;
    }
    // The block is sized for the longest value, so one buffer serves the whole loop. At least 1
    // byte is asked for because a movable block of size 0 cannot be locked.
    HGLOBAL block = GlobalAlloc(GHND, longestData != 0 ? longestData : 1);
    if (block == NULL) {
        RegCloseKey(key);
        *error = SEARCH_NO_BUFFER;
        return FALSE;
    }
    BYTE *data = (BYTE *)GlobalLock(block);
    if (data == NULL) {
        GlobalFree(block);
        RegCloseKey(key);
        *error = SEARCH_NO_LOCK;
        return FALSE;
    }
    BOOL ok = TRUE;
    for (DWORD i = 0; i < values; i++) {
        WCHAR name[VALUE_NAME_CHARS];
        // RegEnumValueW overwrites both counts with the lengths it found, so they are set to the
        // full capacity again on each turn.
        DWORD nameChars = VALUE_NAME_CHARS, size = longestData;
        if (RegEnumValueW(key, i, name, &nameChars, NULL, NULL, data, &size) != ERROR_SUCCESS)
            continue; // a value that cannot be read is passed over
        if (!IsRawResourceListName(name))
            continue;
        if (longestData == 0) {
            *error = SEARCH_EMPTY_RAW_VALUE;
            ok = FALSE;
            break;
        }
        // The first list that matches ends the scan of this key, with ok still TRUE.
        if (MatchResourceList(data, size, queryKey, conflicts))
            break;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    RegCloseKey(key);
    return ok;
}

// The values of keyPath itself are not read, only those of the keys below it. A match does not
// stop the walk, so conflicts can gather the IRQ bit from one device and the DMA bit from another.
BOOL FindResourceUser(LPCWSTR keyPath, DWORD *error, WORD *conflicts, WORD queryKey) {
    *error = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) {
        *error = SEARCH_NO_KEY;
        return FALSE;
    }
    BOOL ok = TRUE;
    for (DWORD i = 0; ok; i++) {
        WCHAR name[SUBKEY_NAME_CHARS];
        DWORD nameChars = SUBKEY_NAME_CHARS;
        // The regular end of the list and a failed enumeration both stop here and leave ok as
        // TRUE.
        if (RegEnumKeyExW(key, i, name, &nameChars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        WCHAR path[KEY_PATH_CHARS + 1];
        if (!JoinKeyPath(path, KEY_PATH_CHARS + 1, keyPath, name))
            continue; // deeper than a key path can reach
        // The order matters: FindResourceUser clears error on entry, so it may run only after a
        // successful scan, or the code of the failure would be lost.
        ok = ScanResourceMapKey(path, error, conflicts, queryKey) &&
             FindResourceUser(path, error, conflicts, queryKey);
    }
    RegCloseKey(key);
    return ok;
}

UINT ConflictSearchMessage(DWORD error) {
    switch (error) {
    case SEARCH_NO_BUFFER:
    case SEARCH_NO_LOCK:
        return IDS_ERR_LOCK;
    case SEARCH_NO_KEY:
        return IDS_ERR_OPEN;
    default:
        return IDS_ERR_READ;
    }
}
