// Thread identity.
#pragma once

#include <winapi/types.h>

extern "C" {
DWORD WINAPI GetCurrentThreadId();
}
