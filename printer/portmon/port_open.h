// Opening and closing ports, and reaching a port's device through a raw NONSPOOLED_ DOS device
// so that the monitor never writes into the spooler's own device of the port.
#pragma once

#include "monitor_state.h"

BOOL OpenNonspooledPort(PortEntry *port);
BOOL RecheckNonspooledPort(PortEntry *port);
void UndefineNonspooledDevice(PortEntry *port);
// Closes portHandle and, when it was the NONSPOOLED_ device, removes that definition.
void CloseNonspooledPort(PortEntry *port);
// The same for a port opened per job or per request, which keeps PORT_OPENED: the next job
// opens its raw device again (never the port's own name, whose first target may be the
// spooler's pipe).
void CloseRawDevice(PortEntry *port);
// Builds the DCB from win.ini [ports]; TRUE when the value asks for XON/XOFF.
BOOL BuildSerialDcbFromIni(LPCWSTR portName, DCB *dcb);
// [windows] TransmissionRetryTimeout in seconds (45 when not set).
DWORD TransmissionRetryTimeout(void);
// The write time-out of a parallel port: TransmissionRetryTimeout in milliseconds.
DWORD LptWriteTimeout(void);
