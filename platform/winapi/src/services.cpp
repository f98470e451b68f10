// The service control manager of the simulated machine: opening it checks the rights asked for
// against its descriptor, for the account the calling thread acts as.
#include <windows.h>

#include <mutex>
#include <set>

#include "accounts.h"
#include "text.h"

using namespace winapi_internal;

namespace {

struct ManagerHandle {
    DWORD access;
};

std::mutex serviceLock;
std::set<ManagerHandle *> &Handles() {
    static std::set<ManagerHandle *> handles;
    return handles;
}

const GenericMapping kManagerMapping = {
    STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
    STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
    STANDARD_RIGHTS_EXECUTE | SC_MANAGER_CONNECT | SC_MANAGER_LOCK,
    SC_MANAGER_ALL_ACCESS,
};

// The manager's own descriptor: everyone may connect, list services and ask about the lock;
// administrators (SYSTEM among them) may do everything.
const Security &ManagerSecurity() {
    static const Security security = [] {
        Security s;
        s.owner = SystemSid();
        s.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0,
                          STANDARD_RIGHTS_READ | SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE |
                              SC_MANAGER_QUERY_LOCK_STATUS,
                          EveryoneSid()});
        s.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, SC_MANAGER_ALL_ACCESS, AdministratorsSid()});
        return s;
    }();
    return security;
}

} // namespace

extern "C" SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName,
                                           DWORD dwDesiredAccess) {
    if (lpMachineName != nullptr && *lpMachineName != 0) {
        SetLastError(1722); // RPC_S_SERVER_UNAVAILABLE: only the local machine is here
        return nullptr;
    }
    if (lpDatabaseName != nullptr && !EqualNoCase(View(lpDatabaseName), SERVICES_ACTIVE_DATABASEW)) {
        SetLastError(1065); // ERROR_DATABASE_DOES_NOT_EXIST
        return nullptr;
    }
    ACCESS_MASK granted = 0;
    if (!CheckAccess(CallerIdentity(), ManagerSecurity(), dwDesiredAccess | SC_MANAGER_CONNECT,
                     kManagerMapping, &granted))
        return nullptr;
    std::lock_guard<std::mutex> guard(serviceLock);
    auto *h = new ManagerHandle{granted};
    Handles().insert(h);
    return reinterpret_cast<SC_HANDLE>(h);
}

extern "C" BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
    std::lock_guard<std::mutex> guard(serviceLock);
    auto *h = reinterpret_cast<ManagerHandle *>(hSCObject);
    if (!Handles().erase(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete h;
    return TRUE;
}
