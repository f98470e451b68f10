// The installer's first two steps: the rights to change the machine's services, and the kind of
// machine (nothing is installed on the NEC PC-98 family).
#include "installer_state.h"
#include "nec_identifier.h"

BOOL HasServiceManagerAccess(void) {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (manager == NULL)
        return FALSE;
    CloseServiceHandle(manager);
    return TRUE;
}

int CheckNecPc98Machine(void) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return -1;
    CHAR identifier[IDENTIFIER_BYTES];
    DWORD size = sizeof(identifier), type = 0;
    LONG status = RegQueryValueExA(key, "Identifier", NULL, &type, (LPBYTE)identifier, &size);
    RegCloseKey(key);
    // A missing (or unreadable) identifier is another machine's.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return 1;
    return IsNecPc98Identifier(identifier, size) ? 0 : 1;
}
