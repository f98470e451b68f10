/*
 * Opens a port's device under a second DOS name and undoes this on close. OpenPort finds or adds
 * the list entry, then OpenNonspooledPort looks up the device behind the name, defines the
 * NONSPOOLED_ name for it, opens that and sets up a COM or LPT port. PORT_OPENED and
 * PORT_CONFIGURED record in the entry how far this got, and the close helpers and
 * RecheckNonspooledPort act on them. The first open creates the port semaphores and the last close
 * drops them, counted in openCount under the port list lock.
 */
#include "port_open.h"

#include "spooler_context.h"

#include "lptio_operations.h"
#include "monitor_entries.h"
#include "port_list.h"
#include "port_names.h"
#include "printer_identity.h"

#define NONSPOOLED_PREFIX WSTR("NONSPOOLED_")
#define NONSPOOLED_PATH_PREFIX WSTR("\\\\.\\NONSPOOLED_")
// The native form in which QueryDosDeviceW reports targets, so that RawTarget can compare
// directly: LPT1: gives \Device\NamedPipe\Spooler\LPT1.
#define SPOOLER_PIPE_PREFIX WSTR("\\Device\\NamedPipe\\Spooler\\")
#define COM_QUEUE_BYTES 4096

DWORD TransmissionRetryTimeout(void) {
    return GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 45);
}

DWORD LptWriteTimeout(void) {
    return SecondsToMilliseconds(TransmissionRetryTimeout());
}

BOOL BuildSerialDcbFromIni(LPCWSTR portName, DCB *dcb) {
    WCHAR value[COM_SETTINGS_READ];
    WCHAR copy[COM_SETTINGS_COPY];
    GetProfileStringW(WSTR("ports"), portName, WSTR(""), value, COM_SETTINGS_READ);
    BOOL xon = ComSettingsForDcb(value, copy);
    BuildCommDCBW(copy, dcb);
    return xon;
}

void UndefineNonspooledDevice(PortEntry *port) {
    WCHAR device[PORT_NAME_BUFFER];
    if (BuildPortDeviceName(NONSPOOLED_PREFIX, port->name, device))
        DefineDosDeviceW(DDD_REMOVE_DEFINITION, device, NULL);
}

void CloseNonspooledPort(PortEntry *port) {
    if (port->portHandle != INVALID_HANDLE_VALUE && port->portHandle != NULL)
        CloseHandle(port->portHandle);
    port->portHandle = INVALID_HANDLE_VALUE;
    if (port->flags & PORT_OPENED)
        UndefineNonspooledDevice(port);
    // Cleared last, because PORT_OPENED decides above whether a definition has to be removed.
    port->flags &= ~(PORT_OPENED | PORT_CONFIGURED);
}

void CloseRawDevice(PortEntry *port) {
    if (port->portHandle == INVALID_HANDLE_VALUE || port->portHandle == NULL)
        return;
    CloseHandle(port->portHandle);
    // With the handle marked invalid, a second call returns early and does not remove another
    // definition.
    port->portHandle = INVALID_HANDLE_VALUE;
    if (port->flags & PORT_OPENED)
        UndefineNonspooledDevice(port);
}

// The target the NONSPOOLED_ device gets: the first one, or the next when the first is the
// spooler's own pipe. A device whose only target is that pipe has nothing to open.
static LPCWSTR RawTarget(LPCWSTR targets, LPCWSTR pipe) {
    if (lstrcmpiW(targets, pipe) != 0)
        return targets;
    // QueryDosDeviceW fills in a list of terminated strings that ends with an empty one; stepping
    // over the first string and its terminator reaches the second string or that end.
    LPCWSTR next = targets + lstrlenW(targets) + 1;
    return *next != 0 ? next : NULL;
}

static void ConfigureComPort(PortEntry *port) {
    DCB dcb;
    ZeroMemory(&dcb, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    // A device without a serial state stays without PORT_CONFIGURED, and OpenPort then closes its
    // handle again.
    if (!GetCommState(port->portHandle, &dcb))
        return;
    COMMTIMEOUTS ct;
    ZeroMemory(&ct, sizeof(ct));
    if (!GetCommTimeouts(port->portHandle, &ct))
        ZeroMemory(&ct, sizeof(ct));
    BOOL xon = BuildSerialDcbFromIni(port->name, &dcb);
    // In milliseconds: a gap of 200 between characters ends a read, and with a zero multiplier a
    // write gets 3000 whatever its size. ReadTotalTimeoutMultiplier keeps the value read above, or
    // zero.
    ct.ReadIntervalTimeout = 200;
    ct.ReadTotalTimeoutConstant = 5000;
    ct.WriteTotalTimeoutMultiplier = 0;
    ct.WriteTotalTimeoutConstant = 3000;
    // Without XON/XOFF the line uses DSR/DTR handshaking. These fields are set after
    // BuildSerialDcbFromIni so that they win over what BuildCommDCBW stored.
    if (!xon) {
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = TRUE;
        dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
        dcb.fTXContinueOnXoff = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fAbortOnError = FALSE;
    }
    SetCommState(port->portHandle, &dcb);
    SetCommTimeouts(port->portHandle, &ct);
    port->timeouts = ct;
    if (!xon)
        SetupComm(port->portHandle, COM_QUEUE_BYTES, COM_QUEUE_BYTES);
    port->flags |= PORT_CONFIGURED;
}

static void ConfigureLptPort(PortEntry *port) {
    COMMTIMEOUTS ct;
    if (!GetCommTimeouts(port->portHandle, &ct))
        return;
    // Just the constant part of the write limit is replaced; the default of 45 seconds becomes
    // 45000.
    ct.WriteTotalTimeoutConstant = LptWriteTimeout();
    SetCommTimeouts(port->portHandle, &ct);
    port->timeouts = ct;
    port->flags |= PORT_CONFIGURED;
}

BOOL OpenNonspooledPort(PortEntry *port) {
    WCHAR dosName[PORT_NAME_BUFFER], device[PORT_NAME_BUFFER], path[PORT_NAME_BUFFER], pipe[PORT_NAME_BUFFER];
    // All four names are built before anything changes, so a name that does not fit fails with the
    // port as it was. For LPT1: the first two are LPT1 and NONSPOOLED_LPT1.
    if (!BuildPortDeviceName(WSTR(""), port->name, dosName) ||
        !BuildPortDeviceName(NONSPOOLED_PREFIX, port->name, device) ||
        !BuildPortDeviceName(NONSPOOLED_PATH_PREFIX, port->name, path) ||
        !BuildPortDeviceName(SPOOLER_PIPE_PREFIX, port->name, pipe))
        return FALSE;

    // A raw device this record still holds goes first, so that defining it again never stacks a
    // second definition or loses a handle.
    if (port->flags & PORT_OPENED)
        CloseRawDevice(port);

    WCHAR targets[PORT_NAME_BUFFER];
    ZeroMemory(targets, sizeof(targets));
    if (QueryDosDeviceW(dosName, targets, PORT_NAME_BUFFER) == 0)
        return TRUE; // no DOS device (FILE:, a file name): StartDocPort opens the name itself

    // Copied before the device is defined, so that running out of memory leaves no definition to
    // take back.
    LPWSTR targetCopy = DuplicateString(targets);
    if (targetCopy == NULL)
        return FALSE;

    LPCWSTR raw = RawTarget(targets, pipe);
    if (raw == NULL) {
        FreeMemory(targetCopy);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Defined in the spooler's own context, since a name defined while impersonating could land
    // among the client's own DOS devices. With a null token there is no client to return to.
    HANDLE token = RevertToPrinterSelf();
    BOOL defined = DefineDosDeviceW(DDD_RAW_TARGET_PATH, device, raw);
    // Saved at once, because ImpersonatePrinterClient and FreeMemory may change the last error.
    DWORD defineError = GetLastError();
    if (token != NULL)
        ImpersonatePrinterClient(token);
    if (!defined) {
        FreeMemory(targetCopy);
        SetLastError(defineError);
        return FALSE;
    }

    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // PORT_OPENED is not set yet, so the close helpers would not remove this definition later.
        UndefineNonspooledDevice(port);
        FreeMemory(targetCopy);
        SetLastError(error);
        return FALSE;
    }
    port->flags |= PORT_OPENED;
    port->portHandle = h;
    SetEndOfFile(h);

    if (IsComPortName(port->name))
        ConfigureComPort(port);
    else if (IsLptPortName(port->name))
        ConfigureLptPort(port);

    // The stored copy holds the first target, even when the raw device uses the second, because
    // RecheckNonspooledPort compares against the first one again.
    FreeMemory(port->dosTarget);
    port->dosTarget = targetCopy;
    return TRUE;
}

// Brings the port in line with its current DOS device: an unchanged first target keeps the open
// handle, a changed one closes and reopens the port, and a port that is not configured is simply
// opened.
BOOL RecheckNonspooledPort(PortEntry *port) {
    if (!(port->flags & PORT_CONFIGURED))
        return OpenNonspooledPort(port);
    WCHAR dosName[PORT_NAME_BUFFER];
    if (!BuildPortDeviceName(WSTR(""), port->name, dosName))
        return FALSE;
    WCHAR targets[2 * PORT_NAME_BUFFER];
    ZeroMemory(targets, sizeof(targets));
    if (QueryDosDeviceW(dosName, targets, 2 * PORT_NAME_BUFFER) == 0)
        return FALSE;
    if (port->dosTarget != NULL && lstrcmpiW(targets, port->dosTarget) == 0)
        return TRUE;
    // This also clears PORT_OPENED, so OpenNonspooledPort does not close the device a second time.
    CloseNonspooledPort(port);
    FreeMemory(port->dosTarget);
    port->dosTarget = NULL;
    return OpenNonspooledPort(port);
}

// PORT_INDEX_NONE fails this test, which keeps other ports away from the three-entry semaphore
// array.
static BOOL IsIdentifiedLpt(const PortEntry *port) {
    return port->lptIndex <= 2;
}

BOOL WINAPI OpenPort(LPWSTR pName, PHANDLE pHandle) {
    EnterPortListLock();
    // The semaphores must exist before the LPT branch below waits on one.
    if (g_monitor.openCount == 0 && !OpenPortSemaphores()) {
        LeavePortListLock();
        return FALSE;
    }
    PortEntry *port;
    BOOL temporary = FALSE;
    if (pName != NULL && lstrcmpiW(pName, WSTR("FILE:")) == 0) {
        // Each open of FILE: adds an entry of its own, which ClosePort removes; other names use
        // the entry already in the list.
        port = AddPortEntry(pName);
        if (port == NULL)
            goto failed;
        port->flags |= PORT_TEMPORARY;
        temporary = TRUE;
    } else {
        port = FindPortEntry(g_portList, pName);
        if (port == NULL)
            goto failed;
        port->lptIndex = PORT_INDEX_NONE;
        port->comIndex = PORT_INDEX_NONE;
        port->writeMode = port->readMode = 2;
        port->driverHandle = INVALID_HANDLE_VALUE;
        port->drvFlags = 0;
        port->requestFlags = REQ_PRODUCT_LINE;
        port->lastIdTick = 0;
        port->idInterval = 0;
        if (!OpenNonspooledPort(port))
            goto failed;
        // The device opened but its serial or time-out setup failed, so the handle is not kept
        // between jobs.
        if ((port->flags & PORT_OPENED) && !(port->flags & PORT_CONFIGURED))
            CloseRawDevice(port);
        if (IsLptPortName(port->name)) {
            // Set before the wait, because WaitPortSemaphore picks the semaphore by lptIndex.
            port->lptIndex = PortIndexFromName(port->name);
            if (IsIdentifiedLpt(port)) {
                WaitPortSemaphore(port, INFINITE);
                if (port->portHandle == INVALID_HANDLE_VALUE ||
                    !GetCommTimeouts(port->portHandle, &port->timeouts)) {
                    ZeroMemory(&port->timeouts, sizeof(port->timeouts));
                    port->timeouts.WriteTotalTimeoutConstant = LptWriteTimeout();
                }
                port->drvFlags |= DRV_TIMEOUTS_PENDING | DRV_IDENTITY_DUE;
                // The result is not needed: on failure DRV_IDENTITY_DUE stays set, and a later
                // prologue with identify tries again.
                RefreshPrinterIdentity(port);
                ReleasePortSemaphore(port);
            }
        } else if (IsComPortName(port->name)) {
            port->comIndex = PortIndexFromName(port->name);
        }
    }
    *pHandle = (HANDLE)port;
    port->opens++;
    g_monitor.openCount++;
    LeavePortListLock();
    return TRUE;

failed:
    if (temporary)
        RemovePortEntry(port);
    // While other ports are open the semaphores are still in use and stay.
    if (g_monitor.openCount == 0)
        ClosePortSemaphores();
    LeavePortListLock();
    return FALSE;
}

BOOL WINAPI ClosePort(HANDLE hPort) {
    PortEntry *port = (PortEntry *)hPort;
    FreeMemory(port->dosTarget);
    port->dosTarget = NULL;
    if (IsIdentifiedLpt(port)) {
        WaitPortSemaphore(port, INFINITE);
        WORD index = port->lptIndex;
        port->writeMode = port->readMode = 0;
        ZeroMemory(&port->timeouts, sizeof(port->timeouts));
        port->drvFlags = 0;
        // Done under the semaphore, so that other processes waiting for it cannot start driver
        // traffic before the parallel port is given back.
        ReleasePortIfHeld(port);
        CloseDriverDevice(port);
        ReleaseSemaphore(g_monitor.portSemaphores[index], 1, NULL);
        port->lptIndex = PORT_INDEX_NONE;
    }
    // A job the spooler never ended leaves its printer and per-job handle open: close them.
    if (port->flags & PORT_DOC_STARTED) {
        if (port->printerHandle != NULL)
            ClosePrinter(port->printerHandle);
        port->printerHandle = NULL;
        FreeMemory(port->printerName);
        port->printerName = NULL;
        port->flags &= ~PORT_DOC_STARTED;
    }
    BOOL temporary = (port->flags & PORT_TEMPORARY) != 0;
    if (temporary) {
        if (port->portHandle != INVALID_HANDLE_VALUE)
            CloseHandle(port->portHandle);
        EnterPortListLock();
        RemovePortEntry(port);
        LeavePortListLock();
    } else if ((port->flags & PORT_CONFIGURED) || port->portHandle != INVALID_HANDLE_VALUE) {
        CloseNonspooledPort(port);
    }
    EnterPortListLock();
    // A temporary entry has been removed by now, so its count must not be touched.
    if (!temporary && port->opens > 0)
        port->opens--;
    // Counted down last, because the LPT branch above still needs its semaphore.
    if (--g_monitor.openCount == 0)
        ClosePortSemaphores();
    LeavePortListLock();
    return TRUE;
}
