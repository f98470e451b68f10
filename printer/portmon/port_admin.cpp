// DeletePort and AddPortEx: ports taken out of and put into the list and win.ini [ports].
#include "port_admin.h"

#include "port_list.h"
#include "port_names.h"

BOOL AddListedPort(LPCWSTR name) {
    EnterPortListLock();
    BOOL ok = FALSE;
    PortEntry *entry = AddPortEntry(name);
    if (entry == NULL) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else if (WriteProfileStringW(WSTR("ports"), name, WSTR(""))) {
        ok = TRUE;
    } else {
        // Not in win.ini, so not a port: take back this very record (an older one of the same
        // name stays).
        DWORD error = GetLastError();
        RemovePortEntry(entry);
        SetLastError(error);
    }
    LeavePortListLock();
    return ok;
}

extern "C" BOOL WINAPI DeletePort(LPWSTR, HWND hWnd, LPWSTR pPortName) {
    if (hWnd == NULL)
        hWnd = GetDesktopWindow(); // the owner would be the desktop; nothing is shown
    if (pPortName == NULL || pPortName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnterPortListLock();
    PortEntry *port = g_portList;
    while (port != NULL && ((port->flags & PORT_TEMPORARY) || lstrcmpiW(port->name, pPortName) != 0))
        port = port->next;
    BOOL removed = FALSE;
    if (port != NULL && port->opens > 0) {
        // The spooler still holds a handle to this record: freeing it would leave that handle
        // pointing at freed memory.
        SetLastError(ERROR_BUSY);
    } else if (port != NULL) {
        // The [ports] key goes first: a port whose key stays comes back at the next spooler
        // start, so it keeps its record and the call fails with the write's error.
        if (WriteProfileStringW(WSTR("ports"), pPortName, NULL))
            removed = RemovePortEntry(port);
    }
    LeavePortListLock();
    return removed;
}

extern "C" BOOL WINAPI AddPortEx(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName) {
    if (!IsLocalPortMonitorName(lpMonitorName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Level != 1 && Level != (DWORD)-1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    LPWSTR name = lpBuffer != NULL ? ((PORT_INFO_1W *)lpBuffer)->pName : NULL;
    if (name == NULL || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lstrlenW(name) >= PORT_NAME_BUFFER) {
        SetLastError(ERROR_INVALID_NAME); // no port of that name could ever be opened
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    if (PortNameExists(pName, name, &error)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return AddListedPort(name);
}
