// SIDs, ACLs and absolute security descriptors in Windows's layouts, built by the program.
#include <windows.h>

#include <cstring>

#include "security_model.h"

using namespace winapi_internal;

namespace {

// The bytes an ACL's ACEs take up, or 0 when the ACL is malformed.
DWORD UsedAclBytes(const ACL *acl) {
    const BYTE *b = reinterpret_cast<const BYTE *>(acl);
    // Counting starts after the ACL header, so an ACL without entries gives the header size and 0
    // stays free to signal an error.
    DWORD pos = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; i++) {
        // The header must lie inside the ACL before its size field is read.
        if (pos + sizeof(ACE_HEADER) > acl->AclSize)
            return 0;
        WORD size;
        // The size sits at byte 2, after the type and flags bytes. It is copied out so that the
        // read does not depend on alignment.
        std::memcpy(&size, b + pos + 2, 2);
        // The lower bound makes each step move forward; an entry of size 0 would otherwise be
        // counted again and again at the same place.
        if (size < sizeof(ACE_HEADER) || pos + size > acl->AclSize)
            return 0;
        pos += size;
    }
    return pos;
}

// Gate for the setters, which store pointers. A self-relative descriptor holds offsets in those
// places, so it is refused. The last error is set here, and callers only return FALSE.
bool IsAbsoluteDescriptor(PSECURITY_DESCRIPTOR descriptor) {
    const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(descriptor);
    if (sd == nullptr || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(sd == nullptr ? ERROR_INVALID_SECURITY_DESCR : ERROR_UNKNOWN_REVISION);
        return false;
    }
    if (sd->Control & SE_SELF_RELATIVE) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    return true;
}

} // namespace

// Builds a SID from the first count of the eight values; the rest are ignored. The block comes
// from LocalAlloc and belongs to the caller, who releases it with FreeSid. On failure *out is left
// untouched.
extern "C" BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0,
                                                DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                                                DWORD s7, PSID *out) {
    if (authority == nullptr || out == nullptr || count > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    Sid sid;
    std::memcpy(sid.authority.data(), authority->Value, 6);
    sid.subAuthorities.assign(subs, subs + count);
    BYTE *p = static_cast<BYTE *>(LocalAlloc(LPTR, SidBytes(sid)));
    if (p == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    WriteSid(sid, p);
    *out = p;
    return TRUE;
}

extern "C" PVOID WINAPI FreeSid(PSID sid) {
    LocalFree(sid);
    return nullptr;
}

extern "C" BOOL WINAPI IsValidSid(PSID sid) {
    return ReadSid(sid) ? TRUE : FALSE;
}

extern "C" DWORD WINAPI GetLengthSid(PSID sid) {
    std::optional<Sid> s = ReadSid(sid);
    return s ? SidBytes(*s) : 0;
}

extern "C" BOOL WINAPI EqualSid(PSID a, PSID b) {
    std::optional<Sid> x = ReadSid(a), y = ReadSid(b);
    // Clears whatever the two reads may have left as last error. FALSE therefore comes with error
    // 0 both for different SIDs and for one that cannot be read.
    SetLastError(0);
    return x && y && *x == *y;
}

extern "C" BOOL WINAPI InitializeAcl(PACL acl, DWORD size, DWORD revision) {
    // The size has to fit the 16-bit AclSize field, hence the 0xFFFF limit.
    if (acl == nullptr || revision < ACL_REVISION || revision > 4 || size > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (size < sizeof(ACL)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Only the header is cleared. With AceCount at 0 the bytes behind it are not looked at, and
    // AclSize records the whole buffer as the limit for entries added later.
    std::memset(acl, 0, sizeof(ACL));
    acl->AclRevision = (BYTE)revision;
    acl->AclSize = (WORD)size;
    return TRUE;
}

// Appends one entry behind those already present. All checks come before the first write, so a
// failed call leaves the ACL as it was.
extern "C" BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sidPointer) {
    std::optional<Sid> sid = ReadSid(sidPointer);
    if (!sid) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    if (acl == nullptr || revision < ACL_REVISION || revision > 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD used = UsedAclBytes(acl);
    if (used == 0) {
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    // Header and mask take 8 bytes and the SID follows at once. A SID with two subauthorities
    // takes 16, making an entry of 24, so an ACL for just that entry needs 8 + 24 = 32 bytes.
    DWORD aceSize = (DWORD)(offsetof(ACCESS_ALLOWED_ACE, SidStart) + SidBytes(*sid));
    if (used + aceSize > acl->AclSize) {
        SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
        return FALSE;
    }
    BYTE *p = reinterpret_cast<BYTE *>(acl) + used;
    ACE_HEADER header = {ACCESS_ALLOWED_ACE_TYPE, 0, (WORD)aceSize};
    std::memcpy(p, &header, sizeof(header));
    std::memcpy(p + sizeof(header), &mask, sizeof(mask));
    WriteSid(*sid, p + offsetof(ACCESS_ALLOWED_ACE, SidStart));
    // The count goes up last, once the entry it makes visible is complete.
    acl->AceCount++;
    return TRUE;
}

extern "C" BOOL WINAPI GetAce(PACL acl, DWORD index, LPVOID *ace) {
    // UsedAclBytes has walked all entries and checked their sizes, so the loop below can step by
    // those sizes without leaving the ACL.
    if (acl == nullptr || ace == nullptr || index >= acl->AceCount || UsedAclBytes(acl) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Index 0 is the entry right behind the header. The result points into the ACL itself, so
    // changes made through it change the ACL.
    BYTE *p = reinterpret_cast<BYTE *>(acl) + sizeof(ACL);
    for (DWORD i = 0; i < index; i++) {
        WORD size;
        std::memcpy(&size, p + 2, 2);
        p += size;
    }
    *ace = p;
    return TRUE;
}

extern "C" BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
    if (descriptor == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    // Zeroed control bits mean an absolute descriptor with no DACL and no owner. This call must
    // precede the setters, which insist on the revision stored next.
    std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR *>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

extern "C" BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                                                 BOOL defaulted) {
    if (!IsAbsoluteDescriptor(descriptor))
        return FALSE;
    SECURITY_DESCRIPTOR *sd = static_cast<SECURITY_DESCRIPTOR *>(descriptor);
    // Old state is dropped first, so a call with present false removes an earlier DACL.
    sd->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
    sd->Dacl = nullptr;
    if (present) {
        sd->Control |= SE_DACL_PRESENT;
        // Just the pointer is kept, so the ACL must live as long as the descriptor uses it. A null
        // dacl with present set is a null DACL, which differs from having none.
        sd->Dacl = dacl;
        if (defaulted)
            sd->Control |= SE_DACL_DEFAULTED;
    }
    return TRUE;
}

extern "C" BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL *dacl,
                                                 LPBOOL defaulted) {
    const BYTE *b = static_cast<const BYTE *>(descriptor);
    // Absolute and self-relative descriptors both begin with the revision byte, so this test
    // serves either form.
    if (b == nullptr || b[0] != SECURITY_DESCRIPTOR_REVISION || present == nullptr || dacl == nullptr ||
        defaulted == nullptr) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(descriptor);
    *present = (sd->Control & SE_DACL_PRESENT) != 0;
    *defaulted = (sd->Control & SE_DACL_DEFAULTED) != 0;
    *dacl = nullptr;
    // No DACL is a success, with *dacl null. Callers must look at *present first, since a null
    // DACL also gives a null pointer.
    if (!*present)
        return TRUE;
    if (sd->Control & SE_SELF_RELATIVE) {
        DWORD offset;
        // In the self-relative form, offsets of owner, group, SACL and DACL follow the first 4
        // bytes, which puts the DACL's at 16. Offset 0 stands for null.
        std::memcpy(&offset, b + 16, 4);
        *dacl = offset ? reinterpret_cast<PACL>(const_cast<BYTE *>(b) + offset) : nullptr;
    } else {
        *dacl = sd->Dacl;
    }
    return TRUE;
}

extern "C" BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner,
                                                  BOOL defaulted) {
    if (!IsAbsoluteDescriptor(descriptor))
        return FALSE;
    SECURITY_DESCRIPTOR *sd = static_cast<SECURITY_DESCRIPTOR *>(descriptor);
    // The owner SID is referenced, not copied, and must outlive its use through the descriptor.
    sd->Owner = owner;
    sd->Control &= ~SE_OWNER_DEFAULTED;
    if (defaulted)
        sd->Control |= SE_OWNER_DEFAULTED;
    return TRUE;
}

extern "C" BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID *owner,
                                                  LPBOOL defaulted) {
    const BYTE *b = static_cast<const BYTE *>(descriptor);
    if (b == nullptr || b[0] != SECURITY_DESCRIPTOR_REVISION || owner == nullptr || defaulted == nullptr) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(descriptor);
    *defaulted = (sd->Control & SE_OWNER_DEFAULTED) != 0;
    if (sd->Control & SE_SELF_RELATIVE) {
        DWORD offset;
        // The owner's offset is the first of the four, at byte 4. A descriptor without an owner
        // gives a null *owner and still returns TRUE.
        std::memcpy(&offset, b + 4, 4);
        *owner = offset ? const_cast<BYTE *>(b) + offset : nullptr;
    } else {
        *owner = sd->Owner;
    }
    return TRUE;
}
