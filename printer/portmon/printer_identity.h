// Identifying the printer on LPT1:..LPT3: and choosing the port's transfer modes from it.
#pragma once

#include "monitor_state.h"

// With the port semaphore held. Reads the device ID and sets the modes; FALSE when the driver
// cannot be reached or the port cannot be acquired (modes untouched).
BOOL RefreshPrinterIdentity(PortEntry *port);
void DrvReadDeviceId(PortEntry *port);
// Transfer mode 0, 1, 2 or 8 for an 8-bit terminated ID text.
INT MatchPrinterIdentity(PortEntry *port, const CHAR *idText);
// writeMode = mode, readMode = 4 for mode 8, else the mode.
void SetTransferModes(PortEntry *port, INT mode);
// Serves IOCTL_PAR_QUERY_DEVICE_ID: the ID text and its terminator into the caller's buffer.
BOOL DrvQueryDeviceIdToBuffer(PortEntry *port, LPBYTE buffer, DWORD bufferSize, LPDWORD bytesReturned);
// Outside a document: marks the port due for identification once its interval has passed.
void ApplyIdentityTiming(PortEntry *port);
// The end of an identification: the time, and the due flag cleared as the timing rule says.
void NoteIdentified(PortEntry *port);
