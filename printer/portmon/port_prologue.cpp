/*
 * Brackets a data call on a parallel port: the semaphore is taken first, then the port is
 * acquired, then a due identification runs; leaving undoes this in reverse order.
 */
#include "port_prologue.h"

#include "lptio_operations.h"
#include "printer_identity.h"

BOOL IsDriverPort(const PortEntry *port) {
    return port->lptIndex <= 2;
}

BOOL TakePortSemaphore(PortEntry *port) {
    DWORD wait = WaitPortSemaphore(port, g_monitor.portAllocTimeout);
    if (wait == WAIT_TIMEOUT)
        SetLastError(ERROR_BUSY);
    return wait == WAIT_OBJECT_0;
}

BOOL EnterPortPrologue(PortEntry *port, BOOL identify) {
    if (!TakePortSemaphore(port))
        return FALSE;
    // A port already held is not acquired twice, and without an open driver there is nothing to
    // acquire.
    if (port->portHeld == 0 && port->driverHandle != INVALID_HANDLE_VALUE) {
        DWORD status = DrvAcquirePort(port);
        if (status != 0) {
            ReleasePortSemaphore(port);
            SetErrorFromDriverStatus(status, ERROR_WRITE_FAULT);
            return FALSE;
        }
    }
    if (identify && !(port->drvFlags & DRV_DOC_ACTIVE)) {
        ApplyIdentityTiming(port);
        // Tested only now, since ApplyIdentityTiming may just have set the flag.
        if (port->drvFlags & DRV_IDENTITY_DUE)
            RefreshPrinterIdentity(port);
    }
    return TRUE;
}

void LeavePortPrologue(PortEntry *port) {
    ReleasePortIfHeld(port);
    ReleasePortSemaphore(port);
}
