/*
 * Turns the byte layouts Windows uses for SIDs, ACLs and security descriptors into values and
 * back, and decides access on those values. Incoming bytes pass through ReadDescriptor, with
 * ReadSid and ReadAcl beneath it, into NewObjectSecurity, which fills the gaps from the creator's
 * identity and yields the Security that CheckAccess judges. On the way out, SelfRelativeDescriptor
 * sizes its buffer with SidBytes and AclBytes before WriteSid and WriteAcl fill it, so sizes and
 * writers must change together. ReadSid reports failure by its result alone, while ReadAcl,
 * ReadDescriptor, NewObjectSecurity and CheckAccess also set the last error.
 */
#include "security_model.h"

#include <cstdio>
#include <cstring>

namespace winapi_internal {

namespace {

// The authority is big-endian, so a small value sits in the last of the six bytes.
constexpr std::array<BYTE, 6> kWorldAuthority{0, 0, 0, 0, 0, 1};
constexpr std::array<BYTE, 6> kNtAuthority{0, 0, 0, 0, 0, 5};
constexpr DWORD kSelfRelativeHeader = 20; // revision, sbz1, control, then four 32-bit offsets
constexpr DWORD kAceFixedBytes = 8;       // ACE_HEADER and the mask

// Copying bytes avoids an unaligned load, since a SID or an ACL may start at any offset inside a
// descriptor.
DWORD Read32(const BYTE *p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
WORD Read16(const BYTE *p) {
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}
void Write32(BYTE *p, DWORD v) {
    std::memcpy(p, &v, 4);
}
void Write16(BYTE *p, WORD v) {
    std::memcpy(p, &v, 2);
}

// Must count exactly what WriteAcl writes. One ACE for Everyone takes 8 + 12 = 20 bytes, so with
// the 8-byte ACL header the list takes 28.
DWORD AclBytes(const std::vector<Ace> &aces) {
    DWORD bytes = sizeof(ACL);
    for (const Ace &ace : aces)
        bytes += kAceFixedBytes + SidBytes(ace.sid);
    return bytes;
}

void WriteAcl(const std::vector<Ace> &aces, BYTE *out) {
    DWORD size = AclBytes(aces);
    // Also zeroes the header's reserved fields, which the lines below leave alone.
    std::memset(out, 0, sizeof(ACL));
    out[0] = ACL_REVISION;
    Write16(out + 2, (WORD)size);
    Write16(out + 4, (WORD)aces.size());
    BYTE *p = out + sizeof(ACL);
    for (const Ace &ace : aces) {
        WORD aceSize = (WORD)(kAceFixedBytes + SidBytes(ace.sid));
        p[0] = ace.type;
        p[1] = ace.flags;
        Write16(p + 2, aceSize);
        Write32(p + 4, ace.mask);
        WriteSid(ace.sid, p + kAceFixedBytes);
        p += aceSize;
    }
}

} // namespace

Sid EveryoneSid() {
    return {kWorldAuthority, {SECURITY_WORLD_RID}};
}
Sid SystemSid() {
    return {kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID}};
}
Sid AdministratorsSid() {
    return {kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};
}
Sid UsersSid() {
    return {kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}};
}
Sid AuthenticatedUsersSid() {
    return {kNtAuthority, {SECURITY_AUTHENTICATED_USER_RID}};
}
Sid InteractiveSid() {
    return {kNtAuthority, {SECURITY_INTERACTIVE_RID}};
}

std::optional<Sid> ReadSid(const void *p) {
    if (p == nullptr)
        return std::nullopt;
    const BYTE *b = static_cast<const BYTE *>(p);
    // The count is bounded before the loop relies on it. A count of zero is accepted and gives a
    // SID without subauthorities.
    if (b[0] != SID_REVISION || b[1] > SID_MAX_SUB_AUTHORITIES)
        return std::nullopt;
    Sid sid;
    std::memcpy(sid.authority.data(), b + 2, 6);
    for (BYTE i = 0; i < b[1]; i++)
        sid.subAuthorities.push_back(Read32(b + 8 + 4 * i));
    return sid;
}

// Revision and count take two bytes, the authority six, and each subauthority four: 12 bytes for
// SYSTEM, 16 for Administrators.
DWORD SidBytes(const Sid &sid) {
    return (DWORD)(8 + 4 * sid.subAuthorities.size());
}

void WriteSid(const Sid &sid, BYTE *out) {
    out[0] = SID_REVISION;
    out[1] = (BYTE)sid.subAuthorities.size();
    std::memcpy(out + 2, sid.authority.data(), 6);
    for (size_t i = 0; i < sid.subAuthorities.size(); i++)
        Write32(out + 8 + 4 * i, sid.subAuthorities[i]);
}

std::string SidText(const Sid &sid) {
    static const std::pair<Sid, const char *> known[] = {
        {EveryoneSid(), "WD"},           {SystemSid(), "SY"},
        {AdministratorsSid(), "BA"},     {UsersSid(), "BU"},
        {AuthenticatedUsersSid(), "AU"}, {InteractiveSid(), "IU"},
    };
    for (const auto &k : known) {
        if (k.first == sid)
            return k.second;
    }
    // Shifting the bytes in from the first one undoes the big-endian order: 0,0,0,0,0,5 gives 5,
    // so with the single subauthority 19 the text is S-1-5-19.
    uint64_t authority = 0;
    for (BYTE b : sid.authority)
        authority = (authority << 8) | b;
    std::string text = "S-1-" + std::to_string(authority);
    for (DWORD s : sid.subAuthorities)
        text += "-" + std::to_string(s);
    return text;
}

const GenericMapping kSemaphoreMapping = {
    STANDARD_RIGHTS_READ | 0x0001,                  // SEMAPHORE_QUERY_STATE
    STANDARD_RIGHTS_WRITE | SEMAPHORE_MODIFY_STATE, //
    STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE,          //
    SEMAPHORE_ALL_ACCESS,
};
const GenericMapping kKeyMapping = {KEY_READ, KEY_WRITE, KEY_READ, KEY_ALL_ACCESS};

// Replaces generic bits by the object type's own rights and keeps the other bits. With
// kSemaphoreMapping, GENERIC_READ | SYNCHRONIZE (0x80100000) becomes 0x120001.
ACCESS_MASK MapGenericBits(ACCESS_MASK mask, const GenericMapping &mapping) {
    ACCESS_MASK out = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (mask & GENERIC_READ)
        out |= mapping.read;
    if (mask & GENERIC_WRITE)
        out |= mapping.write;
    if (mask & GENERIC_EXECUTE)
        out |= mapping.execute;
    if (mask & GENERIC_ALL)
        out |= mapping.all;
    return out;
}

// Needs a non-null acl; ReadDescriptor handles the null case before calling. After a failure, out
// may still hold the ACEs that came before the bad one.
bool ReadAcl(const ACL *acl, std::vector<Ace> *out) {
    out->clear();
    const BYTE *b = reinterpret_cast<const BYTE *>(acl);
    WORD size = Read16(b + 2);
    WORD count = Read16(b + 4);
    if (b[0] < ACL_REVISION || b[0] > 4 || size < sizeof(ACL)) {
        SetLastError(ERROR_INVALID_ACL);
        return false;
    }
    DWORD pos = sizeof(ACL);
    for (WORD i = 0; i < count; i++) {
        // The fixed part must fit in the ACL before the ACE's own size field can be read.
        if (pos + kAceFixedBytes > size) {
            SetLastError(ERROR_INVALID_ACL);
            return false;
        }
        const BYTE *p = b + pos;
        WORD aceSize = Read16(p + 2);
        std::optional<Sid> sid;
        // The tests run from the outside in: room for the fixed part and a SID header, the ACE
        // within the ACL, then the subauthority count within the ACE. An aceSize of 20 holds one
        // subauthority (8 + 8 + 4); a count of 2 would need 24 and is refused. The minimum of 16
        // also makes pos advance on each round.
        if (aceSize >= kAceFixedBytes + 8 && pos + aceSize <= size &&
            p[kAceFixedBytes + 1] <= SID_MAX_SUB_AUTHORITIES &&
            kAceFixedBytes + 8 + 4u * p[kAceFixedBytes + 1] <= aceSize)
            sid = ReadSid(p + kAceFixedBytes);
        if (!sid) {
            SetLastError(ERROR_INVALID_ACL);
            return false;
        }
        // Types other than allow and deny are kept as well; CheckAccess passes over them.
        out->push_back({p[0], p[1], Read32(p + 4), *sid});
        pos += aceSize;
    }
    return true;
}

bool ReadDescriptor(const void *descriptor, DescriptorParts *out) {
    *out = DescriptorParts();
    if (descriptor == nullptr) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    const BYTE *b = static_cast<const BYTE *>(descriptor);
    if (b[0] != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return false;
    }
    WORD control = Read16(b + 2);
    const void *owner = nullptr;
    const ACL *dacl = nullptr;
    // Self-relative descriptors hold 32-bit offsets from their first byte, where 0 means the part
    // is absent. Absolute ones hold pointers, whose width and padding depend on the build, so they
    // are read through the structure.
    if (control & SE_SELF_RELATIVE) {
        DWORD ownerOffset = Read32(b + 4), daclOffset = Read32(b + 16);
        owner = ownerOffset ? b + ownerOffset : nullptr;
        dacl = daclOffset ? reinterpret_cast<const ACL *>(b + daclOffset) : nullptr;
    } else {
        const SECURITY_DESCRIPTOR *sd = static_cast<const SECURITY_DESCRIPTOR *>(descriptor);
        owner = sd->Owner;
        dacl = sd->Dacl;
    }
    if (owner != nullptr) {
        out->owner = ReadSid(owner);
        if (!out->owner) {
            SetLastError(ERROR_INVALID_SID);
            return false;
        }
    }
    // Three cases must stay apart: no DACL given, a null DACL that grants everything, and an empty
    // DACL that grants nothing beyond the owner's rights.
    out->daclPresent = (control & SE_DACL_PRESENT) != 0;
    if (out->daclPresent) {
        if (dacl == nullptr)
            out->nullDacl = true;
        else if (!ReadAcl(dacl, &out->dacl))
            return false;
    }
    return true;
}

std::vector<BYTE> SelfRelativeDescriptor(const Security &security, SECURITY_INFORMATION what) {
    bool withOwner = (what & OWNER_SECURITY_INFORMATION) != 0;
    // A null DACL takes no space. It is told by SE_DACL_PRESENT with a zero offset, which
    // ReadDescriptor reads back as nullDacl.
    bool withDacl = (what & DACL_SECURITY_INFORMATION) != 0 && !security.nullDacl;
    DWORD ownerBytes = withOwner ? SidBytes(security.owner) : 0;
    DWORD daclBytes = withDacl ? AclBytes(security.dacl) : 0;
    std::vector<BYTE> out(kSelfRelativeHeader + ownerBytes + daclBytes, 0);
    out[0] = SECURITY_DESCRIPTOR_REVISION;
    WORD control = SE_SELF_RELATIVE;
    if (what & DACL_SECURITY_INFORMATION)
        control |= SE_DACL_PRESENT;
    Write16(&out[2], control);
    // Parts follow the header in order. With SYSTEM as owner and one ACE for Everyone, the owner
    // is at 20, the DACL at 32, and the whole is 60 bytes.
    DWORD pos = kSelfRelativeHeader;
    if (withOwner) {
        Write32(&out[4], pos);
        WriteSid(security.owner, &out[pos]);
        pos += ownerBytes;
    }
    if (withDacl) {
        Write32(&out[16], pos);
        WriteAcl(security.dacl, &out[pos]);
    }
    return out;
}

std::string SecurityText(const Security &security) {
    std::string text = "O:" + SidText(security.owner) + "D:";
    if (security.nullDacl)
        return text + "NO_ACCESS_CONTROL";
    for (const Ace &ace : security.dacl) {
        char mask[16];
        std::snprintf(mask, sizeof(mask), "0x%x", (unsigned)ace.mask);
        text += std::string("(") + (ace.type == ACCESS_DENIED_ACE_TYPE ? "D" : "A") + ";;" + mask + ";;;" +
                SidText(ace.sid) + ")";
    }
    return text;
}

bool Identity::Has(const Sid &sid) const {
    if (sid == user)
        return true;
    for (const Sid &g : groups) {
        if (g == sid)
            return true;
    }
    return false;
}

bool Identity::IsAdministrator() const {
    return Has(AdministratorsSid());
}

bool MayOwn(const Identity &who, const Sid &sid) {
    return sid == who.user || (sid == AdministratorsSid() && who.IsAdministrator());
}

bool NewObjectSecurity(const Identity &creator, const DescriptorParts *given, const GenericMapping &mapping,
                       Security *out) {
    *out = Security();
    out->owner = creator.defaultOwner;
    if (given != nullptr && given->owner) {
        if (!MayOwn(creator, *given->owner)) {
            SetLastError(ERROR_INVALID_OWNER);
            return false;
        }
        out->owner = *given->owner;
    }
    // A given DACL replaces the creator's default outright, even when it is empty; the two are not
    // merged.
    const std::vector<Ace> &aces =
        (given != nullptr && given->daclPresent) ? given->dacl : creator.defaultDacl;
    out->nullDacl = given != nullptr && given->daclPresent && given->nullDacl;
    if (!out->nullDacl) {
        // Each ACE is copied because its mask changes: the object stores its type's own rights,
        // while the source keeps its generic bits.
        for (Ace ace : aces) {
            ace.mask = MapGenericBits(ace.mask, mapping);
            out->dacl.push_back(ace);
        }
    }
    return true;
}

bool CheckAccess(const Identity &who, const Security &security, ACCESS_MASK desired,
                 const GenericMapping &mapping, ACCESS_MASK *granted) {
    bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    // MAXIMUM_ALLOWED is a request and no right of its own, so it is taken out before the wanted
    // bits are compared with the allowed ones.
    ACCESS_MASK want = MapGenericBits(desired & ~MAXIMUM_ALLOWED, mapping);
    if (security.nullDacl) {
        *granted = maximum ? (want | mapping.all) : want;
        return true;
    }
    // The owner starts with these two rights, and since they count as already allowed, no later
    // deny ACE takes them away.
    ACCESS_MASK allowed = who.Has(security.owner) ? (READ_CONTROL | WRITE_DAC) : 0;
    ACCESS_MASK denied = 0;
    // For each bit, the first matching ACE decides. Deny 0x2 followed by allow 0x3 leaves 0x1
    // allowed; in the opposite order 0x3 is allowed and the deny has no effect.
    for (const Ace &ace : security.dacl) {
        if (!who.Has(ace.sid))
            continue;
        ACCESS_MASK mask = MapGenericBits(ace.mask, mapping);
        if (ace.type == ACCESS_ALLOWED_ACE_TYPE)
            allowed |= mask & ~denied;
        else if (ace.type == ACCESS_DENIED_ACE_TYPE)
            denied |= mask & ~allowed;
    }
    // A single missing right refuses the whole request, and granted is then left untouched. A
    // request for the maximum also fails when nothing is allowed, whereas a plain request for 0
    // succeeds with 0.
    if ((want & ~allowed) != 0 || (maximum && allowed == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    *granted = maximum ? (want | allowed) : want;
    return true;
}

} // namespace winapi_internal
