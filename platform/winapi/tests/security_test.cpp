// Who may do what on the simulated machine: accounts and tokens, named semaphores with their
// security descriptors, the administrators' areas of the registry and of drive C:.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <winsplp.h>
#include <winapi_sim.h>
#include <winapi_sim_devices.h>
#include <winapi_sim_security.h>

namespace {

using winapi_sim::Account;
using winapi_sim::ActAs;

// SIDs made the way programs make them, freed with the object.
struct Sids {
    PSID everyone = nullptr, system = nullptr, administrators = nullptr;
    // The number after the authority says how many of the following sub-authorities count; the
    // remaining zeros only fill the parameter list. Administrators needs two, the built-in domain
    // and then the alias within it.
    Sids() {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
        EXPECT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
        EXPECT_TRUE(
            AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
        EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                             0, 0, 0, 0, 0, &administrators));
    }
    ~Sids() {
        FreeSid(everyone);
        FreeSid(system);
        FreeSid(administrators);
    }
};

// A descriptor whose DACL holds (rights, SID) pairs in order.
struct Descriptor {
    // sa points to sd and sd points to the bytes of acl. A copy would still point into the first
    // object, so pass a Descriptor by its members and keep it alive during the calls that use it.
    SECURITY_DESCRIPTOR sd;
    std::vector<BYTE> acl;
    SECURITY_ATTRIBUTES sa;
    // The ACL is sized exactly. Each entry takes the fixed part of the ACE without its SidStart
    // placeholder, plus the real SID: 12 - 4 + 12 = 20 bytes for Everyone, which makes 28 with the
    // 8-byte ACL header. An empty list leaves the header alone, a DACL that grants nothing.
    explicit Descriptor(const std::vector<std::pair<DWORD, PSID>> &aces) {
        DWORD size = sizeof(ACL);
        for (const auto &a : aces)
            size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(a.second);
        acl.resize(size);
        EXPECT_TRUE(InitializeAcl((PACL)acl.data(), size, ACL_REVISION));
        for (const auto &a : aces)
            EXPECT_TRUE(AddAccessAllowedAce((PACL)acl.data(), ACL_REVISION, a.first, a.second));
        EXPECT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
        // The descriptor keeps this pointer, so acl must have its final size by now; a later
        // resize could move the bytes away from under it.
        EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, (PACL)acl.data(), FALSE));
        sa = {sizeof(sa), &sd, FALSE};
    }
};

class Security : public ::testing::Test {
  protected:
    winapi_sim::ScopedRoot root_;
};

TEST_F(Security, AclsAreBuiltInWindowsLayoutAndRefuseWhatDoesNotFit) {
    Sids sids;
    // A SID takes 8 bytes and 4 more for each sub-authority: one gives 12, two give 16.
    EXPECT_EQ(GetLengthSid(sids.everyone), 12u);
    EXPECT_EQ(GetLengthSid(sids.administrators), 16u);
    EXPECT_FALSE(EqualSid(sids.everyone, sids.system));
    BYTE buffer[64];
    PACL acl = (PACL)buffer;
    // Room for the header and exactly one entry: 8 for the ACE header and mask, 12 for the SID.
    ASSERT_TRUE(InitializeAcl(acl, sizeof(ACL) + 8 + 12, ACL_REVISION));
    EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE, sids.everyone));
    // The second entry needs 20 more bytes. It must be refused whole, with the count still at 1.
    EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE, sids.system));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALLOTTED_SPACE_EXCEEDED);
    EXPECT_EQ(acl->AceCount, 1);
    ACCESS_ALLOWED_ACE *ace = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, (LPVOID *)&ace));
    EXPECT_EQ(ace->Mask, (DWORD)SYNCHRONIZE);
    EXPECT_TRUE(EqualSid(&ace->SidStart, sids.everyone));
    // The revision asked for must be SECURITY_DESCRIPTOR_REVISION, which is 1.
    EXPECT_FALSE(InitializeSecurityDescriptor(buffer, 2));
}

TEST_F(Security, TokensTellAdministratorsFromUsers) {
    // Asks for the groups twice, as programs do: the first call has no buffer and must fail with
    // the size needed, the second fills a buffer of that size. The group SIDs are then compared
    // with Administrators by value, since the pointers differ.
    auto isAdministrator = [](HANDLE token) {
        DWORD needed = 0;
        EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
        Sids sids;
        TOKEN_GROUPS *groups = (TOKEN_GROUPS *)buffer.data();
        bool found = false;
        for (DWORD i = 0; i < groups->GroupCount; i++)
            found |= EqualSid(groups->Groups[i].Sid, sids.administrators) != FALSE;
        return found;
    };
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_TRUE(isAdministrator(token)) << "programs run as the administrator unless told otherwise";
    CloseHandle(token);
    // A thread has a token of its own only while it impersonates, so at this point there is none
    // to open.
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_TOKEN);

    // This changes the account of the process, which OpenProcessToken then shows. ActAs below
    // gives the thread a token instead.
    winapi_sim::SetProcessAccount(Account::User);
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_FALSE(isAdministrator(token));
    BYTE user[64];
    DWORD needed;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof(user), &needed));
    // 28 bytes mean five sub-authorities: 8 + 5 * 4.
    EXPECT_EQ(GetLengthSid(((TOKEN_USER *)user)->User.Sid), 28u);
    CloseHandle(token);
    {
        ActAs system(Account::System);
        ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
        EXPECT_TRUE(isAdministrator(token)) << "SYSTEM is a member of Administrators";
        CloseHandle(token);
    }
    // The end of the ActAs block puts the thread back on the process account, which is still User.
    EXPECT_EQ(winapi_sim::ThreadAccount(), Account::User);
}

TEST_F(Security, TheSpoolerSwitchesBetweenTheClientAndItself) {
    winapi_sim::SetProcessAccount(Account::System);
    // The process account stays System; from here the thread answers as the client.
    winapi_sim::SetPrinterClient(Account::User);
    EXPECT_EQ(winapi_sim::ThreadAccount(), Account::User);
    // The returned handle is the client's token. It is the only way back to the client's context,
    // so it has to be kept for ImpersonatePrinterClient.
    HANDLE client = RevertToPrinterSelf();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(winapi_sim::ThreadAccount(), Account::System);
    EXPECT_FALSE(winapi_sim::ImpersonatingClient());
    EXPECT_TRUE(ImpersonatePrinterClient(client));
    EXPECT_EQ(winapi_sim::ThreadAccount(), Account::User);
    EXPECT_FALSE(ImpersonatePrinterClient(client)) << "the token was used up";
    // Every thread of the spooler starts in the client's context.
    Account other = Account::System;
    // The variable starts as System, so the check fails if the new thread does not see the client.
    // The join makes the result ready to read.
    std::thread([&] { other = winapi_sim::ThreadAccount(); }).join();
    EXPECT_EQ(other, Account::User);
}

TEST_F(Security, SemaphoreRightsFollowTheDacl) {
    Sids sids;
    // Users get just enough to wait and release. The generic right in the last entry is turned
    // into semaphore rights when the object is made.
    Descriptor port({{SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, sids.everyone},
                     {SEMAPHORE_ALL_ACCESS, sids.system},
                     {GENERIC_ALL, sids.administrators}});
    winapi_sim::SetProcessAccount(Account::System);
    // This handle keeps the named semaphore alive while the other handles below come and go.
    HANDLE created = CreateSemaphoreW(&port.sa, 1, 1, WSTR("PortSem"));
    ASSERT_NE(created, nullptr);
    // The owner comes first, then the entries in the order given. 0x100002 is SYNCHRONIZE
    // (0x100000) with SEMAPHORE_MODIFY_STATE (0x2), and GENERIC_ALL shows as 0x1f0003, the same as
    // SEMAPHORE_ALL_ACCESS.
    EXPECT_EQ(winapi_sim::SemaphoreSecurity(u"PortSem"),
              "O:SYD:(A;;0x100002;;;WD)(A;;0x1f0003;;;SY)(A;;0x1f0003;;;BA)");

    // Stays in force to the end of the test, except in the inner block that acts as the
    // administrator.
    ActAs user(Account::User);
    HANDLE h = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, WSTR("PortSem"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // The wait took the count from 1 to 0, so this release fits under the maximum of 1.
    EXPECT_TRUE(ReleaseSemaphore(h, 1, nullptr));
    // Neither the DACL nor the owner can be changed by the user, through a new handle or this one.
    for (DWORD wanted :
         {(DWORD)WRITE_DAC, (DWORD)WRITE_OWNER, (DWORD)READ_CONTROL, (DWORD)SEMAPHORE_ALL_ACCESS}) {
        // Cleared on each round so that the error of the round before cannot satisfy the check. An
        // open is all or nothing: one right outside the user's entry refuses the whole request.
        SetLastError(0);
        EXPECT_EQ(OpenSemaphoreW(wanted, FALSE, WSTR("PortSem")), nullptr) << std::hex << wanted;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    }
    Descriptor open({{GENERIC_ALL, sids.everyone}});
    // The handle was opened without WRITE_DAC, and the rights of the handle decide here.
    EXPECT_FALSE(SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, &open.sd));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 1, WSTR("PortSem")), nullptr) << "creating opens with every right";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // A handle with fewer rights can do less.
    HANDLE waitOnly = OpenSemaphoreW(SYNCHRONIZE, FALSE, WSTR("PortSem"));
    ASSERT_NE(waitOnly, nullptr);
    // Releasing needs SEMAPHORE_MODIFY_STATE. The user could have asked for it, but this handle
    // did not.
    EXPECT_FALSE(ReleaseSemaphore(waitOnly, 1, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(waitOnly);
    CloseHandle(h);
    {
        ActAs administrator(Account::Administrator);
        // Granted through the administrators' entry. WRITE_DAC is needed to set the new DACL and
        // READ_CONTROL to read the owner back.
        HANDLE admin = OpenSemaphoreW(WRITE_DAC | READ_CONTROL, FALSE, WSTR("PortSem"));
        ASSERT_NE(admin, nullptr);
        EXPECT_TRUE(SetKernelObjectSecurity(admin, DACL_SECURITY_INFORMATION, &open.sd));
        BYTE back[128];
        DWORD needed = 0;
        // Replacing the DACL must leave the owner alone. The owner pointer received below points
        // into this buffer, so it is good only as long as the buffer is.
        ASSERT_TRUE(GetKernelObjectSecurity(admin, OWNER_SECURITY_INFORMATION, back, sizeof(back), &needed));
        PSID owner;
        BOOL defaulted;
        ASSERT_TRUE(GetSecurityDescriptorOwner(back, &owner, &defaulted));
        EXPECT_TRUE(EqualSid(owner, sids.system));
        CloseHandle(admin);
    }
    // The new DACL replaces the three old entries; it is not added to them.
    EXPECT_EQ(winapi_sim::SemaphoreSecurity(u"PortSem"), "O:SYD:(A;;0x1f0003;;;WD)");
    CloseHandle(created);
}

TEST_F(Security, SemaphoresWithoutDescriptorGetTheCreatorsDefaults) {
    HANDLE nullDacl;
    {
        SECURITY_DESCRIPTOR sd;
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        // Present but null means no restriction at all. That is the opposite of a present and
        // empty DACL, which grants nothing.
        SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
        SECURITY_ATTRIBUTES sa = {sizeof(sa), &sd, FALSE};
        nullDacl = CreateSemaphoreW(&sa, 1, 1, WSTR("Open"));
    }
    winapi_sim::SetProcessAccount(Account::User);
    HANDLE mine = CreateSemaphoreW(nullptr, 1, 1, WSTR("Mine"));
    ASSERT_NE(mine, nullptr);
    // Without a descriptor the creator becomes the owner, and the default DACL names the creator
    // and SYSTEM with full rights. Administrators are not in it.
    EXPECT_EQ(winapi_sim::SemaphoreSecurity(u"Mine"),
              "O:" + winapi_sim::AccountSid(Account::User) + "D:(A;;0x1f0003;;;" +
                  winapi_sim::AccountSid(Account::User) + ")(A;;0x1f0003;;;SY)");
    HANDLE h = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, WSTR("Open"));
    EXPECT_NE(h, nullptr) << "a null DACL lets everyone in";
    CloseHandle(h);
    ActAs administrator(Account::Administrator);
    // Being an administrator does not help here: the DACL has no entry for the group, and the
    // owner is someone else.
    EXPECT_EQ(OpenSemaphoreW(SYNCHRONIZE, FALSE, WSTR("Mine")), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(mine);
    CloseHandle(nullDacl);
}

TEST_F(Security, AnEmptyDaclLetsNobodyInButTheOwnerToChangeIt) {
    // The semaphore is made by the default administrator account, which therefore owns it.
    // Ownership alone gives READ_CONTROL and WRITE_DAC whatever the DACL says, but not the right
    // to wait.
    Descriptor nobody({});
    HANDLE created = CreateSemaphoreW(&nobody.sa, 1, 1, WSTR("Nobody"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(OpenSemaphoreW(SYNCHRONIZE, FALSE, WSTR("Nobody")), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    HANDLE owner = OpenSemaphoreW(READ_CONTROL | WRITE_DAC, FALSE, WSTR("Nobody"));
    EXPECT_NE(owner, nullptr);
    CloseHandle(owner);
    CloseHandle(created);
}

TEST_F(Security, TheMachinesHivesAreChangedByAdministratorsOnly) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The key and value are made as administrator first. The user's attempts below then fail for
    // want of rights, not because the key is missing.
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(key, WSTR("Set"), 0, REG_DWORD, (const BYTE *)&one, 4), ERROR_SUCCESS);
    RegCloseKey(key);

    ActAs user(Account::User);
    // Asking for more than reading fails at the open, so a program that always asks for
    // KEY_ALL_ACCESS cannot even read as a user.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta"), 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta"), 0, KEY_SET_VALUE, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta\\New"), 0, nullptr, 0, KEY_READ,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // The predefined root needs no open, so the write itself has to be checked against the
    // account.
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, WSTR("Top"), 0, REG_DWORD, (const BYTE *)&one, 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta")), ERROR_ACCESS_DENIED);
    // Reading is for everyone; MAXIMUM_ALLOWED gives a user reading rights only.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta"), 0, MAXIMUM_ALLOWED, &key),
              ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Set"), nullptr, nullptr, (LPBYTE)&value, &size), ERROR_SUCCESS);
    // The same handle that has just read the value may not set it, because it was given reading
    // rights only.
    EXPECT_EQ(RegSetValueExW(key, WSTR("Set"), 0, REG_DWORD, (const BYTE *)&one, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta"), 0, GENERIC_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Set"), nullptr, nullptr, (LPBYTE)&value, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // The user's own hive is the user's.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WSTR("Software\\Vorta"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, WSTR("Mine"), 0, REG_DWORD, (const BYTE *)&one, 4), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Security, TheWindowsFolderIsChangedByAdministratorsOnlyAndNewFilesHaveOwners) {
    winapi_sim::PutFile(u"C:\\WINNT\\system32\\VKWPLX00.DLL", "MZ");
    // Returns 0 on success and the last error otherwise. OPEN_ALWAYS makes a missing file and
    // opens one that is there, so the default tests creation or writing according to the path.
    // Both returns must be DWORD for the lambda to have one return type.
    auto create = [](const char16_t *path, DWORD disposition = OPEN_ALWAYS, DWORD access = GENERIC_WRITE) {
        HANDLE h =
            CreateFileW((LPCWSTR)path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(h);
        return (DWORD)0;
    };
    {
        ActAs user(Account::User);
        EXPECT_EQ(create(u"C:\\WINNT\\system32\\NEW.DLL"), (DWORD)ERROR_ACCESS_DENIED);
        // Rights are judged by where the path ends up: with the ".." worked out and case ignored,
        // this is C:\WINNT\x.ini, still in the Windows folder.
        EXPECT_EQ(create(u"c:\\winnt\\SYSTEM32\\..\\x.ini", CREATE_ALWAYS), (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(create(u"C:\\WINNT\\system32\\VKWPLX00.DLL", OPEN_EXISTING), (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(create(u"C:\\WINNT\\system32\\VKWPLX00.DLL", OPEN_EXISTING, GENERIC_READ), 0u);
        EXPECT_FALSE(DeleteFileW(WSTR("C:\\WINNT\\system32\\VKWPLX00.DLL")));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
        // The profile functions write to win.ini in the Windows folder, so the same rule applies
        // to them.
        EXPECT_FALSE(WriteProfileStringW(WSTR("ports"), WSTR("COM9:"), WSTR("9600,n,8,1")));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_EQ(create(u"C:\\mine.prn"), 0u) << "the rest of the drive is open to everyone";
    }
    // The file was made as mine.prn; the lookup ignores case.
    EXPECT_EQ(winapi_sim::FileOwner(u"C:\\MINE.PRN"), winapi_sim::AccountSid(Account::User));
    // A file made by an administrator belongs to the group, not to the single account.
    EXPECT_EQ(winapi_sim::FileOwner(u"C:\\WINNT\\system32\\VKWPLX00.DLL"), "BA");
    EXPECT_EQ(create(u"C:\\WINNT\\system32\\NEW.DLL"), 0u);
    EXPECT_EQ(winapi_sim::FileOwner(u"C:\\WINNT\\system32\\NEW.DLL"), "BA");
    EXPECT_TRUE(WriteProfileStringW(WSTR("ports"), WSTR("COM9:"), WSTR("9600,n,8,1")));
    {
        // Deleting a key is a change of win.ini too.
        ActAs user(Account::User);
        EXPECT_FALSE(WriteProfileStringW(WSTR("ports"), WSTR("COM9:"), nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
        WCHAR value[16];
        // Ten is the length of "9600,n,8,1", so the refused deletion left the value alone and a
        // user can still read it.
        EXPECT_EQ(GetProfileStringW(WSTR("ports"), WSTR("COM9:"), WSTR(""), value, 16), 10u);
    }
    {
        ActAs system(Account::System);
        EXPECT_EQ(create(u"C:\\WINNT\\spool.log"), 0u);
    }
    EXPECT_EQ(winapi_sim::FileOwner(u"C:\\WINNT\\spool.log"), "SY");
    // The same call that was refused to the user succeeds for the administrator.
    EXPECT_TRUE(DeleteFileW(WSTR("C:\\WINNT\\system32\\NEW.DLL")));
}

} // namespace

namespace {

TEST(ServiceManager, OnlyAdministratorsAndSystemGetAllAccess) {
    winapi_sim::ScopedRoot root;
    for (Account account : {Account::Administrator, Account::System, Account::User}) {
        // Ends with each round, so the accounts do not stack up.
        ActAs as(account);
        SetLastError(0);
        SC_HANDLE all = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        // Full access is refused to the plain user alone; the other two must get a handle.
        EXPECT_EQ(all != nullptr, account != Account::User);
        if (all == nullptr)
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
        else
            EXPECT_TRUE(CloseServiceHandle(all));
        // Everyone may connect and list the services.
        SC_HANDLE connect = OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW,
                                           SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
        ASSERT_NE(connect, nullptr);
        EXPECT_TRUE(CloseServiceHandle(connect));
        // The first close ended the handle, so closing it again must report failure.
        EXPECT_FALSE(CloseServiceHandle(connect));
    }
    // Back on the default administrator account, so these two fail because of the machine or
    // database named, not for want of rights.
    EXPECT_EQ(OpenSCManagerW(WSTR("\\\\OTHER"), nullptr, SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(OpenSCManagerW(nullptr, WSTR("ServicesFailed"), SC_MANAGER_CONNECT), nullptr);
}

} // namespace
