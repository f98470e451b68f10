/*
 * Reads the printer's device ID through the LPTIO driver and turns it into the port's write and
 * read modes. RefreshPrinterIdentity opens and acquires what it needs, DrvReadDeviceId reads and
 * matches, and NoteIdentified records the time; DrvQueryDeviceIdToBuffer does the reading and
 * matching for a caller that also wants the text. They share DRV_IDENTITY_DUE, which
 * ApplyIdentityTiming sets and the port prologue tests.
 */
#include "printer_identity.h"

#include "device_id_match.h"
#include "lptio_operations.h"
#include "port_list.h"

// Each identification reads into a buffer of its own (the ID and one byte for a terminator),
// so identifications of different ports never share one.
#define ID_BUFFER_BYTES (LPTIO_DEVICE_ID_BUFFER + 1)

void SetTransferModes(PortEntry *port, INT mode) {
    port->writeMode = mode;
    port->readMode = mode == 8 ? 4 : mode;
}

void NoteIdentified(PortEntry *port) {
    port->lastIdTick = GetTickCount();
    // With idTime 0 and no product-line printer the flag stays set, so the next prologue with
    // identify outside a document reads the ID again.
    if (g_monitor.idTime != 0 || (port->drvFlags & DRV_PRODUCT_LINE))
        port->drvFlags &= ~DRV_IDENTITY_DUE;
}

static BOOL CapsAllowMode(PortEntry *port) {
    LptIoRequest request;
    InitLptIoRequest(&request, port, CurrentModeWord());
    return SendLptIoRequest(port, IOCTL_LPTIO_QUERY_CAPS, &request, NULL) && request.status == 0 &&
           (request.flags & LPTIO_CAPS_MODE_OK) != 0;
}

INT MatchPrinterIdentity(PortEntry *port, const CHAR *idText) {
    port->requestFlags &= ~REQ_PRODUCT_LINE;
    PrinterMatch match = FindPrinterMatch(&g_monitor.productTable, &g_monitor.generalTable, idText);
    switch (match.kind) {
    case PRINTER_MATCH_PRODUCT_LINE:
        port->drvFlags |= DRV_PRODUCT_LINE;
        port->requestFlags |= REQ_PRODUCT_LINE;
        // A product-line printer gets mode 1 when the driver's capabilities allow it and 2
        // otherwise; a general one falls back to 0.
        return CapsAllowMode(port) ? 1 : 2;
    case PRINTER_MATCH_GENERAL:
        return CapsAllowMode(port) ? match.record->mode : 0;
    default:
        return 0;
    }
}

// Sends GET_DEVICE_ID into buffer; the answer's length when the ID can be used, else 0.
// A length outside 2..32768 cannot describe the buffer and counts as an unreadable ID.
static BOOL ReadDeviceIdInto(PortEntry *port, LPBYTE buffer, LptIoRequest *request, BOOL *callOk) {
    InitLptIoRequest(request, port, LPTIO_CMD_DEVICE_ID_MODE | CurrentModeWord());
    request->length = LPTIO_DEVICE_ID_BUFFER;
    request->buffer = buffer;
    *callOk = SendLptIoRequest(port, IOCTL_LPTIO_GET_DEVICE_ID, request, NULL) && request->status == 0;
    return *callOk && request->length <= LPTIO_DEVICE_ID_BUFFER;
}

void DrvReadDeviceId(PortEntry *port) {
    // Starting from the current mode, a failed read, a length mismatch or a lack of memory leaves
    // the write mode as it was.
    INT mode = port->writeMode;
    LPBYTE buffer = (LPBYTE)AllocZeroed(ID_BUFFER_BYTES);
    if (buffer != NULL) {
        LptIoRequest request;
        BOOL callOk;
        if (ReadDeviceIdInto(port, buffer, &request, &callOk) && request.length >= 2 &&
            request.length == request.returned) {
            buffer[request.length] = 0;
            // An IEEE 1284 device ID begins with two length bytes; the text follows them.
            mode = MatchPrinterIdentity(port, (const CHAR *)buffer + 2);
        }
        FreeMemory(buffer);
    }
    SetTransferModes(port, mode);
}

BOOL RefreshPrinterIdentity(PortEntry *port) {
    if (!OpenDriverDevice(port))
        return FALSE;
    BOOL acquired = FALSE;
    if (port->portHeld == 0) {
        if (DrvAcquirePort(port) != 0)
            return FALSE;
        acquired = TRUE;
    }
    DrvReadDeviceId(port);
    NoteIdentified(port);
    // Only a port acquired here is released; one that was already held stays held.
    if (acquired)
        DrvReleasePort(port);
    return TRUE;
}

BOOL DrvQueryDeviceIdToBuffer(PortEntry *port, LPBYTE out, DWORD outSize, LPDWORD bytesReturned) {
    if (outSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    LPBYTE buffer = (LPBYTE)AllocZeroed(ID_BUFFER_BYTES);
    if (buffer == NULL)
        return FALSE;
    BOOL result = FALSE;
    LptIoRequest request;
    BOOL callOk;
    if (!ReadDeviceIdInto(port, buffer, &request, &callOk)) {
        SetLastError(ERROR_GEN_FAILURE);
    } else {
        DWORD length = (DWORD)request.length;
        // Two length bytes are dropped and one terminator is added: a length of 50 gives 48
        // characters and the zero, 49 bytes. A length of 2 or less gives 0 bytes and still
        // succeeds.
        DWORD copy = length > 2 ? length - 1 : 0;
        buffer[length] = 0;
        if (length >= 2 && length == request.returned)
            SetTransferModes(port, MatchPrinterIdentity(port, (const CHAR *)buffer + 2));
        // The modes are already set at this point, so a buffer that is too small costs the caller
        // only the text.
        if (copy > outSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        } else {
            *bytesReturned = copy;
            CopyMemory(out, buffer + 2, copy);
            result = TRUE;
        }
    }
    FreeMemory(buffer);
    port->lastIdTick = GetTickCount();
    // Cleared after a failed read too and whatever idTime is, unlike in NoteIdentified.
    port->drvFlags &= ~DRV_IDENTITY_DUE;
    return result;
}

void ApplyIdentityTiming(PortEntry *port) {
    if ((port->drvFlags & DRV_DOC_ACTIVE) || (port->drvFlags & DRV_IDENTITY_DUE) || g_monitor.idTime == 0)
        return;
    // The value 1 selects the port's own interval; any other is itself the interval in
    // milliseconds. With 5000 and a last identification at tick 10000, the port is due from tick
    // 15000.
    DWORD interval = g_monitor.idTime == 1 ? port->idInterval : g_monitor.idTime;
    // Unsigned elapsed time: the 49.7-day wrap of the tick count does not matter.
    if (GetTickCount() - port->lastIdTick >= interval)
        port->drvFlags |= DRV_IDENTITY_DUE;
}
