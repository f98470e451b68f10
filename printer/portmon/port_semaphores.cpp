// The named semaphores ZQNPOS1Ex..ZQNPOS3Ex serialise all driver traffic on one parallel port
// across every process that loads the monitor. OpenPort runs in the printing user's context,
// and that user need not be an administrator: the semaphores carry the shared semaphores'
// descriptor (every user may wait on and release them) and are created in the spooler's own
// context, so that they belong to the spooler whoever prints first.
#include "lptio_operations.h"

#include "shared_semaphores.h"
#include "spooler_context.h"

static const WCHAR *const s_semaphoreNames[3] = {WSTR("ZQNPOS1Ex"), WSTR("ZQNPOS2Ex"), WSTR("ZQNPOS3Ex")};

// Creates a port semaphore in the spooler's own context and returns to the client's.
static HANDLE CreatePortSemaphore(SharedSemaphoreSecurity *security, LPCWSTR name) {
    HANDLE client = RevertToPrinterSelf();
    HANDLE h = CreateSharedSemaphore(security, name);
    DWORD error = GetLastError();
    if (client != NULL)
        ImpersonatePrinterClient(client);
    SetLastError(error);
    return h;
}

static void CloseLowerPortSemaphores(int below) {
    for (int j = below - 1; j >= 0; j--) {
        CloseHandle(g_monitor.portSemaphores[j]);
        g_monitor.portSemaphores[j] = NULL;
    }
}

BOOL OpenPortSemaphores(void) {
    SharedSemaphoreSecurity security;
    BOOL built = FALSE;
    for (int i = 0; i < 3; i++) {
        HANDLE h = OpenSemaphoreW(SHARED_SEMAPHORE_USER_RIGHTS, FALSE, s_semaphoreNames[i]);
        if (h == NULL) {
            if (!built && !BuildSharedSemaphoreSecurity(&security)) {
                DWORD error = GetLastError();
                CloseLowerPortSemaphores(i);
                SetLastError(error);
                return FALSE;
            }
            built = TRUE;
            h = CreatePortSemaphore(&security, s_semaphoreNames[i]);
        }
        if (h == NULL) {
            DWORD error = GetLastError();
            CloseLowerPortSemaphores(i);
            if (built)
                FreeSharedSemaphoreSecurity(&security);
            SetLastError(error);
            return FALSE;
        }
        g_monitor.portSemaphores[i] = h;
    }
    if (built)
        FreeSharedSemaphoreSecurity(&security);
    return TRUE;
}

void ClosePortSemaphores(void) {
    for (int i = 0; i < 3; i++) {
        if (g_monitor.portSemaphores[i] != NULL) {
            CloseHandle(g_monitor.portSemaphores[i]);
            g_monitor.portSemaphores[i] = NULL;
        }
    }
}

DWORD WaitPortSemaphore(const PortEntry *port, DWORD milliseconds) {
    return WaitForSingleObject(g_monitor.portSemaphores[port->lptIndex], milliseconds);
}

void ReleasePortSemaphore(const PortEntry *port) {
    ReleaseSemaphore(g_monitor.portSemaphores[port->lptIndex], 1, NULL);
}
