// What the installer puts into the registry and the service list and the uninstaller takes out
// again: key paths, value names and the driver service, in the 8-bit spelling the installer uses
// and (W) the wide one of the uninstaller.
#pragma once

#include <wstr.h>

#include "product_key.h"

// SOFTWARE\VORTA\YV-Mirth\VORTA YV Printer Port and its parents, which the uninstaller takes
// apart from the bottom.
#define MAKER_KEY_PATH_A "SOFTWARE\\VORTA"
#define PRODUCT_LINE_KEY_A "YV-Mirth"
#define PRODUCT_LINE_KEY_PATH_A MAKER_KEY_PATH_A "\\" PRODUCT_LINE_KEY_A
#define PRODUCT_KEY_NAME_A "VORTA YV Printer Port"

// The print spooler's "Local Port" monitor and the chain of its driver values: the first that
// exists names the monitor DLL the spooler loads; the installer keeps its old content in the
// backup value.
#define LOCAL_PORT_KEY_PATH_A "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port"
#define DRIVER_VALUE_COUNT 3
#define DRIVER_VALUE_ORG2_A "Driver_ORG2"
#define DRIVER_VALUE_ORG_A "Driver_ORG"
#define DRIVER_VALUE_A "Driver"
#define DRIVER_BACKUP_VALUE_A "Driver_YVBAK"
#define MONITOR_DRIVER_NAME_A "Vkwpmx00.DLL"

// The LPT I/O driver's service, and the event-log source that stays behind.
#define DRIVER_SERVICE_NAME_A "Vkwpdx00"
#define EVENT_LOG_SOURCE_KEY_PATH_A "SYSTEM\\CurrentControlSet\\Services\\EventLog\\System\\Vkwpdx00"

#define W_(s) WSTR(s)
#define MAKER_KEY_PATH_W W_(MAKER_KEY_PATH_A)
#define PRODUCT_LINE_KEY_W W_(PRODUCT_LINE_KEY_A)
#define PRODUCT_LINE_KEY_PATH_W W_(PRODUCT_LINE_KEY_PATH_A)
#define PRODUCT_KEY_NAME_W W_(PRODUCT_KEY_NAME_A)
#define LOCAL_PORT_KEY_PATH_W W_(LOCAL_PORT_KEY_PATH_A)
#define DRIVER_VALUE_ORG2_W W_(DRIVER_VALUE_ORG2_A)
#define DRIVER_VALUE_ORG_W W_(DRIVER_VALUE_ORG_A)
#define DRIVER_VALUE_W W_(DRIVER_VALUE_A)
#define DRIVER_BACKUP_VALUE_W W_(DRIVER_BACKUP_VALUE_A)
#define MONITOR_DRIVER_NAME_W W_(MONITOR_DRIVER_NAME_A)
#define DRIVER_SERVICE_NAME_W W_(DRIVER_SERVICE_NAME_A)
