// Who runs on the simulated machine, and what they may do: for tests.
//
// The machine has three accounts: SYSTEM (what the print spooler and other services run as), an
// administrator (a member of Administrators), and a normal user (a member of Users only). A
// process runs as one account; a thread may impersonate another, as a spooler thread
// impersonates the printing client while it calls a port monitor.
//
// Which account a process runs as:
//   - the one SetProcessAccount gave it;
//   - else the one SetMachineAccount stored in the machine folder (machine/process_account), so
//     that a program a test starts as a separate process runs as that account;
//   - else the administrator: the installer, the uninstaller and the settings program are run by
//     an administrator, and tests that set up the registry or the system folder act as one.
// A test of the port monitor runs its process as SYSTEM, as the spooler does, and names the
// printing client with SetPrinterClient: every thread of the process then calls the monitor
// impersonating that client, RevertToPrinterSelf switches the thread to SYSTEM and
// ImpersonatePrinterClient back to the client.
//
// What is checked:
//   - named semaphores carry the security descriptor they were created with (owner and DACL);
//     opening one (OpenSemaphoreW, or CreateSemaphoreW of an existing name, which asks for
//     SEMAPHORE_ALL_ACCESS) checks the requested rights against it, a handle carries only the
//     rights it was granted (waiting needs SYNCHRONIZE, releasing SEMAPHORE_MODIFY_STATE,
//     reading and changing the descriptor READ_CONTROL, WRITE_DAC, WRITE_OWNER);
//   - files and folders under the Windows folder (C:\WINNT, the system folder included, win.ini
//     too) can be created, written and deleted by SYSTEM and administrators only; the rest of
//     drive C: by everyone; a new file is owned by its creator's default owner (a normal user
//     owns the files it creates, an administrator's belong to Administrators);
//   - keys under HKEY_LOCAL_MACHINE (and HKEY_CLASSES_ROOT, HKEY_USERS) can be opened for
//     writing, created and deleted by SYSTEM and administrators only; everyone may read them.
// Refusals fail with ERROR_ACCESS_DENIED, as Windows does.
#pragma once

#include <string>

namespace winapi_sim {

enum class Account { System, Administrator, User };

// The account of this process (see above for the default).
void SetProcessAccount(Account account);
Account ProcessAccount();
// The account that processes started later on this machine run as. The calling process keeps
// the account it has.
void SetMachineAccount(Account account);

// The printing client that the threads of this process impersonate while they call a port
// monitor (as the spooler does). Clearing it: threads run as the process's account.
void SetPrinterClient(Account client);
void ClearPrinterClient();
// Whether the calling thread impersonates someone (the printing client), and who it acts as.
bool ImpersonatingClient();
Account ThreadAccount();

// Makes the calling thread act as an account for the lifetime of the object (a test setting up
// the machine as the administrator, or trying something as a user), then restores what it was.
class ActAs {
  public:
    explicit ActAs(Account account);
    ~ActAs();
    ActAs(const ActAs &) = delete;
    ActAs &operator=(const ActAs &) = delete;

  private:
    int saved_;
};

// Forgets the process account, the printing client and the calling thread's impersonation (one
// test's machine; ScopedRoot does it).
void ResetAccounts();

// The SID of an account's user: "SY" for SYSTEM, "S-1-5-21-...-500" and "S-1-5-21-...-1001".
std::string AccountSid(Account account);
// The owner and DACL of a named semaphore in SDDL form ("O:SYD:(A;;0x100002;;;WD)..."; a null
// DACL reads "D:NO_ACCESS_CONTROL"), or "?" when no such semaphore exists.
std::string SemaphoreSecurity(const std::u16string &name);
// The owner of a file or folder on drive C: as a SID text ("BA", "SY" or an account's SID);
// files put there by the test itself belong to Administrators. "" for a path not on drive C:.
std::string FileOwner(const std::u16string &windowsPath);

} // namespace winapi_sim
