// Whether the spooler already knows a port: asked through EnumPortsW of the spooler's router,
// which the monitor loads by name the first time it needs it.
#include "port_list.h"

#include <winspool.h>

typedef BOOL(WINAPI *EnumPortsProc)(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);

static CRITICAL_SECTION s_spoolssLock;
static volatile LONG s_spoolssLockReady = 0; // 0 not made, 1 being made, 2 ready
static HMODULE s_spoolss = NULL;
static EnumPortsProc s_enumPorts = NULL;

// The lock that makes the load happen once even when two spooler threads ask at once.
static void EnterSpoolssLock(void) {
    if (InterlockedCompareExchange(&s_spoolssLockReady, 1, 0) == 0) {
        InitializeCriticalSection(&s_spoolssLock);
        InterlockedExchange(&s_spoolssLockReady, 2);
    }
    while (InterlockedCompareExchange(&s_spoolssLockReady, 2, 2) != 2)
        Sleep(0);
    EnterCriticalSection(&s_spoolssLock);
}

static EnumPortsProc LoadEnumPorts(DWORD *error) {
    EnterSpoolssLock();
    if (s_enumPorts == NULL) {
        HMODULE module = LoadLibraryW(WSTR("SPOOLSS.DLL"));
        if (module == NULL) {
            *error = GetLastError();
        } else {
            EnumPortsProc proc = (EnumPortsProc)(void *)GetProcAddress(module, "EnumPortsW");
            if (proc == NULL) {
                *error = GetLastError();
                FreeLibrary(module);
            } else {
                s_spoolss = module;
                s_enumPorts = proc;
            }
        }
    }
    EnumPortsProc proc = s_enumPorts;
    LeaveCriticalSection(&s_spoolssLock);
    return proc;
}

void ReleaseSpoolerRouter(void) {
    // Called at process detach, when no other thread runs in the library. SPOOLSS.DLL stays
    // loaded: a library is not freed from inside another's detach.
    if (InterlockedCompareExchange(&s_spoolssLockReady, 0, 2) == 2)
        DeleteCriticalSection(&s_spoolssLock);
    s_spoolss = NULL;
    s_enumPorts = NULL;
}

BOOL PortNameExists(LPWSTR serverName, LPCWSTR portName, DWORD *error) {
    *error = ERROR_SUCCESS;
    EnumPortsProc enumPorts = LoadEnumPorts(error);
    if (enumPorts == NULL)
        return FALSE;

    DWORD needed = 0, returned = 0;
    if (enumPorts(serverName, 1, NULL, 0, &needed, &returned))
        return FALSE; // no ports at all
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return TRUE; // cannot tell: the name counts as taken
    LPBYTE buffer = (LPBYTE)AllocZeroed(needed);
    if (buffer == NULL)
        return TRUE;
    BOOL exists = TRUE;
    if (enumPorts(serverName, 1, buffer, needed, &needed, &returned)) {
        exists = FALSE;
        PORT_INFO_1W *ports = (PORT_INFO_1W *)buffer;
        for (DWORD i = 0; i < returned; i++) {
            if (ports[i].pName != NULL && lstrcmpiW(ports[i].pName, portName) == 0) {
                exists = TRUE;
                break;
            }
        }
    }
    FreeMemory(buffer);
    return exists;
}
