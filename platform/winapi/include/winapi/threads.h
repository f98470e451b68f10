// Thread and process identity, and thread-local storage slots.
#pragma once

#include <winapi/types.h>

#define TLS_OUT_OF_INDEXES 0xFFFFFFFF
#define TLS_MINIMUM_AVAILABLE 64

extern "C" {
DWORD WINAPI GetCurrentThreadId();
// Pseudo handles that stand for the calling process and thread; closing them does nothing.
HANDLE WINAPI GetCurrentProcess();
HANDLE WINAPI GetCurrentThread();
// TlsAlloc gives the lowest free slot (its value is null on every thread), TLS_OUT_OF_INDEXES
// when all are taken. TlsGetValue sets the last error to 0 on success, so that a null value can
// be told from a failure.
DWORD WINAPI TlsAlloc();
BOOL WINAPI TlsFree(DWORD dwTlsIndex);
LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
}
