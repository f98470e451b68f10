// The spooler's security-context calls (exported by the spooler's router, not declared by every
// SDK's winsplp.h).
#pragma once

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#if defined(_WIN32)
extern "C" {
HANDLE WINAPI RevertToPrinterSelf(VOID);
BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken);
}
#endif
