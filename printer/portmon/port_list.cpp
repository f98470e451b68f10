#include "port_list.h"

#include "port_names.h"

PortEntry *g_portList = NULL;

static CRITICAL_SECTION s_portListLock;

void InitializePortListLock(void) {
    InitializeCriticalSection(&s_portListLock);
}
void DeletePortListLock(void) {
    DeleteCriticalSection(&s_portListLock);
}
void EnterPortListLock(void) {
    EnterCriticalSection(&s_portListLock);
}
void LeavePortListLock(void) {
    LeaveCriticalSection(&s_portListLock);
}

LPVOID AllocZeroed(SIZE_T bytes) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

void FreeMemory(LPVOID memory) {
    if (memory != NULL)
        HeapFree(GetProcessHeap(), 0, memory);
}

LPWSTR DuplicateString(LPCWSTR text) {
    if (text == NULL)
        return NULL;
    SIZE_T chars = (SIZE_T)lstrlenW(text) + 1;
    LPWSTR copy = (LPWSTR)AllocZeroed(chars * sizeof(WCHAR));
    if (copy != NULL)
        CopyMemory(copy, text, chars * sizeof(WCHAR));
    return copy;
}

PortEntry *AddPortEntry(LPCWSTR name) {
    SIZE_T chars = (SIZE_T)lstrlenW(name) + 1;
    SIZE_T bytes = sizeof(PortEntry) + chars * sizeof(WCHAR);
    PortEntry *entry = (PortEntry *)AllocZeroed(bytes);
    if (entry == NULL)
        return NULL;
    entry->signature = PORT_ENTRY_SIGNATURE;
    entry->size = (DWORD)bytes;
    entry->name = (LPWSTR)((LPBYTE)entry + sizeof(PortEntry));
    CopyMemory(entry->name, name, chars * sizeof(WCHAR));
    entry->portHandle = INVALID_HANDLE_VALUE;
    entry->driverHandle = INVALID_HANDLE_VALUE;
    entry->lptIndex = PORT_INDEX_NONE;
    entry->comIndex = PORT_INDEX_NONE;

    PortEntry **link = &g_portList;
    while (*link != NULL)
        link = &(*link)->next;
    *link = entry;
    return entry;
}

static void FreePortEntry(PortEntry *entry) {
    FreeMemory(entry->printerName);
    FreeMemory(entry->dosTarget);
    FreeMemory(entry);
}

BOOL RemovePortEntryByName(LPCWSTR name) {
    for (PortEntry **link = &g_portList; *link != NULL; link = &(*link)->next) {
        PortEntry *entry = *link;
        if (!(entry->flags & PORT_TEMPORARY) && lstrcmpiW(entry->name, name) == 0) {
            *link = entry->next;
            FreePortEntry(entry);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL RemovePortEntry(PortEntry *record) {
    for (PortEntry **link = &g_portList; *link != NULL; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            FreePortEntry(record);
            return TRUE;
        }
    }
    return FALSE;
}

PortEntry *FindPortEntry(PortEntry *first, LPCWSTR name) {
    if (name == NULL)
        return NULL;
    for (PortEntry *entry = first; entry != NULL; entry = entry->next) {
        if (lstrcmpiW(entry->name, name) == 0)
            return entry;
    }
    return NULL;
}

void FreePortList(void) {
    while (g_portList != NULL) {
        PortEntry *entry = g_portList;
        g_portList = entry->next;
        FreePortEntry(entry);
    }
}

LPBYTE PackStringsDownward(LPCWSTR *strings, LPBYTE record, const DWORD *offsets, LPBYTE end) {
    for (DWORD i = 0; offsets[i] != (DWORD)-1; i++) {
        LPWSTR *slot = (LPWSTR *)(record + offsets[i]);
        if (strings[i] == NULL) {
            *slot = NULL;
            continue;
        }
        SIZE_T bytes = ((SIZE_T)lstrlenW(strings[i]) + 1) * sizeof(WCHAR);
        end -= bytes;
        CopyMemory(end, strings[i], bytes);
        *slot = (LPWSTR)end;
    }
    return end;
}
