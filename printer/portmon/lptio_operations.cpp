/*
 * Builds request blocks, sends them to the driver and turns the answers into record state and
 * status codes. OpenDriverDevice comes first: it opens the handle, settles the mode word that
 * later commands of all ports carry, and sends timeouts that are still pending. DrvAcquirePort and
 * DrvReleasePort then record in portHeld whether this record has the port.
 */
#include "lptio_operations.h"

#include <winioctl.h>

void InitLptIoRequest(LptIoRequest *request, const PortEntry *port, DWORD command) {
    ZeroMemory(request, sizeof(*request));
    request->command = command;
    request->port = port->lptIndex;
}

BOOL SendLptIoRequest(const PortEntry *port, DWORD code, LptIoRequest *request, DWORD *bytesReturned) {
    // The input buffer is the pointer itself, 4 or 8 bytes, not the block. The driver writes its
    // answer straight into the caller's block, so no output buffer is passed.
    LptIoRequest *address = request;
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(port->driverHandle, code, &address, sizeof(address), NULL, 0, &returned, NULL);
    if (bytesReturned != NULL)
        *bytesReturned = returned;
    return ok;
}

void CloseDriverDevice(PortEntry *port) {
    if (port->driverHandle != INVALID_HANDLE_VALUE) {
        CloseHandle(port->driverHandle);
        port->driverHandle = INVALID_HANDLE_VALUE;
    }
}

BOOL OpenDriverDevice(PortEntry *port) {
    if (port->driverHandle == INVALID_HANDLE_VALUE) {
        port->driverHandle =
            CreateFileW(LPTIO_DEVICE_NAME, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (port->driverHandle == INVALID_HANDLE_VALUE)
            return FALSE;
    }
    // The query runs only while the mode word is unknown. A failure closes the handle again, so
    // the next open starts over instead of working with an unsettled word.
    if (CurrentModeWord() == LPTIO_MODE_WORD_UNKNOWN) {
        LptIoRequest request;
        InitLptIoRequest(&request, port, 0);
        request.port = 0;
        if (!SendLptIoRequest(port, IOCTL_LPTIO_QUERY_DRIVER, &request, NULL) || request.status != 0) {
            CloseDriverDevice(port);
            InterlockedExchange(&g_monitor.modeWord, (LONG)LPTIO_MODE_WORD_UNKNOWN);
            return FALSE;
        }
        InterlockedExchange(&g_monitor.modeWord,
                            request.length == LPTIO_QUERY_DRIVER_NEW ? LPTIO_MODE_WORD_NEW : 0);
    }
    if (port->drvFlags & DRV_TIMEOUTS_PENDING)
        return DrvSetTimeouts(port);
    return TRUE;
}

BOOL DrvSetTimeouts(PortEntry *port) {
    if (port->driverHandle == INVALID_HANDLE_VALUE)
        return FALSE;
    COMMTIMEOUTS *t = &port->timeouts;
    // Read totals that are both 0 take over the write totals, in the record itself: write values 0
    // and 60000 become the read values too.
    if (t->ReadTotalTimeoutMultiplier == 0 && t->ReadTotalTimeoutConstant == 0) {
        t->ReadTotalTimeoutMultiplier = t->WriteTotalTimeoutMultiplier;
        t->ReadTotalTimeoutConstant = t->WriteTotalTimeoutConstant;
    }
    LptIoRequest request;
    InitLptIoRequest(&request, port, CurrentModeWord());
    request.length = (ULONG_PTR)t;
    if (!SendLptIoRequest(port, IOCTL_LPTIO_SET_TIMEOUTS, &request, NULL) || request.status != 0)
        return FALSE;
    // Reached only once the driver has accepted the values; after a failure the pending flag stays
    // as it was, and if set makes the next open try again.
    port->idInterval = t->WriteTotalTimeoutConstant;
    port->drvFlags &= ~DRV_TIMEOUTS_PENDING;
    return TRUE;
}

DWORD DrvWaitReady(PortEntry *port) {
    DWORD start = GetTickCount();
    DWORD limit = port->timeouts.WriteTotalTimeoutConstant;
    for (;;) {
        LptIoRequest request;
        InitLptIoRequest(&request, port, (DWORD)port->writeMode | CurrentModeWord());
        SendLptIoRequest(port, IOCTL_LPTIO_QUERY_READY, &request, NULL);
        if (request.status != 0)
            return request.status;
        if (request.flags & LPTIO_FLAG_READY)
            return 0;
        // Elapsed time is unsigned, so a tick count that wraps after 49.7 days changes nothing.
        DWORD elapsed = GetTickCount() - start;
        // The wait comes before the limit check, and elapsed was taken before the wait. With a
        // limit of 2500, quick queries and full 1000 ms steps, elapsed reads about 0, 1000, 2000
        // and 3000, so BUSY comes back after some 4000 ms. A limit of 0 still gives one query and
        // one wait.
        InitLptIoRequest(&request, port, CurrentModeWord());
        request.length = LPTIO_WAIT_STEP_MS;
        SendLptIoRequest(port, IOCTL_LPTIO_WAIT, &request, NULL);
        if (elapsed >= limit)
            return LPTIO_STATUS_BUSY;
    }
}

void DrvResetMode(PortEntry *port) {
    LptIoRequest request;
    InitLptIoRequest(&request, port, (DWORD)port->writeMode | CurrentModeWord());
    SendLptIoRequest(port, IOCTL_LPTIO_RESET_MODE, &request, NULL);
    port->drvFlags &= ~DRV_RESET_PENDING;
}

DWORD DrvAcquirePort(PortEntry *port) {
    // Without a driver handle there is nothing to acquire: the result is success, but portHeld
    // stays unchanged.
    if (port->driverHandle == INVALID_HANDLE_VALUE)
        return 0;
    LptIoRequest request;
    InitLptIoRequest(&request, port, CurrentModeWord());
    // Whatever the driver's own status, a refusal is reported as BUSY, which StartDocPort turns
    // into ERROR_BUSY.
    if (!SendLptIoRequest(port, IOCTL_LPTIO_ACQUIRE, &request, NULL) || request.status != 0)
        return LPTIO_STATUS_BUSY;
    port->portHeld = 1;
    return 0;
}

void DrvReleasePort(PortEntry *port) {
    if (port->driverHandle == INVALID_HANDLE_VALUE)
        return;
    LptIoRequest request;
    InitLptIoRequest(&request, port, CurrentModeWord());
    SendLptIoRequest(port, IOCTL_LPTIO_RELEASE, &request, NULL);
    port->portHeld = 0;
}

void ReleasePortIfHeld(PortEntry *port) {
    if (port->portHeld == 1)
        DrvReleasePort(port);
}
