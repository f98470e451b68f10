// GetPrinterDataFromPort and SetPortTimeOuts.
#include <windows.h>
#include <winioctl.h>
#include <ntddpar.h>

#include "lptio_operations.h"
#include "monitor_entries.h"
#include "port_list.h"
#include "port_open.h"
#include "port_prologue.h"
#include "printer_identity.h"

static BOOL HandleUsable(HANDLE h) {
    return h != NULL && h != INVALID_HANDLE_VALUE;
}

// IOCTL_PAR_QUERY_INFORMATION answered from the printer status byte; no semaphore is taken.
static BOOL QueryParallelInformation(PortEntry *port, LPBYTE out, DWORD outSize, LPDWORD returned) {
    // The one-byte answer needs a buffer before anything is sent.
    if (out == NULL || outSize < 1) {
        *returned = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    LptIoRequest request;
    InitLptIoRequest(&request, port, CurrentModeWord());
    if (!SendLptIoRequest(port, IOCTL_LPTIO_GET_STATUS, &request, NULL) || request.status != 0) {
        *returned = 0;
        return FALSE;
    }
    BYTE s = (BYTE)(request.length & 0xFF);
    BYTE answer = 0;
    if (!(s & 0x80))
        answer |= PARALLEL_BUSY;
    if (!(s & 0x08))
        answer |= PARALLEL_OFF_LINE;
    if (answer == 0)
        answer = PARALLEL_SELECTED;
    out[0] = answer;
    *returned = 1;
    return TRUE;
}

static BOOL PassThrough(PortEntry *port, LPBYTE in, DWORD inSize, LPDWORD returned) {
    *returned = 0;
    LptIoRequest request;
    InitLptIoRequest(&request, port, CurrentModeWord() | LPTIO_CMD_PASS_THROUGH);
    request.length = inSize;
    request.buffer = in;
    DWORD moved = 0;
    BOOL ok = SendLptIoRequest(port, IOCTL_LPTIO_PASS_THROUGH, &request, &moved);
    *returned = moved;
    BOOL result;
    DWORD error = 0;
    if ((ok && request.status == 0 && moved == inSize) ||
        (request.status == LPTIO_STATUS_PARTIAL && moved > 0)) {
        result = TRUE;
    } else {
        result = FALSE;
        error = !ok                   ? GetLastError()
                : request.status != 0 ? ErrorFromDriverStatus(request.status, ERROR_WRITE_FAULT)
                                      : ERROR_WRITE_FAULT;
    }
    ReleasePortIfHeld(port);
    port->drvFlags &= ~DRV_RESET_PENDING;
    ReleasePortSemaphore(port);
    SetLastError(error);
    return result;
}

// GetPrinterDataFromPort once the port's handle is open.
static BOOL PrinterDataFromOpenPort(PortEntry *port, DWORD ControlID, LPBYTE in, DWORD cbInBuffer, LPBYTE out,
                                    DWORD cbOutBuffer, LPDWORD lpcbReturned) {
    if (!IsDriverPort(port))
        return DeviceIoControl(port->portHandle, ControlID, in, cbInBuffer, out, cbOutBuffer, lpcbReturned,
                               NULL);
    if (ControlID == IOCTL_PAR_QUERY_INFORMATION)
        return QueryParallelInformation(port, out, cbOutBuffer, lpcbReturned);

    if (!EnterPortPrologue(port, FALSE)) {
        *lpcbReturned = 0;
        return FALSE;
    }
    if (ControlID == IOCTL_LPTIO_PASS_THROUGH)
        return PassThrough(port, in, cbInBuffer, lpcbReturned);

    if ((port->drvFlags & DRV_RESET_PENDING) && ControlID != IOCTL_PAR_QUERY_DEVICE_ID) {
        DWORD status = DrvWaitReady(port);
        if (status != 0 && (port->drvFlags & DRV_DOC_ACTIVE)) {
            LeavePortPrologue(port);
            *lpcbReturned = 0;
            SetLastError(ErrorFromDriverStatus(status, ERROR_WRITE_FAULT));
            return FALSE;
        }
        DrvResetMode(port);
    }
    if (ControlID != IOCTL_PAR_QUERY_DEVICE_ID && !(port->drvFlags & DRV_DOC_ACTIVE)) {
        ApplyIdentityTiming(port);
        if (port->drvFlags & DRV_IDENTITY_DUE)
            RefreshPrinterIdentity(port);
    }

    BOOL result;
    if (port->writeMode != 0) {
        if (ControlID == IOCTL_PAR_QUERY_DEVICE_ID) {
            result = DrvQueryDeviceIdToBuffer(port, out, cbOutBuffer, lpcbReturned);
        } else {
            ReleasePortIfHeld(port);
            result = DeviceIoControl(port->portHandle, ControlID, in, cbInBuffer, out, cbOutBuffer,
                                     lpcbReturned, NULL);
        }
    } else {
        ReleasePortIfHeld(port);
        result = DeviceIoControl(port->portHandle, ControlID, in, cbInBuffer, out, cbOutBuffer, lpcbReturned,
                                 NULL);
        if (result && ControlID == IOCTL_PAR_QUERY_DEVICE_ID && OpenDriverDevice(port)) {
            DWORD error = GetLastError();
            DWORD n = *lpcbReturned;
            if (n > LPTIO_DEVICE_ID_BUFFER - 1)
                n = LPTIO_DEVICE_ID_BUFFER - 1;
            if (n > cbOutBuffer)
                n = cbOutBuffer;
            CHAR *text = (CHAR *)AllocZeroed((SIZE_T)n + 1);
            if (text != NULL) {
                CopyMemory(text, out, n);
                SetTransferModes(port, MatchPrinterIdentity(port, text));
                FreeMemory(text);
                NoteIdentified(port);
            }
            SetLastError(error);
        }
    }
    DWORD error = GetLastError();
    LeavePortPrologue(port);
    SetLastError(error);
    return result;
}

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR, LPWSTR lpInBuffer, DWORD cbInBuffer,
                                   LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
    PortEntry *port = (PortEntry *)hPort;
    if (ControlID == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL openedHere = FALSE;
    if (!HandleUsable(port->portHandle) || !(port->flags & PORT_OPENED)) {
        FreeMemory(port->dosTarget);
        port->dosTarget = NULL;
        if (!OpenNonspooledPort(port) || !HandleUsable(port->portHandle)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        openedHere = TRUE;
    }
    BOOL result = PrinterDataFromOpenPort(port, ControlID, (LPBYTE)lpInBuffer, cbInBuffer,
                                          (LPBYTE)lpOutBuffer, cbOutBuffer, lpcbReturned);
    // A port that is opened per job is closed again, as OpenPort left it.
    if (openedHere && !(port->flags & (PORT_CONFIGURED | PORT_DOC_STARTED))) {
        DWORD error = GetLastError();
        CloseRawDevice(port);
        SetLastError(error);
    }
    return result;
}

BOOL WINAPI SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved) {
    PortEntry *port = (PortEntry *)hPort;
    if (reserved != 0)
        return FALSE;
    if (!(port->flags & PORT_OPENED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsDriverPort(port)) {
        COMMTIMEOUTS current;
        if (!GetCommTimeouts(port->portHandle, &current))
            return FALSE;
        return SetCommTimeouts(port->portHandle, lpCTO);
    }
    if (!TakePortSemaphore(port))
        return FALSE;
    port->timeouts = *lpCTO;
    BOOL driverTook = FALSE;
    if (port->driverHandle == INVALID_HANDLE_VALUE || !DrvSetTimeouts(port))
        port->drvFlags |= DRV_TIMEOUTS_PENDING;
    else
        driverTook = TRUE;
    ReleasePortSemaphore(port);

    if (SetCommTimeouts(port->portHandle, lpCTO))
        return TRUE;
    if (lpCTO->WriteTotalTimeoutConstant < 2000) {
        COMMTIMEOUTS retry = *lpCTO;
        retry.WriteTotalTimeoutConstant = 2000;
        if (SetCommTimeouts(port->portHandle, &retry))
            return TRUE;
    }
    return driverTook;
}
