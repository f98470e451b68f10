/*
 * Builds a security descriptor for named semaphores and opens or creates them with it.
 * OpenOrCreateSharedSemaphore first tries to open the name; only when that fails does it build the
 * descriptor, create the semaphore and free the descriptor's parts again. The descriptor points to
 * the DACL rather than holding it, so the parts must live until the create call has returned.
 */
#include "shared_semaphores.h"

// Also takes a half-built structure, as null parts are skipped. The final zeroing makes a second
// call harmless.
void FreeSharedSemaphoreSecurity(SharedSemaphoreSecurity *s) {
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

// ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, which is therefore taken off.
// Everyone's SID has 12 bytes, giving 12 - 4 + 12 = 20.
static DWORD AceBytes(PSID sid) {
    return (DWORD)(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid));
}

BOOL BuildSharedSemaphoreSecurity(SharedSemaphoreSecurity *s) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ZeroMemory(s, sizeof(*s));
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &s->everyone) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &s->system) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &s->administrators)) {
        // The error is saved first because the freeing calls may change it.
        DWORD error = GetLastError();
        FreeSharedSemaphoreSecurity(s);
        SetLastError(error);
        return FALSE;
    }
    DWORD aclBytes =
        (DWORD)sizeof(ACL) + AceBytes(s->everyone) + AceBytes(s->system) + AceBytes(s->administrators);
    s->dacl = (PACL)LocalAlloc(LPTR, aclBytes);
    if (s->dacl == NULL || !InitializeAcl(s->dacl, aclBytes, ACL_REVISION) ||
        !AddAccessAllowedAce(s->dacl, ACL_REVISION, SHARED_SEMAPHORE_USER_RIGHTS, s->everyone) ||
        !AddAccessAllowedAce(s->dacl, ACL_REVISION, SEMAPHORE_ALL_ACCESS, s->system) ||
        !AddAccessAllowedAce(s->dacl, ACL_REVISION, SEMAPHORE_ALL_ACCESS, s->administrators) ||
        !InitializeSecurityDescriptor(&s->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&s->descriptor, TRUE, s->dacl, FALSE)) {
        DWORD error = GetLastError();
        FreeSharedSemaphoreSecurity(s);
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateSharedSemaphore(SharedSemaphoreSecurity *security, LPCWSTR name) {
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), &security->descriptor, FALSE};
    return CreateSemaphoreW(&sa, 1, 1, name);
}

HANDLE OpenOrCreateSharedSemaphore(LPCWSTR name) {
    // Opening comes first because CreateSemaphoreW asks for every right on an existing semaphore,
    // which the DACL does not grant to an ordinary user.
    HANDLE h = OpenSemaphoreW(SHARED_SEMAPHORE_USER_RIGHTS, FALSE, name);
    if (h != NULL)
        return h;
    SharedSemaphoreSecurity security;
    if (!BuildSharedSemaphoreSecurity(&security))
        return NULL;
    h = CreateSharedSemaphore(&security, name);
    DWORD error = GetLastError();
    FreeSharedSemaphoreSecurity(&security);
    SetLastError(error);
    return h;
}
