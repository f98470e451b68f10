// The monitor's own strings (VKWPMX00.rc), read from the library's module.
#pragma once

#include <windows.h>

#include "monitor_resource_ids.h"

#define MONITOR_STRING_CHARS 64

// Loads string id of the monitor's module into text (MONITOR_STRING_CHARS characters); the
// length, 0 (and an empty text) when it is missing.
int LoadMonitorString(UINT id, LPWSTR text);
