// Security identifiers, access-control lists, security descriptors and access tokens: the calls
// Windows NT 3.51 and 4.0 offer for building a descriptor, giving it to a kernel object, and
// asking who the caller is. Layouts are Windows's own, so sizes computed from sizeof and
// GetLengthSid are right.
#pragma once

#include <winapi/types.h>
#include <winapi/handles.h>

// Builds and reads the data that decides who may use a kernel object. A caller makes SIDs, sizes
// and initialises an ACL, adds an entry for each SID, puts the ACL into an initialised descriptor,
// and passes that descriptor in when creating the object or to SetKernelObjectSecurity. In the
// other direction, a token opened from a process or thread yields the caller's user, groups and
// default owner as SIDs to compare with EqualSid. Several structures end in a one-element array or
// a first DWORD that stands for variable-length data, so sizeof alone doesn't give their full
// size.
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK *PACCESS_MASK;
typedef WORD SECURITY_DESCRIPTOR_CONTROL;
typedef DWORD SECURITY_INFORMATION;
typedef PVOID PSID;

#define WRITE_DAC 0x00040000
#define WRITE_OWNER 0x00080000
#define MAXIMUM_ALLOWED 0x02000000
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
// The four rights of STANDARD_RIGHTS_REQUIRED plus SYNCHRONIZE: 0x000F0000 | 0x00100000.
#define STANDARD_RIGHTS_ALL 0x001F0000

typedef struct _SID_IDENTIFIER_AUTHORITY {
    // Most significant byte first, whatever the machine's byte order, which is why the authority
    // macros below put their number in the last byte.
    BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

typedef struct _SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    // Really SubAuthorityCount elements long. The full size is 8 + 4 * count bytes, so a SID with
    // two sub-authorities takes 16 while sizeof(SID) is 12; copy and allocate by GetLengthSid.
    DWORD SubAuthority[1];
} SID, *PISID;

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
// The authority macros are brace initialisers, so they can only initialise a
// SID_IDENTIFIER_AUTHORITY variable, whose address is then passed to AllocateAndInitializeSid.
#define SECURITY_NULL_SID_AUTHORITY                                                                          \
    {                                                                                                        \
        { 0, 0, 0, 0, 0, 0 }                                                                                 \
    }
#define SECURITY_WORLD_SID_AUTHORITY                                                                         \
    {                                                                                                        \
        { 0, 0, 0, 0, 0, 1 }                                                                                 \
    }
#define SECURITY_NT_AUTHORITY                                                                                \
    {                                                                                                        \
        { 0, 0, 0, 0, 0, 5 }                                                                                 \
    }
#define SECURITY_WORLD_RID 0x00000000
#define SECURITY_INTERACTIVE_RID 0x00000004
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000B
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020
// Relative to SECURITY_BUILTIN_DOMAIN_RID: the administrators group takes two sub-authorities,
// 0x20 then 0x220, under SECURITY_NT_AUTHORITY, which is S-1-5-32-544.
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220
#define DOMAIN_ALIAS_RID_USERS 0x00000221

// Only the header; the entries follow it in the same buffer. AclSize is the size of the whole
// buffer, fixed by InitializeAcl, so room for every entry must be counted beforehand.
typedef struct _ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
} ACL, *PACL;

#define ACL_REVISION 2

typedef struct _ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
} ACE_HEADER, *PACE_HEADER;

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1

// SidStart is the first DWORD of the SID, so it must not be counted twice when sizing. An ACL with
// one entry for a 16-byte SID needs 8 + (12 - 4) + 16 = 32 bytes.
typedef struct _ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart; // the SID begins here
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;

// Same layout as the allowed entry; Header.AceType tells them apart. Entries are checked in order,
// so a denial has to come before the grants it should override.
typedef struct _ACCESS_DENIED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
} ACCESS_DENIED_ACE, *PACCESS_DENIED_ACE;

// The absolute form that InitializeSecurityDescriptor sets up; a descriptor handed back by the
// system (GetKernelObjectSecurity) is in the self-relative form (SE_SELF_RELATIVE, offsets in
// place of the pointers).
typedef struct _SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    // These are pointers to the caller's data, so the SIDs and ACLs must live as long as the
    // descriptor is in use.
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;

#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))
#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
// Tells a missing DACL from one that is there. No DACL, or a null one, grants everyone access,
// whereas a DACL with no entries grants it to nobody.
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SELF_RELATIVE 0x8000

#define OWNER_SECURITY_INFORMATION 0x00000001
#define GROUP_SECURITY_INFORMATION 0x00000002
#define DACL_SECURITY_INFORMATION 0x00000004
#define SACL_SECURITY_INFORMATION 0x00000008

// Access tokens.
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008

// The value chosen fixes which structure GetTokenInformation writes: TOKEN_USER, TOKEN_GROUPS or
// TOKEN_OWNER.
typedef enum _TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups = 2,
    TokenOwner = 4,
} TOKEN_INFORMATION_CLASS;

typedef struct _SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
} SID_AND_ATTRIBUTES, *PSID_AND_ATTRIBUTES;

typedef struct _TOKEN_USER {
    SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;

// Groups really has GroupCount elements. Their Sid pointers lead into the same returned buffer, so
// keep it until the last SID has been used.
typedef struct _TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
} TOKEN_GROUPS, *PTOKEN_GROUPS;

typedef struct _TOKEN_OWNER {
    PSID Owner;
} TOKEN_OWNER, *PTOKEN_OWNER;

#define SE_GROUP_MANDATORY 0x00000001
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002
#define SE_GROUP_ENABLED 0x00000004

#define ERROR_UNKNOWN_REVISION 1305
#define ERROR_INVALID_OWNER 1307
#define ERROR_NO_TOKEN 1008
#define ERROR_INVALID_ACL 1336
#define ERROR_INVALID_SID 1337
#define ERROR_INVALID_SECURITY_DESCR 1338
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344

extern "C" {
// Takes at most eight sub-authorities, though a SID can hold SID_MAX_SUB_AUTHORITIES; arguments
// beyond nSubAuthorityCount are ignored. Release the result with FreeSid.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID *pSid);
// Returns null on success, unlike the BOOL calls around it.
PVOID WINAPI FreeSid(PSID pSid);
DWORD WINAPI GetLengthSid(PSID pSid);
BOOL WINAPI IsValidSid(PSID pSid);
BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
// Hands back a pointer into the ACL itself, not a copy; read the ACE_HEADER first to learn the
// entry's type.
BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID *pAce);

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                      BOOL bDaclDefaulted);
BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                      PACL *pDacl, LPBOOL lpbDaclDefaulted);
BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner,
                                       BOOL bOwnerDefaulted);
BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pOwner,
                                       LPBOOL lpbOwnerDefaulted);

// The security of a kernel object by handle (named semaphores): reading needs READ_CONTROL,
// changing the DACL WRITE_DAC and the owner WRITE_OWNER on the handle.
BOOL WINAPI GetKernelObjectSecurity(HANDLE Handle, SECURITY_INFORMATION RequestedInformation,
                                    PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                    LPDWORD lpnLengthNeeded);
BOOL WINAPI SetKernelObjectSecurity(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                    PSECURITY_DESCRIPTOR SecurityDescriptor);

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// Fails with ERROR_NO_TOKEN while the thread is not impersonating anyone.
BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);
// The size varies with the SIDs, so callers usually ask first with length 0, which fails but
// stores the needed size in ReturnLength, then allocate and call again.
BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);
}
