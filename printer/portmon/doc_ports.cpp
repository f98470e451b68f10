// StartDocPort and EndDocPort: the frame of one print job.
#include <windows.h>
#include <winspool.h>
#include "spooler_context.h"

#include "lptio_operations.h"
#include "monitor_entries.h"
#include "port_list.h"
#include "port_open.h"
#include "port_prologue.h"
#include "print_to_file.h"
#include "printer_identity.h"

static BOOL HandleUsable(HANDLE h) {
    return h != NULL && h != INVALID_HANDLE_VALUE;
}

// Closes what StartDocPort opened for this job only (FILE: outputs and ports opened per job).
static void ClosePerJobHandle(PortEntry *port) {
    if (!(port->flags & PORT_CONFIGURED))
        CloseRawDevice(port);
}

// OPEN_ALWAYS keeps the contents of an existing file, so both callers cut it with SetEndOfFile
// while the file pointer is still at 0; without that, a shorter job would leave the tail of the
// older one.
static HANDLE CreateOutputFile(LPCWSTR path, DWORD share) {
    return CreateFileW(path, GENERIC_WRITE, share, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
}

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD, LPBYTE pDocInfo) {
    PortEntry *port = (PortEntry *)hPort;
    // A repeated start succeeds at once and leaves the running job's id and handles alone.
    if (port->flags & PORT_DOC_STARTED)
        return TRUE;

    // Zero means that the failed label takes the error from GetLastError.
    DWORD error = 0;
    port->printerHandle = NULL;
    port->printerName = DuplicateString(pPrinterName);
    if (port->printerName == NULL || !OpenPrinterW(pPrinterName, &port->printerHandle, NULL)) {
        port->printerHandle = NULL;
        goto failed;
    }
    port->jobId = JobId;

    if (lstrcmpiW(port->name, WSTR("FILE:")) == 0) {
        DOC_INFO_1W *doc = (DOC_INFO_1W *)pDocInfo;
        HANDLE file = INVALID_HANDLE_VALUE;
        if (doc != NULL && doc->pOutputFile != NULL && doc->pOutputFile[0] != 0) {
            file = CreateOutputFile(doc->pOutputFile, FILE_SHARE_READ | FILE_SHARE_WRITE);
        } else {
            // -1 keeps the error the call left behind, 0 is a cancel and becomes
            // ERROR_PRINT_CANCELLED, and other answers go on with the handle in file.
            INT_PTR answer = AskPrintToFile(&file);
            if (answer == -1)
                goto failed;
            if (answer == 0) {
                error = ERROR_PRINT_CANCELLED;
                goto failed;
            }
        }
        if (HandleUsable(file))
            SetEndOfFile(file);
        port->portHandle = file;
    } else if (!(port->flags & PORT_OPENED)) {
        HANDLE file = CreateOutputFile(port->name, FILE_SHARE_READ);
        if (HandleUsable(file))
            SetEndOfFile(file);
        port->portHandle = file;
    } else if (!RecheckNonspooledPort(port)) {
        goto failed;
    }
    if (!HandleUsable(port->portHandle))
        goto failed;

    // The flag is set before the driver is asked, so the acquire failure below has to clear it
    // again; otherwise a retry would return TRUE at the top without a job.
    port->flags |= PORT_DOC_STARTED;
    if (!IsDriverPort(port)) {
        port->writeMode = port->readMode = 0;
        port->savedWriteMode = port->savedReadMode = 0;
        port->drvFlags = 0;
        return TRUE;
    }

    WaitPortSemaphore(port, INFINITE);
    port->drvFlags |= DRV_DOC_ACTIVE;
    if (port->portHeld == 0 && port->driverHandle != INVALID_HANDLE_VALUE) {
        DWORD status = DrvAcquirePort(port);
        if (status != 0) {
            // Undo the job's start so that the spooler's retry starts afresh.
            port->drvFlags &= ~DRV_DOC_ACTIVE;
            ReleasePortSemaphore(port);
            port->flags &= ~PORT_DOC_STARTED;
            ClosePerJobHandle(port);
            error = ErrorFromDriverStatus(status, ERROR_WRITE_FAULT);
            goto failed;
        }
    }
    port->drvFlags &= ~DRV_RESET_PENDING;
    if (g_monitor.idTime != 0 || (port->drvFlags & DRV_IDENTITY_DUE)) {
        // The modes saved here are the baseline for EndDocPort: a write mode saved as 1 and found
        // as 3 at the end marks the identity as due, and the next start then refreshes it even if
        // idTime is 0 by that time.
        RefreshPrinterIdentity(port);
        port->savedWriteMode = port->writeMode;
        port->savedReadMode = port->readMode;
    }
    LeavePortPrologue(port);
    return TRUE;

failed:
    // The error is fetched before the cleanup, whose calls may change the thread's last error, and
    // is set again after it.
    if (error == 0)
        error = GetLastError();
    if (port->printerHandle != NULL) {
        ClosePrinter(port->printerHandle);
        port->printerHandle = NULL;
    }
    FreeMemory(port->printerName);
    port->printerName = NULL;
    if (error != 0)
        SetLastError(error);
    return FALSE;
}

BOOL WINAPI EndDocPort(HANDLE hPort) {
    PortEntry *port = (PortEntry *)hPort;
    if (!(port->flags & PORT_DOC_STARTED))
        return TRUE;
    if (IsDriverPort(port)) {
        WaitPortSemaphore(port, INFINITE);
        port->drvFlags &= ~DRV_DOC_ACTIVE;
        // DrvResetMode needs the port's semaphore, so a pending reset is sent before the prologue
        // is left.
        if (port->drvFlags & DRV_RESET_PENDING)
            DrvResetMode(port);
        if (g_monitor.idTime != 0 &&
            (port->writeMode != port->savedWriteMode || port->readMode != port->savedReadMode))
            port->drvFlags |= DRV_IDENTITY_DUE;
        LeavePortPrologue(port);
    }
    // Buffered data is flushed before the spooler hears that the job was sent, and SetJobW comes
    // before ClosePrinter because it needs the printer handle.
    if (HandleUsable(port->portHandle))
        FlushFileBuffers(port->portHandle);
    SetJobW(port->printerHandle, port->jobId, 0, NULL, JOB_CONTROL_SENT_TO_PRINTER);
    ClosePerJobHandle(port);
    ClosePrinter(port->printerHandle);
    port->printerHandle = NULL;
    FreeMemory(port->printerName);
    port->printerName = NULL;
    port->flags &= ~PORT_DOC_STARTED;
    return TRUE;
}
