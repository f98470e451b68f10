// The security model of the simulated machine: SIDs, DACLs and owners as values, reading and
// writing Windows's descriptor layouts, and the access check that every secured area uses
// (named semaphores today; services and other named objects join by calling CheckAccess).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_internal {

struct Sid {
    std::array<BYTE, 6> authority{};
    std::vector<DWORD> subAuthorities;
    bool operator==(const Sid &other) const = default;
};

// Well-known SIDs.
Sid EveryoneSid();           // S-1-1-0 (WD)
Sid SystemSid();             // S-1-5-18 (SY)
Sid AdministratorsSid();     // S-1-5-32-544 (BA)
Sid UsersSid();              // S-1-5-32-545 (BU)
Sid AuthenticatedUsersSid(); // S-1-5-11 (AU)
Sid InteractiveSid();        // S-1-5-4 (IU)

// A SID in Windows's layout at p; nullopt when it is not a valid one.
std::optional<Sid> ReadSid(const void *p);
DWORD SidBytes(const Sid &sid);
void WriteSid(const Sid &sid, BYTE *out);
// The SDDL abbreviation of a well-known SID (SY, BA, ...), else "S-1-...".
std::string SidText(const Sid &sid);

struct Ace {
    BYTE type = ACCESS_ALLOWED_ACE_TYPE;
    BYTE flags = 0;
    ACCESS_MASK mask = 0;
    Sid sid;
};

// What a secured object carries: its owner and its DACL (a null DACL lets everyone in).
struct Security {
    Sid owner;
    bool nullDacl = false;
    std::vector<Ace> dacl;
};

struct GenericMapping {
    ACCESS_MASK read, write, execute, all;
};
extern const GenericMapping kSemaphoreMapping;
extern const GenericMapping kKeyMapping;
ACCESS_MASK MapGenericBits(ACCESS_MASK mask, const GenericMapping &mapping);

// The parts of a descriptor (absolute or self-relative) that this layer uses. FALSE with the
// Windows error set when the descriptor or one of its parts is malformed.
struct DescriptorParts {
    std::optional<Sid> owner;
    bool daclPresent = false;
    bool nullDacl = false;
    std::vector<Ace> dacl;
};
bool ReadDescriptor(const void *descriptor, DescriptorParts *out);
// A DACL in Windows's layout; FALSE (ERROR_INVALID_ACL) when malformed.
bool ReadAcl(const ACL *acl, std::vector<Ace> *out);
// A self-relative descriptor holding the parts that `what` names.
std::vector<BYTE> SelfRelativeDescriptor(const Security &security, SECURITY_INFORMATION what);
// "O:SY D:(A;;0x100002;;;WD)..." with "D:NO_ACCESS_CONTROL" for a null DACL.
std::string SecurityText(const Security &security);

// What an access token holds.
struct Identity {
    Sid user;
    std::vector<Sid> groups;
    Sid defaultOwner;
    std::vector<Ace> defaultDacl; // masks may hold generic bits, mapped per object type
    bool Has(const Sid &sid) const;
    bool IsAdministrator() const; // member of Administrators (SYSTEM is one)
};

// The security a new object gets: the given parts, the rest from the creator's token. FALSE
// (ERROR_INVALID_OWNER) when the given owner is one the creator may not name: itself, or the
// Administrators group for its members.
bool NewObjectSecurity(const Identity &creator, const DescriptorParts *given, const GenericMapping &mapping,
                       Security *out);
// Whether who may make sid the owner of an object.
bool MayOwn(const Identity &who, const Sid &sid);

// Windows's access check: the owner may always read and change the DACL; a null DACL grants
// everything; otherwise the ACEs are walked in order, a deny ACE that names a wanted right ends
// the check. desired may hold generic bits and MAXIMUM_ALLOWED. TRUE with the rights granted, or
// FALSE (ERROR_ACCESS_DENIED).
bool CheckAccess(const Identity &who, const Security &security, ACCESS_MASK desired,
                 const GenericMapping &mapping, ACCESS_MASK *granted);

} // namespace winapi_internal
