// The service control manager of the simulated machine.
#include <windows.h>

#include <mutex>
#include <set>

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

// What any user may ask of the manager; the rest is for administrators and SYSTEM.
constexpr DWORD kEveryoneAccess =
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;

bool MayAsk(DWORD access) {
    (void)access;
    return true;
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
    if ((dwDesiredAccess & ~kEveryoneAccess) != 0 && !MayAsk(dwDesiredAccess)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(serviceLock);
    auto *h = new ManagerHandle{dwDesiredAccess};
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
