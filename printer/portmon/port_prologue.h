// The steps every data call on LPT1:..LPT3: begins and ends with.
#pragma once

#include "monitor_state.h"

// Waits PortAllocTOut for the port's semaphore; FALSE when it did not get it (ERROR_BUSY on
// time-out).
BOOL TakePortSemaphore(PortEntry *port);
// Waits PortAllocTOut for the semaphore (ERROR_BUSY on time-out) and acquires the parallel
// port when the driver is open (ERROR_BUSY when refused). With identify, a port whose
// identification is due outside a document is identified. FALSE: nothing is held.
BOOL EnterPortPrologue(PortEntry *port, BOOL identify);
// Releases the parallel port when held, then the semaphore.
void LeavePortPrologue(PortEntry *port);
BOOL IsDriverPort(const PortEntry *port);
