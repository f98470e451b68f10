// The requests to the LPT I/O driver and the operations built on them. Every function here but
// the semaphore ones runs with the port's semaphore held.
#pragma once

#include "lptio_request.h"
#include "monitor_state.h"

// Zero-fills the block and sets its command word and port (the record's lptIndex).
void InitLptIoRequest(LptIoRequest *request, const PortEntry *port, DWORD command);
// One DeviceIoControl on the record's driver handle carrying the block's address; the call's
// own byte count goes to *bytesReturned when it is not null.
BOOL SendLptIoRequest(const PortEntry *port, DWORD code, LptIoRequest *request, DWORD *bytesReturned);

BOOL OpenPortSemaphores(void);
void ClosePortSemaphores(void);
// Waits for the port's semaphore: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitPortSemaphore(const PortEntry *port, DWORD milliseconds);
void ReleasePortSemaphore(const PortEntry *port);

BOOL OpenDriverDevice(PortEntry *port);
void CloseDriverDevice(PortEntry *port);
BOOL DrvSetTimeouts(PortEntry *port);
DWORD DrvWaitReady(PortEntry *port);
void DrvResetMode(PortEntry *port);
DWORD DrvAcquirePort(PortEntry *port);
void DrvReleasePort(PortEntry *port);
// Releases the parallel port when this record holds it.
void ReleasePortIfHeld(PortEntry *port);
