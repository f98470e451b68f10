// Security descriptors built with the NT 4.0 calls, given to named semaphores, and the access
// checks they bring: what the port monitor relies on for its port semaphores. The program runs
// as an administrator (the simulated machine's default, and wine's user).
#include "conformance.h"

#include <vector>

namespace {

// A SID made the way programs make them, freed with the object.
class WellKnownSid {
  public:
    // count says how many of the sub-authorities belong to the SID; with 1 the second is ignored.
    // The authority is taken by value because the call needs its address.
    WellKnownSid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second = 0) {
        ok_ = AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid_) != FALSE;
    }
    // sid_ is freed only if the allocation succeeded. Pointers from get() end with this object.
    ~WellKnownSid() {
        if (ok_)
            FreeSid(sid_);
    }
    PSID get() const { return sid_; }
    bool ok() const { return ok_; }

  private:
    PSID sid_ = nullptr;
    bool ok_ = false;
};

// One sub-authority is enough for this SID, which makes it 12 bytes long.
WellKnownSid Everyone() {
    return WellKnownSid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
}

// An absolute descriptor whose DACL allows the given rights to everyone; no ACE at all for 0.
struct EveryoneDescriptor {
    // The members point at one another: sa at sd, and sd at the bytes of acl. sa can therefore be
    // used only while this object exists and stays where it was built.
    WellKnownSid everyone = Everyone();
    std::vector<BYTE> acl;
    SECURITY_DESCRIPTOR sd;
    SECURITY_ATTRIBUTES sa;
    explicit EveryoneDescriptor(DWORD rights) {
        // SidStart in ACCESS_ALLOWED_ACE is already the first DWORD of the SID, so one DWORD is
        // taken off to avoid counting it twice: 8 + 12 - 4 + 12 = 28 bytes.
        acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone.get()));
        InitializeAcl(reinterpret_cast<PACL>(acl.data()), (DWORD)acl.size(), ACL_REVISION);
        if (rights != 0)
            AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, rights, everyone.get());
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        // TRUE says that a DACL is present. An empty list grants nothing, whereas a null pointer
        // in its place would grant everything.
        SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
        sa.nLength = sizeof(sa);
        sa.lpSecurityDescriptor = &sd;
        sa.bInheritHandle = FALSE;
    }
};

} // namespace

CONFORMANCE_TEST(Descriptors, SidsAclsAndDescriptorsHaveWindowsLayouts) {
    WellKnownSid everyone = Everyone();
    WellKnownSid administrators(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS);
    REQUIRE(everyone.ok() && administrators.ok());
    CHECK(IsValidSid(everyone.get()));
    // A SID takes 8 bytes and 4 more for each sub-authority: 8 + 4 = 12 for Everyone and 8 + 8 =
    // 16 for the administrators.
    CHECK_EQ(GetLengthSid(everyone.get()), 12u);
    CHECK_EQ(GetLengthSid(administrators.get()), 16u);
    CHECK(!EqualSid(everyone.get(), administrators.get()));

    // Room for one ACE of Everyone and no more.
    DWORD size =
        (DWORD)(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone.get()));
    // The ACL is told 28 bytes although the buffer has 32, so the limit that stops the second ACE
    // is the size stored in the ACL.
    std::vector<BYTE> buffer(size + 4);
    PACL acl = reinterpret_cast<PACL>(buffer.data());
    REQUIRE(InitializeAcl(acl, size, ACL_REVISION));
    CHECK(AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, everyone.get()));
    // Cleared so that the code read after the failure cannot be left over from an earlier call.
    // The tests below do the same.
    SetLastError(0);
    CHECK(!AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE, administrators.get()));
    CHECK_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
    // The refused ACE leaves the list as it was.
    CHECK_EQ(acl->AceCount, 1);
    ACCESS_ALLOWED_ACE *ace = nullptr;
    REQUIRE(GetAce(acl, 0, reinterpret_cast<LPVOID *>(&ace)));
    CHECK_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    // The ACE fills everything after the ACL header: 28 - 8 = 20 bytes, made of a 4-byte header, a
    // 4-byte mask and the 12-byte SID.
    CHECK_EQ(ace->Header.AceSize, size - sizeof(ACL));
    CHECK_EQ(ace->Mask, SYNCHRONIZE | SEMAPHORE_MODIFY_STATE);
    // The SID lies inside the ACE from SidStart on, so its address serves as a PSID. It is a copy,
    // which is why the contents are compared and not the pointers.
    CHECK(EqualSid(&ace->SidStart, everyone.get()));

    SECURITY_DESCRIPTOR sd;
    SetLastError(0);
    CHECK(!InitializeSecurityDescriptor(&sd, 2));
    CHECK_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
    REQUIRE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    REQUIRE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
    // Both flags start as the opposite of what is expected, so the call has to set them.
    BOOL present = FALSE, defaulted = TRUE;
    PACL back = nullptr;
    CHECK(GetSecurityDescriptorDacl(&sd, &present, &back, &defaulted));
    // An absolute descriptor stores the pointer and not a copy, so the same address comes back,
    // and the ACL must live as long as the descriptor.
    CHECK(present && !defaulted && back == acl);
}

CONFORMANCE_TEST(Semaphores, TheDaclDecidesWhatAnOpenGets) {
    const WCHAR *name = WSTR("QvxConformanceSecurityPort");
    EveryoneDescriptor port(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE);
    // The creator's handle has full access whatever the DACL says. It also keeps the name alive
    // until the end of the test, as a named semaphore goes away with its last handle.
    HANDLE created = CreateSemaphoreW(&port.sa, 1, 1, name);
    REQUIRE(created != nullptr);

    HANDLE user = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, name);
    CHECK(user != nullptr);
    // Each granted right is used once: waiting needs SYNCHRONIZE and takes the count from 1 to 0,
    // and releasing needs SEMAPHORE_MODIFY_STATE and brings it back to its maximum of 1.
    CHECK_EQ(WaitForSingleObject(user, 0), WAIT_OBJECT_0);
    CHECK(ReleaseSemaphore(user, 1, nullptr));
    CloseHandle(user);

    // Every right is more than the DACL and the owner's own rights give.
    SetLastError(0);
    CHECK(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, name) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(0);
    // Creating a name that exists opens it with every right, so the same DACL refuses this too. A
    // program that shares the semaphore has to open it with the rights it needs.
    CHECK(CreateSemaphoreW(nullptr, 1, 1, name) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The owner may always read and change the DACL.
    HANDLE owner = OpenSemaphoreW(READ_CONTROL | WRITE_DAC, FALSE, name);
    CHECK(owner != nullptr);

    // The owner is the creator's default owner.
    BYTE descriptor[256];
    DWORD needed = 0;
    // Reading the owner needs READ_CONTROL, which the creator's handle has. objectOwner below
    // points into this buffer and is not freed.
    REQUIRE(GetKernelObjectSecurity(created, OWNER_SECURITY_INFORMATION, descriptor, sizeof(descriptor),
                                    &needed));
    PSID objectOwner = nullptr;
    BOOL defaulted = FALSE;
    REQUIRE(GetSecurityDescriptorOwner(descriptor, &objectOwner, &defaulted));
    HANDLE token = nullptr;
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE tokenOwner[128];
    REQUIRE(GetTokenInformation(token, TokenOwner, tokenOwner, sizeof(tokenOwner), &needed));
    CHECK(EqualSid(objectOwner, reinterpret_cast<TOKEN_OWNER *>(tokenOwner)->Owner));
    CloseHandle(token);

    // A null DACL opens it to every right.
    if (owner != nullptr) {
        SECURITY_DESCRIPTOR open;
        InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
        // The WRITE_DAC of this handle permits the change. Access is checked at open, so the new
        // DACL shows in the next open.
        CHECK(SetKernelObjectSecurity(owner, DACL_SECURITY_INFORMATION, &open));
        HANDLE all = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, name);
        CHECK(all != nullptr);
        CloseHandle(all);
        CloseHandle(owner);
    }
    CloseHandle(created);
}

CONFORMANCE_TEST(Semaphores, TheOwnersOwnRightsDoNotIncludeGivingItAway) {
    const WCHAR *name = WSTR("QvxConformanceSecurityOwner");
    EveryoneDescriptor port(SYNCHRONIZE);
    HANDLE created = CreateSemaphoreW(&port.sa, 1, 1, name);
    REQUIRE(created != nullptr);
    // The DACL grants SYNCHRONIZE alone, so this open succeeds only through the rights an owner
    // has by itself.
    HANDLE owner = OpenSemaphoreW(WRITE_DAC, FALSE, name);
    REQUIRE(owner != nullptr);
    // A handle without WRITE_OWNER cannot name a new owner, however valid the descriptor.
    WellKnownSid administrators(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS);
    SECURITY_DESCRIPTOR newOwner;
    InitializeSecurityDescriptor(&newOwner, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor keeps a pointer to the SID, so administrators has to outlive its use below.
    SetSecurityDescriptorOwner(&newOwner, administrators.get(), FALSE);
    SetLastError(0);
    CHECK(!SetKernelObjectSecurity(owner, OWNER_SECURITY_INFORMATION, &newOwner));
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Nor can a handle without READ_CONTROL read the descriptor.
    BYTE descriptor[256];
    DWORD needed = 0;
    SetLastError(0);
    // The owner could have asked for READ_CONTROL, but this handle was opened for WRITE_DAC only,
    // and the handle's rights decide.
    CHECK(
        !GetKernelObjectSecurity(owner, OWNER_SECURITY_INFORMATION, descriptor, sizeof(descriptor), &needed));
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(owner);
    CloseHandle(created);
}

CONFORMANCE_TEST(Tokens, AThreadWithoutImpersonationHasNoToken) {
    HANDLE token = nullptr;
    SetLastError(0);
    // TRUE has the access check made against the process and not the thread. A thread that does
    // not impersonate has no token of its own, so the process token is opened next.
    CHECK(!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    CHECK_EQ(GetLastError(), ERROR_NO_TOKEN);
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    SetLastError(0);
    // The first call has no buffer and fails on purpose: it yields the size in needed, which the
    // second call then uses.
    CHECK(!GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    CHECK_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> groups(needed);
    REQUIRE(GetTokenInformation(token, TokenGroups, groups.data(), needed, &needed));
    WellKnownSid administrators(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS);
    bool member = false;
    // The list and the SIDs it points to all lie in groups, which must stay unchanged during the
    // loop.
    const TOKEN_GROUPS *list = reinterpret_cast<const TOKEN_GROUPS *>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; i++)
        member |= EqualSid(list->Groups[i].Sid, administrators.get()) != FALSE;
    // This holds because the tests run as an administrator. Only the SIDs are compared, not the
    // attributes of the groups.
    CHECK(member);
    CloseHandle(token);
}
