// Bringing the detected hardware and the pending settings together when the sheet starts.
#pragma once

#include "port_resources.h"

// Reconciles one port: the hardware record (detected) takes what the pending record may give
// it. Clears the hardware record's conflicts. TRUE when the port counts as changed, so that its
// pending values are to be rewritten. A port without an IRQ or a DMA channel cannot use DMA:
// its "use DMA" bit is cleared; the other dmaOn bits belong to the settings program and stay.
BOOL ReconcilePort(PortResourceRecord *hardware, const PortResourceRecord *pending);
