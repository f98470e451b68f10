// The named semaphores ZQNPOS1Ex..ZQNPOS3Ex serialise all driver traffic on one parallel port
// across every process that loads the monitor. They are created with a DACL that lets SYSTEM
// and Administrators wait on and release them, and nobody else touch them.
#include "lptio_operations.h"

#include <sddl.h>

static const WCHAR *const s_semaphoreNames[3] = {WSTR("ZQNPOS1Ex"), WSTR("ZQNPOS2Ex"), WSTR("ZQNPOS3Ex")};

// SYNCHRONIZE | SEMAPHORE_MODIFY_STATE for LocalSystem and the Administrators group.
#define PORT_SEMAPHORE_SDDL WSTR("D:(A;;0x100002;;;SY)(A;;0x100002;;;BA)")

BOOL OpenPortSemaphores(void) {
    PSECURITY_DESCRIPTOR descriptor = NULL;
    for (int i = 0; i < 3; i++) {
        HANDLE h = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, s_semaphoreNames[i]);
        if (h == NULL) {
            if (descriptor == NULL && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                          PORT_SEMAPHORE_SDDL, SDDL_REVISION_1, &descriptor, NULL)) {
                descriptor = NULL;
                for (int j = i - 1; j >= 0; j--) {
                    CloseHandle(g_monitor.portSemaphores[j]);
                    g_monitor.portSemaphores[j] = NULL;
                }
                return FALSE;
            }
            SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
            h = CreateSemaphoreW(&sa, 1, 1, s_semaphoreNames[i]);
        }
        if (h == NULL) {
            DWORD error = GetLastError();
            for (int j = i - 1; j >= 0; j--) {
                CloseHandle(g_monitor.portSemaphores[j]);
                g_monitor.portSemaphores[j] = NULL;
            }
            if (descriptor != NULL)
                LocalFree(descriptor);
            SetLastError(error);
            return FALSE;
        }
        g_monitor.portSemaphores[i] = h;
    }
    if (descriptor != NULL)
        LocalFree(descriptor);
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
