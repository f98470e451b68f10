// The machine's three accounts, the account of this process, the thread's impersonation, and
// the token calls that let a program ask who it runs as.
#include "accounts.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "machine_settings.h"

using winapi_sim::Account;

namespace winapi_internal {

namespace {

// The machine's own domain: the accounts' SIDs are S-1-5-21-<these>-<rid>.
constexpr DWORD kMachineDomain[3] = {1715567821, 2025429265, 1801674531};
constexpr DWORD kAdministratorRid = 500;
constexpr DWORD kUserRid = 1001;

// The first list is the six-byte identifier authority, here 5, and the second holds the
// subauthorities with the account's own number last. For rid 500 that is
// S-1-5-21-1715567821-2025429265-1801674531-500.
Sid MachineAccountSid(DWORD rid) {
    return {{0, 0, 0, 0, 0, 5}, {21, kMachineDomain[0], kMachineDomain[1], kMachineDomain[2], rid}};
}

// Builds the whole identity by value; IdentityOf calls it once per account and keeps the result.
// In the administrator and user cases id.user must be set first, because the default DACL copies
// it.
Identity MakeIdentity(Account account) {
    Identity id;
    switch (account) {
    case Account::System:
        id.user = SystemSid();
        id.groups = {AdministratorsSid(), EveryoneSid(), AuthenticatedUsersSid()};
        id.defaultOwner = SystemSid();
        // Administrators get read and execute access plus READ_CONTROL to what the system account
        // creates by default, while only the system itself gets GENERIC_ALL.
        id.defaultDacl = {
            {ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, SystemSid()},
            {ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_READ | GENERIC_EXECUTE | READ_CONTROL, AdministratorsSid()}};
        break;
    case Account::Administrator:
        id.user = MachineAccountSid(kAdministratorRid);
        id.groups = {AdministratorsSid(), UsersSid(), EveryoneSid(), InteractiveSid(),
                     AuthenticatedUsersSid()};
        // The owner is the Administrators group, not the user, although the DACL below grants
        // access to the user's own SID. TokenOwner and TokenUser therefore report different SIDs
        // for this account.
        id.defaultOwner = AdministratorsSid();
        id.defaultDacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, id.user},
                          {ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, SystemSid()}};
        break;
    case Account::User:
        id.user = MachineAccountSid(kUserRid);
        id.groups = {UsersSid(), EveryoneSid(), InteractiveSid(), AuthenticatedUsersSid()};
        id.defaultOwner = id.user;
        id.defaultDacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, id.user},
                          {ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, SystemSid()}};
        break;
    }
    return id;
}

// These strings are also the stored form of the process_account setting: SetMachineAccount writes
// them and MachineDefaultAccount compares against them. A renamed string would make a value stored
// earlier unknown, and the account would fall back to administrator.
const char *AccountName(Account account) {
    switch (account) {
    case Account::System:
        return "system";
    case Account::User:
        return "user";
    default:
        return "administrator";
    }
}

// Guards processAccount and printerClient. It is not recursive, so no function may call
// ProcessAccount or CurrentThread while holding it.
std::mutex accountLock;
// Empty until SetProcessAccount pins an account; while it is empty, ProcessAccount consults the
// machine's stored setting on each call.
std::optional<Account> processAccount;
std::optional<Account> printerClient;
// Bumped whenever the printing client changes: each thread then starts afresh impersonating it.
std::atomic<uint64_t> clientGeneration{1};

// The generation starts at 0 and the global counter at 1, so a thread's first look finds a
// mismatch and picks up the current printer client.
struct ThreadState {
    uint64_t generation = 0;
    std::optional<Account> impersonation;
};
thread_local ThreadState threadState;

// Brings the calling thread's state up to date before handing it out. If the thread last saw
// generation 1 and SetPrinterClient has since raised it to 2, the thread's own impersonation is
// dropped and replaced by the printer client, or by none if there is no client. With an unchanged
// generation no lock is taken.
ThreadState &CurrentThread() {
    uint64_t now = clientGeneration.load();
    if (threadState.generation != now) {
        std::lock_guard<std::mutex> guard(accountLock);
        threadState.generation = now;
        threadState.impersonation = printerClient;
    }
    return threadState;
}

// The stored text must match a name exactly, case included. A missing or unknown value gives
// administrator.
Account MachineDefaultAccount() {
    std::optional<std::string> stored = ReadMachineSetting("process_account");
    if (stored) {
        for (Account a : {Account::System, Account::Administrator, Account::User}) {
            if (*stored == AccountName(a))
                return a;
        }
    }
    return Account::Administrator;
}

// These pseudo-handles are fixed values, not entries made by AddHandle. The token calls below
// recognise them by comparison and accept no other process or thread handle.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Each call creates a separate token that holds the account as it is now, so a later change of
// process account or impersonation does not alter tokens already open.
HANDLE NewToken(std::optional<Account> account) {
    auto token = std::make_shared<TokenObject>();
    token->account = account;
    return AddHandle(token);
}

// Lays out one piece of token information: a fixed part followed by SIDs.
class TokenInfoWriter {
  public:
    // Counting starts behind the fixed part, so the first SID added lands directly after it.
    explicit TokenInfoWriter(DWORD fixed) : bytes_(fixed) {}
    // Only reserves room and returns the SID's offset; the bytes come later from WriteSids. With a
    // fixed part of 16 bytes and two SIDs of 28 bytes each, the offsets are 16 and 44 and Size()
    // is 72.
    DWORD AddSid(const Sid &sid) {
        DWORD at = bytes_;
        sids_.push_back({at, sid});
        bytes_ += SidBytes(sid);
        return at;
    }
    DWORD Size() const { return bytes_; }
    // Needs a buffer of at least Size() bytes and leaves the fixed part alone, so the caller fills
    // that in itself.
    void WriteSids(BYTE *out) const {
        for (const auto &s : sids_)
            WriteSid(s.second, out + s.first);
    }

  private:
    DWORD bytes_;
    std::vector<std::pair<DWORD, Sid>> sids_;
};

} // namespace

// The first call builds all three identities, and the language makes that initialisation
// thread-safe. The returned references stay valid afterwards, so callers may keep them without
// copying.
const Identity &IdentityOf(Account account) {
    static const Identity system = MakeIdentity(Account::System);
    static const Identity administrator = MakeIdentity(Account::Administrator);
    static const Identity user = MakeIdentity(Account::User);
    switch (account) {
    case Account::System:
        return system;
    case Account::User:
        return user;
    default:
        return administrator;
    }
}

std::optional<Account> ThreadImpersonation() {
    return CurrentThread().impersonation;
}

// Going through CurrentThread first matters: a value written into a stale state would be
// overwritten at the next read. The setting lasts until the printer client changes again.
void SetThreadImpersonation(std::optional<Account> account) {
    CurrentThread().impersonation = account;
}

Account CallerAccount() {
    std::optional<Account> impersonated = ThreadImpersonation();
    return impersonated ? *impersonated : winapi_sim::ProcessAccount();
}

const Identity &CallerIdentity() {
    return IdentityOf(CallerAccount());
}

} // namespace winapi_internal

using namespace winapi_internal;

namespace winapi_sim {

void SetProcessAccount(Account account) {
    std::lock_guard<std::mutex> guard(accountLock);
    processAccount = account;
}

// A pinned account wins. The lock is released before the stored setting is read, so the lookup
// does not hold up other threads.
Account ProcessAccount() {
    {
        std::lock_guard<std::mutex> guard(accountLock);
        if (processAccount)
            return *processAccount;
    }
    return MachineDefaultAccount();
}

// The first line pins the account this process has now, so that only processes without a pinned
// account follow the new setting. With nothing pinned or stored, passing User pins administrator
// here and stores "user"; in the opposite order this process would switch too.
void SetMachineAccount(Account account) {
    SetProcessAccount(ProcessAccount());
    WriteMachineSetting("process_account", AccountName(account));
}

// The client is stored before the generation rises. In the opposite order a thread could note the
// new generation while still copying the old client, and would then keep it.
void SetPrinterClient(Account client) {
    {
        std::lock_guard<std::mutex> guard(accountLock);
        printerClient = client;
    }
    clientGeneration++;
}

void ClearPrinterClient() {
    {
        std::lock_guard<std::mutex> guard(accountLock);
        printerClient.reset();
    }
    clientGeneration++;
}

// Forgets the pinned account and the printer client but leaves the stored machine setting, which
// decides the process account again from here on.
void ResetAccounts() {
    {
        std::lock_guard<std::mutex> guard(accountLock);
        processAccount.reset();
        printerClient.reset();
    }
    clientGeneration++;
}

bool ImpersonatingClient() {
    return ThreadImpersonation().has_value();
}

Account ThreadAccount() {
    return CallerAccount();
}

// The previous impersonation is kept as a number, with -1 for none, so the account values
// themselves must not be negative.
ActAs::ActAs(Account account) {
    std::optional<Account> now = ThreadImpersonation();
    saved_ = now ? static_cast<int>(*now) : -1;
    SetThreadImpersonation(account);
}

// Restores the state of the thread it runs on, so the object must end on the thread that created
// it, and nested ones in reverse order.
ActAs::~ActAs() {
    SetThreadImpersonation(saved_ < 0 ? std::nullopt : std::optional<Account>(static_cast<Account>(saved_)));
}

std::string AccountSid(Account account) {
    return SidText(IdentityOf(account).user);
}

} // namespace winapi_sim

extern "C" HANDLE WINAPI GetCurrentProcess() {
    return kCurrentProcess;
}

extern "C" HANDLE WINAPI GetCurrentThread() {
    return kCurrentThread;
}

// Reports the process's account even while the thread impersonates another. The requested access
// is ignored, and a wrong handle is reported ahead of a null token pointer.
extern "C" BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
    if (process != kCurrentProcess || token == nullptr) {
        SetLastError(process != kCurrentProcess ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = NewToken(winapi_sim::ProcessAccount());
    return TRUE;
}

extern "C" BOOL WINAPI OpenThreadToken(HANDLE threadHandle, DWORD, BOOL, PHANDLE token) {
    if (threadHandle != kCurrentThread || token == nullptr) {
        SetLastError(threadHandle != kCurrentThread ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<Account> impersonated = ThreadImpersonation();
    // A thread that impersonates nobody has no token of its own; callers commonly take
    // ERROR_NO_TOKEN as the cue to open the process token instead.
    if (!impersonated) {
        SetLastError(ERROR_NO_TOKEN);
        return FALSE;
    }
    *token = NewToken(impersonated);
    return TRUE;
}

// Assembles the complete answer in a temporary buffer, which yields the size to report, and copies
// it out only if it fits. Callers can thus ask for the size first and call again with enough room.
extern "C" BOOL WINAPI GetTokenInformation(HANDLE tokenHandle, TOKEN_INFORMATION_CLASS what, LPVOID out,
                                           DWORD size, PDWORD needed) {
    auto token = FindHandleAs<TokenObject>(tokenHandle);
    if (!token)
        return FALSE;
    if (!token->account || needed == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Identity &id = IdentityOf(*token->account);
    std::vector<BYTE> info;
    switch (what) {
    case TokenUser: {
        TokenInfoWriter w(sizeof(TOKEN_USER));
        DWORD at = w.AddSid(id.user);
        info.assign(w.Size(), 0);
        w.WriteSids(info.data());
        TOKEN_USER fixed = {{nullptr, 0}};
        // The pointer must lead into the caller's buffer, since info is gone after the return. A
        // byte copy of the result made elsewhere would still point into the original buffer.
        fixed.User.Sid = static_cast<BYTE *>(out) + at;
        std::memcpy(info.data(), &fixed, sizeof(fixed));
        break;
    }
    case TokenOwner: {
        TokenInfoWriter w(sizeof(TOKEN_OWNER));
        DWORD at = w.AddSid(id.defaultOwner);
        info.assign(w.Size(), 0);
        w.WriteSids(info.data());
        TOKEN_OWNER fixed = {static_cast<BYTE *>(out) + at};
        std::memcpy(info.data(), &fixed, sizeof(fixed));
        break;
    }
    case TokenGroups: {
        DWORD count = (DWORD)id.groups.size();
        // TOKEN_GROUPS declares one array element, so the size is counted from where the array
        // starts. With 64-bit pointers the administrator's five groups take 8 + 5 * 16 = 88 bytes,
        // and the first SID begins at 88.
        TokenInfoWriter w((DWORD)(offsetof(TOKEN_GROUPS, Groups) + count * sizeof(SID_AND_ATTRIBUTES)));
        std::vector<DWORD> at;
        for (const Sid &g : id.groups)
            at.push_back(w.AddSid(g));
        info.assign(w.Size(), 0);
        w.WriteSids(info.data());
        std::memcpy(info.data(), &count, sizeof(count));
        for (DWORD i = 0; i < count; i++) {
            SID_AND_ATTRIBUTES entry = {static_cast<BYTE *>(out) + at[i],
                                        SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED};
            std::memcpy(info.data() + offsetof(TOKEN_GROUPS, Groups) + i * sizeof(SID_AND_ATTRIBUTES), &entry,
                        sizeof(entry));
        }
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = (DWORD)info.size();
    // The needed size is already stored by now, so a caller whose buffer is too small learns how
    // much to allocate.
    if (out == nullptr || size < info.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, info.data(), info.size());
    return TRUE;
}
