// EnumPorts: the ports of the list as PORT_INFO_1 or PORT_INFO_2 records, the records from the
// start of the caller's buffer and their strings packed down from its end.
#include <cstddef>

#include "monitor_strings.h"
#include "port_admin.h"
#include "port_list.h"

static DWORD TextBytes(LPCWSTR text) {
    return ((DWORD)lstrlenW(text) + 1) * sizeof(WCHAR);
}

// Bytes one port takes at the level; 0 for a level without records.
static DWORD PortInfoBytes(DWORD level, LPCWSTR name, LPCWSTR description, LPCWSTR monitorName) {
    switch (level) {
    case 1:
        return sizeof(PORT_INFO_1W) + TextBytes(name);
    case 2:
        return sizeof(PORT_INFO_2W) + TextBytes(name) + TextBytes(description) + TextBytes(monitorName);
    default:
        return 0;
    }
}

extern "C" BOOL WINAPI EnumPorts(LPWSTR, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                                 LPDWORD pcReturned) {
    static const DWORD level1Offsets[] = {offsetof(PORT_INFO_1W, pName), (DWORD)-1};
    static const DWORD level2Offsets[] = {offsetof(PORT_INFO_2W, pPortName),
                                          offsetof(PORT_INFO_2W, pMonitorName),
                                          offsetof(PORT_INFO_2W, pDescription), (DWORD)-1};
    WCHAR description[MONITOR_STRING_CHARS], monitorName[MONITOR_STRING_CHARS];
    LoadMonitorString(IDS_LOCAL_PORT, description);
    LoadMonitorString(IDS_LOCAL_MONITOR, monitorName);

    EnterPortListLock();
    // Temporary FILE: records are never listed, but their room is asked for all the same.
    DWORD needed = 0;
    for (PortEntry *port = g_portList; port != NULL; port = port->next)
        needed += PortInfoBytes(Level, port->name, description, monitorName);
    *pcbNeeded = needed;
    if (needed > cbBuf) {
        LeavePortListLock();
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }

    BOOL ok = TRUE;
    *pcReturned = 0;
    LPBYTE record = pPorts;
    LPBYTE end = pPorts + cbBuf;
    for (PortEntry *port = g_portList; port != NULL; port = port->next) {
        if (port->flags & PORT_TEMPORARY)
            continue;
        if (Level == 1) {
            LPCWSTR strings[] = {port->name};
            end = PackStringsDownward(strings, record, level1Offsets, end);
            record += sizeof(PORT_INFO_1W);
        } else if (Level == 2) {
            LPCWSTR strings[] = {port->name, monitorName, description};
            end = PackStringsDownward(strings, record, level2Offsets, end);
            PORT_INFO_2W *info = (PORT_INFO_2W *)record;
            info->fPortType = PORT_TYPE_WRITE;
            info->Reserved = 0;
            record += sizeof(PORT_INFO_2W);
        } else {
            SetLastError(ERROR_INVALID_LEVEL);
            ok = FALSE;
            break;
        }
        (*pcReturned)++;
    }
    LeavePortListLock();
    return ok;
}
