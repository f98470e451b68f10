// Device-control requests to devices opened with CreateFileW.
#pragma once

#include <winapi/types.h>
#include <winapi/files.h>

extern "C" {
// Without overlapped I/O, lpOverlapped is null and lpBytesReturned must point to a DWORD, even
// without output.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped);
}
