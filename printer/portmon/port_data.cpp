// WritePort and ReadPort: through the LPT I/O driver on identified parallel ports, through the
// port's handle everywhere else.
#include "lptio_operations.h"
#include "monitor_entries.h"
#include "port_names.h"
#include "port_prologue.h"

static BOOL HandleUsable(HANDLE h) {
    return h != NULL && h != INVALID_HANDLE_VALUE;
}

static BOOL IsModeRefusal(DWORD status) {
    return status == LPTIO_STATUS_MODE_REFUSED || status == LPTIO_STATUS_MODE_UNSUPPORTED;
}

// What the answer flags ask for: a mode reset now (outside a document) or at the end of the
// document. Returns the status to judge the call by.
static DWORD HandleAnswerFlags(PortEntry *port, DWORD flags, DWORD status) {
    if (!(flags & LPTIO_FLAG_RESET_ASKED))
        return status;
    if (flags & LPTIO_FLAG_RESET_DONE) {
        port->drvFlags &= ~DRV_RESET_PENDING;
    } else if (port->drvFlags & DRV_DOC_ACTIVE) {
        port->drvFlags |= DRV_RESET_PENDING;
        if (status == 0)
            status = LPTIO_STATUS_BUSY;
    } else {
        DrvResetMode(port);
    }
    return status;
}

BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
    PortEntry *port = (PortEntry *)hPort;
    if (!HandleUsable(port->portHandle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!IsDriverPort(port)) {
        if (IsComPortName(port->name))
            SetLastError(0);
        return WriteFile(port->portHandle, pBuffer, cbBuf, pcbWritten, NULL);
    }
    if (!EnterPortPrologue(port, TRUE))
        return FALSE;
    if (port->writeMode == 0) {
        LeavePortPrologue(port);
        return WriteFile(port->portHandle, pBuffer, cbBuf, pcbWritten, NULL);
    }

    DWORD written = 0;
    LptIoRequest request;
    BOOL ok;
    DWORD callError = 0;
    for (;;) {
        InitLptIoRequest(&request, port,
                         port->requestFlags | (DWORD)port->writeMode | CurrentModeWord() |
                             LPTIO_CMD_TRANSFER);
        request.length = cbBuf;
        request.buffer = pBuffer;
        written = 0;
        ok = SendLptIoRequest(port, IOCTL_LPTIO_WRITE, &request, &written);
        callError = ok ? 0 : GetLastError(); // before a mode reset below can overwrite it
        if (!IsModeRefusal(request.status) || port->writeMode == 2)
            break;
        // The driver refused the mode: fall back and send the whole buffer again.
        if (port->writeMode != 1) {
            port->writeMode = port->readMode = 1;
        } else if (port->requestFlags & REQ_PRODUCT_LINE) {
            port->writeMode = port->readMode = 2;
        } else {
            break;
        }
    }
    DWORD status = HandleAnswerFlags(port, request.flags, request.status);
    *pcbWritten = written;
    BOOL result;
    if (ok && status == 0 && written == cbBuf) {
        result = TRUE;
    } else if (status == LPTIO_STATUS_PARTIAL && written > 0) {
        result = TRUE; // the spooler sends the rest
    } else {
        DWORD error = ok ? ErrorFromDriverStatus(status, ERROR_WRITE_FAULT) : callError;
        if (ok && status == 0)
            error = ERROR_WRITE_FAULT; // the driver claimed success without taking every byte
        LeavePortPrologue(port);
        SetLastError(error);
        return FALSE;
    }
    LeavePortPrologue(port);
    return result;
}

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
    PortEntry *port = (PortEntry *)hPort;
    if (!HandleUsable(port->portHandle) || !(port->flags & PORT_CONFIGURED)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!IsDriverPort(port)) {
        if (IsComPortName(port->name)) {
            DWORD errors;
            COMSTAT stat;
            ClearCommError(port->portHandle, &errors, &stat);
            SetLastError(0);
            BOOL ok = ReadFile(port->portHandle, pBuffer, cbBuffer, pcbRead, NULL);
            if (!ok) {
                DWORD error = GetLastError();
                ClearCommError(port->portHandle, &errors, &stat);
                SetLastError(error);
            }
            return ok;
        }
        return ReadFile(port->portHandle, pBuffer, cbBuffer, pcbRead, NULL);
    }
    if (!EnterPortPrologue(port, TRUE))
        return FALSE;
    if (port->readMode == 0) {
        LeavePortPrologue(port);
        return ReadFile(port->portHandle, pBuffer, cbBuffer, pcbRead, NULL);
    }

    DWORD mode = (port->requestFlags & REQ_PRODUCT_LINE) ? 2 : (DWORD)port->readMode;
    DWORD got = 0;
    LptIoRequest request;
    BOOL ok;
    DWORD callError = 0;
    for (;;) {
        InitLptIoRequest(&request, port, port->requestFlags | mode | CurrentModeWord() | LPTIO_CMD_TRANSFER);
        request.length = cbBuffer;
        request.buffer = pBuffer;
        got = 0;
        ok = SendLptIoRequest(port, IOCTL_LPTIO_READ, &request, &got);
        callError = ok ? 0 : GetLastError(); // before a mode reset below can overwrite it
        if (!IsModeRefusal(request.status) || mode == 2 || port->readMode == 1 || port->readMode == 2)
            break;
        port->readMode = 1;
        mode = 1;
    }
    DWORD status = HandleAnswerFlags(port, request.flags, request.status);
    *pcbRead = got;
    BOOL result;
    DWORD error = 0;
    if (ok && status == 0) {
        result = TRUE;
    } else if (status == LPTIO_STATUS_TIMEOUT && got > 0) {
        result = ok; // data came: the call's own result, and its error when it failed
        error = callError;
    } else {
        result = FALSE;
        error = ok ? ErrorFromDriverStatus(status, ERROR_READ_FAULT) : callError;
    }
    LeavePortPrologue(port);
    if (!result)
        SetLastError(error);
    return result;
}
