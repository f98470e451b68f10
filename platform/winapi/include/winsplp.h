// The spooler's services for print providers and port monitors.
#pragma once

#include <winspool.h>

extern "C" {
// Returns to the spooler's own security context; the token given back restores the client's.
HANDLE WINAPI RevertToPrinterSelf();
BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken);
}
