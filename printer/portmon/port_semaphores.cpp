// The named semaphores ZQNPOS1Ex..ZQNPOS3Ex serialise all driver traffic on one parallel port
// across every process that loads the monitor. OpenPort runs in the printing user's context,
// and that user need not be an administrator: every user may wait on and release them
// (SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, all a port needs), SYSTEM and Administrators may do
// everything, nobody else may change their DACL or owner. They are created in the spooler's
// own context, so that they belong to the spooler whoever prints first, with a descriptor built
// from calls NT 3.51 and 4.0 have.
#include "lptio_operations.h"

#include "spooler_context.h"

static const WCHAR *const s_semaphoreNames[3] = {WSTR("ZQNPOS1Ex"), WSTR("ZQNPOS2Ex"), WSTR("ZQNPOS3Ex")};

#define PORT_SEMAPHORE_USER_RIGHTS (SYNCHRONIZE | SEMAPHORE_MODIFY_STATE)

// The descriptor of a port semaphore and what it is built from.
typedef struct PortSemaphoreSecurity {
    SECURITY_DESCRIPTOR descriptor;
    PSID everyone;
    PSID system;
    PSID administrators;
    PACL dacl;
} PortSemaphoreSecurity;

static void FreePortSemaphoreSecurity(PortSemaphoreSecurity *s) {
    if (s->everyone != NULL)
        FreeSid(s->everyone);
    if (s->system != NULL)
        FreeSid(s->system);
    if (s->administrators != NULL)
        FreeSid(s->administrators);
    if (s->dacl != NULL)
        LocalFree(s->dacl);
    ZeroMemory(s, sizeof(*s));
}

static DWORD AceBytes(PSID sid) {
    return (DWORD)(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid));
}

static BOOL BuildPortSemaphoreSecurity(PortSemaphoreSecurity *s) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ZeroMemory(s, sizeof(*s));
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &s->everyone) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &s->system) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &s->administrators)) {
        FreePortSemaphoreSecurity(s);
        return FALSE;
    }
    DWORD aclBytes =
        (DWORD)sizeof(ACL) + AceBytes(s->everyone) + AceBytes(s->system) + AceBytes(s->administrators);
    s->dacl = (PACL)LocalAlloc(LPTR, aclBytes);
    if (s->dacl == NULL || !InitializeAcl(s->dacl, aclBytes, ACL_REVISION) ||
        !AddAccessAllowedAce(s->dacl, ACL_REVISION, PORT_SEMAPHORE_USER_RIGHTS, s->everyone) ||
        !AddAccessAllowedAce(s->dacl, ACL_REVISION, SEMAPHORE_ALL_ACCESS, s->system) ||
        !AddAccessAllowedAce(s->dacl, ACL_REVISION, SEMAPHORE_ALL_ACCESS, s->administrators) ||
        !InitializeSecurityDescriptor(&s->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&s->descriptor, TRUE, s->dacl, FALSE)) {
        DWORD error = GetLastError();
        FreePortSemaphoreSecurity(s);
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Creates a port semaphore in the spooler's own context and returns to the client's.
static HANDLE CreatePortSemaphore(PortSemaphoreSecurity *security, LPCWSTR name) {
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), &security->descriptor, FALSE};
    HANDLE client = RevertToPrinterSelf();
    HANDLE h = CreateSemaphoreW(&sa, 1, 1, name);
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
    PortSemaphoreSecurity security;
    BOOL built = FALSE;
    for (int i = 0; i < 3; i++) {
        HANDLE h = OpenSemaphoreW(PORT_SEMAPHORE_USER_RIGHTS, FALSE, s_semaphoreNames[i]);
        if (h == NULL) {
            if (!built && !BuildPortSemaphoreSecurity(&security)) {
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
                FreePortSemaphoreSecurity(&security);
            SetLastError(error);
            return FALSE;
        }
        g_monitor.portSemaphores[i] = h;
    }
    if (built)
        FreePortSemaphoreSecurity(&security);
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
