// The spooler's side of EnumPortsW, for the SPOOLSS.DLL module of this layer.
#pragma once

#include <windows.h>

namespace winapi_internal {
BOOL SpoolerEnumPorts(LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
}
