/*
 * Loads strings from g_monitorModule, which must be set first, and compares names with
 * IDS_LOCAL_PORT ignoring case; a missing string matches nothing.
 */
#include "monitor_strings.h"

#include "monitor_state.h"
#include "port_admin.h"

int LoadMonitorString(UINT id, LPWSTR text) {
    int n = LoadStringW(g_monitorModule, id, text, MONITOR_STRING_CHARS);
    if (n <= 0) {
        text[0] = 0;
        return 0;
    }
    return n;
}

BOOL IsLocalPortMonitorName(LPCWSTR name) {
    WCHAR own[MONITOR_STRING_CHARS];
    if (name == NULL || LoadMonitorString(IDS_LOCAL_PORT, own) == 0)
        return FALSE;
    return lstrcmpiW(name, own) == 0;
}
