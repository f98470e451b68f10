// The spooler entry points that walk and change the port list: EnumPorts, DeletePort, AddPortEx,
// and AddPort and ConfigurePort, which show dialogs.
#pragma once

#include <windows.h>
#include <winspool.h>
#include <wstr.h>

// winspool.h maps these names onto the spooler's client calls (EnumPortsW, ...); in the monitor
// they name its own entries.
#undef EnumPorts
#undef AddPort
#undef ConfigurePort
#undef DeletePort

extern "C" {
BOOL WINAPI EnumPorts(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                      LPDWORD pcReturned);
BOOL WINAPI DeletePort(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
BOOL WINAPI AddPortEx(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
BOOL WINAPI AddPort(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
BOOL WINAPI ConfigurePort(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
}

// Whether name is the monitor's own name (string 300, "Local Port"), case ignored.
BOOL IsLocalPortMonitorName(LPCWSTR name);
// Adds a record for the name and enters it in win.ini [ports] with an empty value, under the
// port-list lock; when win.ini cannot be written the record goes again. FALSE with the reason.
BOOL AddListedPort(LPCWSTR name);

// The ports applet (ports.cpl of the system folder) for the serial ports.
void ConfigureComPort(HWND owner);
