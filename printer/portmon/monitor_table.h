// What the spooler gets from InitializePrintMonitor: the monitor table in the form the
// Windows NT 4.0 spooler reads. It is our own record: the toolkits' MONITOR has since grown
// entries that NT 4.0 knows nothing of, and its size field would then be wrong.
#pragma once

#include <windows.h>

typedef struct MonitorTable {
    BOOL(WINAPI *pfnEnumPorts)
    (LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
    BOOL(WINAPI *pfnOpenPort)(LPWSTR pName, PHANDLE pHandle);
    BOOL(WINAPI *pfnOpenPortEx)
    (LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle, struct MonitorTable *pMonitor);
    BOOL(WINAPI *pfnStartDocPort)
    (HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
    BOOL(WINAPI *pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
    BOOL(WINAPI *pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
    BOOL(WINAPI *pfnEndDocPort)(HANDLE hPort);
    BOOL(WINAPI *pfnClosePort)(HANDLE hPort);
    BOOL(WINAPI *pfnAddPort)(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
    BOOL(WINAPI *pfnAddPortEx)(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
    BOOL(WINAPI *pfnConfigurePort)(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    BOOL(WINAPI *pfnDeletePort)(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    BOOL(WINAPI *pfnGetPrinterDataFromPort)
    (HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
     LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned);
    BOOL(WINAPI *pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
} MonitorTable;

typedef struct MonitorTableEx {
    DWORD dwMonitorSize; // sizeof(MonitorTable)
    MonitorTable Monitor;
} MonitorTableEx;

extern "C" {
// The library's entry point (DllMain forwards to it): process attach sets the monitor up and
// refuses to load without its printer tables; process detach frees them.
BOOL WINAPI DllEntryPoint(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved);
// Builds the port list from win.ini [ports] and returns the table; null when [ports] is empty.
MonitorTableEx *WINAPI InitializePrintMonitor(LPWSTR pRegistryRoot);
}
