// InitializePrintMonitor: the port list from win.ini [ports], and the table of entry points the
// spooler keeps for the life of the process.
#include "monitor_table.h"

#include "monitor_entries.h"
#include "port_admin.h"
#include "port_list.h"
#include "port_names.h"

#define PORTS_KEYS_FIRST_CHARS 2048

static MonitorTableEx s_monitorTable = {sizeof(MonitorTable),
                                        {EnumPorts, OpenPort, NULL, StartDocPort, WritePort, ReadPort,
                                         EndDocPort, ClosePort, AddPort, AddPortEx, ConfigurePort, DeletePort,
                                         GetPrinterDataFromPort, SetPortTimeOuts}};

// The key names of win.ini [ports], each terminated, the list ended by an empty name; the buffer
// doubles until the list fits. Null when memory runs out.
static LPWSTR ReadPortsKeys(void) {
    for (DWORD chars = PORTS_KEYS_FIRST_CHARS; chars <= 0x7FFFFFFF / sizeof(WCHAR) / 2; chars *= 2) {
        LPWSTR keys = (LPWSTR)AllocZeroed(chars * sizeof(WCHAR));
        if (keys == NULL)
            return NULL;
        DWORD n = GetProfileStringW(WSTR("ports"), NULL, WSTR(""), keys, chars);
        if (n < chars - 2)
            return keys;
        FreeMemory(keys);
    }
    return NULL;
}

extern "C" MonitorTableEx *WINAPI InitializePrintMonitor(LPWSTR) {
    LPWSTR keys = ReadPortsKeys();
    if (keys == NULL)
        return NULL;
    if (keys[0] == 0) {
        FreeMemory(keys);
        return NULL;
    }
    EnterPortListLock();
    for (LPWSTR name = keys; *name != 0; name += lstrlenW(name) + 1) {
        if (!IsNePortName(name))
            AddPortEntry(name); // a record that cannot be allocated leaves that port out
    }
    LeavePortListLock();
    FreeMemory(keys);
    return &s_monitorTable;
}
