// SPOOLSS.DLL of the simulated machine: the spooler's router, of which port monitors use
// EnumPortsW to learn the ports the spooler already knows.
#include <windows.h>
#include <winspool.h>

#include "spooler_internal.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level,
                                                                         LPBYTE pPorts, DWORD cbBuf,
                                                                         LPDWORD pcbNeeded,
                                                                         LPDWORD pcReturned) {
    return winapi_internal::SpoolerEnumPorts(pName, Level, pPorts, cbBuf, pcbNeeded, pcReturned);
}
