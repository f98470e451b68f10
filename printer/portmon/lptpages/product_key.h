// The product key under HKEY_LOCAL_MACHINE, shared by the port monitor, the settings program and
// the installer: the printer tables, the timing settings and the parallel ports' LPT%u_* and
// CHG%u_* values.
#pragma once

#include <wstr.h>

// The installer, which makes the key with the 8-bit calls, takes the 8-bit spelling.
#define PRODUCT_KEY_PATH_A "SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port"
#define MONITOR_PRODUCT_KEY WSTR(PRODUCT_KEY_PATH_A)
