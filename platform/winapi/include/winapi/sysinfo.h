// Where the system keeps its files: the Windows folder and the system folder.
#pragma once

#include <winapi/types.h>

extern "C" {
// Both return the length without the terminator, or the size needed including it when
// uSize is too small, or 0 on failure.
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
}
