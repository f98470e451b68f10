// Loading the printer tables and the timing settings from the product key.
#include "port_list.h"
#include "printer_tables.h"

// Puts the table back to its empty state, null and 0, so that no pointer to freed records stays in
// the shared data.
static void FreeTable(PrinterTable *table) {
    FreeMemory(table->records);
    table->records = NULL;
    table->count = 0;
}

// Reads one ConfigBlob value and builds its table.
static BOOL LoadTable(HKEY key, LPCWSTR valueName, PrinterTable *table) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName, NULL, &type, NULL, &size) != ERROR_SUCCESS)
        return FALSE;
    // The size is checked before the header is taken off it: a value shorter than the header
    // and the smallest payload is damaged, never a huge payload.
    if (size < PRT_CONFIG_HEADER + PRT_MIN_PAYLOAD) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The 16 spare bytes let the second query succeed when the value has grown a little since its
    // size was read. got then holds the real length, and it is checked again because the value may
    // also have shrunk.
    DWORD bufferSize = size + 16;
    LPBYTE blob = (LPBYTE)AllocZeroed(bufferSize);
    if (blob == NULL)
        return FALSE;
    DWORD got = bufferSize;
    if (RegQueryValueExW(key, valueName, NULL, &type, blob, &got) != ERROR_SUCCESS ||
        got < PRT_CONFIG_HEADER + PRT_MIN_PAYLOAD) {
        FreeMemory(blob);
        return FALSE;
    }
    // Unscrambling gets room for the largest table, 255 records of 108 bytes. The table itself
    // keeps a copy of just the records found, and the scratch block is freed.
    PrinterIdentity *scratch = (PrinterIdentity *)AllocZeroed(sizeof(PrinterIdentity) * PRT_MAX_RECORDS);
    DWORD count = 0;
    BOOL ok = scratch != NULL && DescramblePrinterTable(blob + PRT_CONFIG_HEADER, got - PRT_CONFIG_HEADER,
                                                        scratch, PRT_MAX_RECORDS, &count);
    FreeMemory(blob);
    if (!ok) {
        FreeMemory(scratch);
        return FALSE;
    }
    // A value of 17 bytes is the header and a payload with an empty body. If its check byte
    // matches, count is 0, records stays null and the load still succeeds.
    table->records = NULL;
    table->count = count;
    if (count > 0) {
        table->records = (PrinterIdentity *)AllocZeroed(sizeof(PrinterIdentity) * count);
        if (table->records == NULL) {
            table->count = 0;
            FreeMemory(scratch);
            return FALSE;
        }
        CopyMemory(table->records, scratch, sizeof(PrinterIdentity) * count);
    }
    FreeMemory(scratch);
    return TRUE;
}

BOOL LoadPrinterTables(void) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    // The second value is read only when the first gave its table. If the second fails, the
    // general table stays in g_monitor until FreePrinterTables.
    BOOL ok = LoadTable(key, WSTR("PrtConf"), &g_monitor.generalTable) &&
              LoadTable(key, WSTR("PrtConfYV"), &g_monitor.productTable);
    RegCloseKey(key);
    return ok;
}

void FreePrinterTables(void) {
    FreeTable(&g_monitor.generalTable);
    FreeTable(&g_monitor.productTable);
}

void LoadPortTimingSettings(DWORD *portAllocTimeout, DWORD *idTime) {
    *portAllocTimeout = 0xFFFFFFFF;
    *idTime = 1;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD type, value, size = sizeof(value);
    if (RegQueryValueExW(key, WSTR("PortAllocTOut"), NULL, &type, (LPBYTE)&value, &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(value))
        *portAllocTimeout = value;
    // The first query has overwritten size with the length it found, so it must be set again
    // before value is reused.
    size = sizeof(value);
    if (RegQueryValueExW(key, WSTR("GetPrtIDTime"), NULL, &type, (LPBYTE)&value, &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(value))
        *idTime = value;
    RegCloseKey(key);
}
