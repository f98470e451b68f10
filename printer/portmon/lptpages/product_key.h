// The product key under HKEY_LOCAL_MACHINE, shared by the port monitor, the settings program and
// the installer: the printer tables, the timing settings and the parallel ports' LPT%u_* and
// CHG%u_* values.
#pragma once

#include <wstr.h>

#define MONITOR_PRODUCT_KEY WSTR("SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port")
