// Thread and process identity.
#pragma once

#include <winapi/types.h>

extern "C" {
DWORD WINAPI GetCurrentThreadId();
// Pseudo handles that stand for the calling process and thread; closing them does nothing.
HANDLE WINAPI GetCurrentProcess();
HANDLE WINAPI GetCurrentThread();
}
