// Ids of the monitor's own resources (VKWPMX00.rc). Plain #defines: the resource compiler reads
// this file too.
#pragma once

// The monitor name that AddPort and AddPortEx accept, and the port description of PORT_INFO_2.
#define IDS_LOCAL_PORT 300
// The monitor name of PORT_INFO_2.
#define IDS_LOCAL_MONITOR 307
