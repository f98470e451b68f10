// The service control manager of the simulated machine. A handle carries the rights it was
// granted by the access check against the caller's identity; every call checks the right it
// needs. A deleted service is marked and goes once it is stopped and this process holds no
// handle of it (the handles of other processes are not seen here), or at the machine's next
// start.
#include <windows.h>

#include <map>
#include <mutex>
#include <set>

#include "accounts.h"
#include "security_model.h"
#include "service_store.h"
#include "text.h"

using namespace winapi_internal;

namespace {

// What an SC_HANDLE points to. The fields are set in NewHandle and not changed afterwards, so the
// rights stay as granted even if the thread later acts as someone else.
struct ServiceHandle {
    bool manager = false;
    ACCESS_MASK granted = 0;
    std::u16string name; // services: the name the service was created with
};

// Guards the set of open handles. Where both locks are needed, ServiceLock is taken first and this
// one inside it.
std::mutex handleLock;
std::set<ServiceHandle *> &Handles() {
    static std::set<ServiceHandle *> handles;
    return handles;
}

ServiceHandle *Find(SC_HANDLE handle, bool manager) {
    std::lock_guard<std::mutex> guard(handleLock);
    auto *h = reinterpret_cast<ServiceHandle *>(handle);
    // The pointer is looked up by value before it is dereferenced, so a closed or invented handle
    // is refused without touching its memory. The second test keeps a service handle from passing
    // as a manager handle, and the reverse.
    if (!Handles().count(h) || h->manager != manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h;
}

// The set keeps the new object until CloseServiceHandle takes it out and deletes it.
SC_HANDLE NewHandle(bool manager, ACCESS_MASK granted, std::u16string name) {
    auto *h = new ServiceHandle{manager, granted, std::move(name)};
    std::lock_guard<std::mutex> guard(handleLock);
    Handles().insert(h);
    return reinterpret_cast<SC_HANDLE>(h);
}

int HandlesOf(std::u16string_view name) {
    std::lock_guard<std::mutex> guard(handleLock);
    int n = 0;
    // Names are compared without regard to case, as the registry does. Manager handles belong to
    // no service and do not count.
    for (ServiceHandle *h : Handles())
        n += !h->manager && EqualNoCase(h->name, name) ? 1 : 0;
    return n;
}

// GENERIC_READ lies within what ManagerSecurity gives everyone. GENERIC_WRITE and GENERIC_EXECUTE
// include rights, such as creating services and locking the database, that it gives to
// administrators alone.
const GenericMapping kManagerMapping = {
    STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
    STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
    STANDARD_RIGHTS_EXECUTE | SC_MANAGER_CONNECT | SC_MANAGER_LOCK,
    SC_MANAGER_ALL_ACCESS,
};

// GENERIC_EXECUTE includes starting and stopping, so a caller who is no administrator is refused
// the whole request, even though parts of it are open to everyone.
const GenericMapping kServiceMapping = {
    STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
        SERVICE_ENUMERATE_DEPENDENTS,
    STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG,
    STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
        SERVICE_USER_DEFINED_CONTROL,
    SERVICE_ALL_ACCESS,
};

// NT's manager: everyone may connect and look, administrators (SYSTEM among them) may do all.
const Security &ManagerSecurity() {
    // Built once, at the first call. Both ACEs allow, so their order does not matter and an
    // administrator gets the sum of the two. As owner, SYSTEM also gets the rights that
    // CheckAccess gives owners.
    static const Security security{
        SystemSid(),
        false,
        {Ace{ACCESS_ALLOWED_ACE_TYPE, 0,
             SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL,
             EveryoneSid()},
         Ace{ACCESS_ALLOWED_ACE_TYPE, 0, SC_MANAGER_ALL_ACCESS, AdministratorsSid()}}};
    return security;
}

// A new service's: everyone may ask about it, administrators (SYSTEM among them) may do all.
const Security &ServiceSecurity() {
    // One value serves all services, so access does not differ from service to service. DELETE
    // comes with SERVICE_ALL_ACCESS, which leaves deletion to administrators.
    static const Security security{
        SystemSid(),
        false,
        {Ace{ACCESS_ALLOWED_ACE_TYPE, 0,
             SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                 SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL,
             EveryoneSid()},
         Ace{ACCESS_ALLOWED_ACE_TYPE, 0, SERVICE_ALL_ACCESS, AdministratorsSid()}}};
    return security;
}

// The rights granted to the caller, or nullopt (ERROR_ACCESS_DENIED). The caller is who the thread
// acts as before the manager's own work (ServiceLock) starts.
std::optional<ACCESS_MASK> Grant(const Identity &caller, const Security &security, ACCESS_MASK desired,
                                 const GenericMapping &mapping) {
    ACCESS_MASK granted = 0;
    if (!CheckAccess(caller, security, desired, mapping, &granted))
        return std::nullopt;
    return granted;
}

bool Has(const ServiceHandle *h, ACCESS_MASK right) {
    // All bits of right must be present, not just one of them. The error is set here so that
    // callers can return at once.
    if ((h->granted & right) == right)
        return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

void FillStatus(const ServiceConfig &config, const ServiceRuntime &r, LPSERVICE_STATUS status) {
    // ControlService passes its caller's pointer straight through, so null is accepted and nothing
    // is filled in.
    if (status == nullptr)
        return;
    *status = SERVICE_STATUS{};
    status->dwServiceType = config.type;
    status->dwCurrentState = r.state;
    // Agrees with ControlService, which takes a stop in the running state and refuses it in any
    // other.
    status->dwControlsAccepted = r.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status->dwCheckPoint = r.checkPoint;
    status->dwWaitHint = r.waitHint;
}

// A deleted service goes once it is stopped and no handle of it is left here.
void RemoveIfDone(const std::u16string &name) {
    std::optional<ServiceConfig> config = ReadServiceConfig(name);
    if (!config || !config->deleteFlag)
        return;
    ServiceRuntime r = ReadServiceRuntime(name);
    // Without this, a service whose stop has already run out would still read as stopping and
    // would be kept. The settled state need not be stored: either the file goes now, or a later
    // reader settles it again.
    SettleServiceRuntime(&r);
    if (r.state == SERVICE_STOPPED && HandlesOf(name) == 0)
        RemoveService(name);
}

// The configuration and the settled state of the service a handle names (ServiceLock held);
// false (ERROR_SERVICE_DOES_NOT_EXIST) when it has gone.
bool CurrentService(const ServiceHandle *h, ServiceConfig *config, ServiceRuntime *runtime) {
    // A service marked for deletion is still found, so it can be queried and stopped until it
    // goes.
    std::optional<ServiceConfig> found = ReadServiceConfig(h->name);
    if (!found) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    *config = *found;
    *runtime = ReadServiceRuntime(h->name);
    // Settles the caller's copy alone; a caller that wants the change to last must write it back.
    SettleServiceRuntime(runtime);
    return true;
}

// The configuration of the service a handle names, when it may still be changed or deleted
// (ServiceLock held): ERROR_SERVICE_DOES_NOT_EXIST when it has gone, ERROR_SERVICE_MARKED_FOR_DELETE
// when it was deleted and only waits to go.
std::optional<ServiceConfig> UndeletedService(const ServiceHandle *h) {
    std::optional<ServiceConfig> config = ReadServiceConfig(h->name);
    if (!config) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return std::nullopt;
    }
    if (config->deleteFlag) {
        SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
        return std::nullopt;
    }
    return config;
}

// Null becomes an empty string, which the name and path checks then refuse like any other empty
// text.
std::u16string Text(LPCWSTR text) {
    return text ? std::u16string(View(text)) : std::u16string();
}

bool IsDriver(DWORD type) {
    return type == SERVICE_KERNEL_DRIVER || type == SERVICE_FILE_SYSTEM_DRIVER;
}

// Whether a service of this type may start so and have this error control: a program's service
// cannot start with the boot or the system.
bool ValidKind(DWORD type, DWORD start, DWORD errorControl) {
    // The interactive flag may accompany a program's service, so 0x110 is judged as 0x10. IsDriver
    // looks at the unmasked type, which means a driver carrying that flag is refused.
    DWORD win32 = type & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
    bool process = win32 == SERVICE_WIN32_OWN_PROCESS || win32 == SERVICE_WIN32_SHARE_PROCESS;
    // The start values are ordered: boot 0, system 1, auto 2, demand 3, disabled 4. A driver may
    // use 0 to 4 and a program 2 to 4. The values are unsigned, so no lower bound is needed for
    // drivers.
    return (IsDriver(type) || process) && start <= SERVICE_DISABLED &&
           (IsDriver(type) || start >= SERVICE_AUTO_START) && errorControl <= SERVICE_ERROR_CRITICAL;
}

// Whether another service than `self` has this text as its name or display name (ServiceLock held).
bool DisplayNameTaken(std::u16string_view display, std::u16string_view self) {
    // Services marked for deletion still hold their names here. An empty self matches no service,
    // so a service about to be created is compared with all of them.
    for (const ServiceConfig &other : AllServices()) {
        if (!EqualNoCase(other.name, self) &&
            (EqualNoCase(other.displayName, display) || EqualNoCase(other.name, display)))
            return true;
    }
    return false;
}

} // namespace

extern "C" SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName,
                                           DWORD dwDesiredAccess) {
    if (lpMachineName != nullptr && *lpMachineName != 0) {
        SetLastError(1722); // RPC_S_SERVER_UNAVAILABLE: only the local machine is here
        return nullptr;
    }
    // Null stands for the active database, and its name is accepted in any casing.
    if (lpDatabaseName != nullptr && !EqualNoCase(View(lpDatabaseName), SERVICES_ACTIVE_DATABASEW)) {
        SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
        return nullptr;
    }
    // Every connection asks to connect.
    std::optional<ACCESS_MASK> granted =
        Grant(CallerIdentity(), ManagerSecurity(), dwDesiredAccess | SC_MANAGER_CONNECT, kManagerMapping);
    if (!granted) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return NewHandle(true, *granted, {});
}

extern "C" SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName,
                                           DWORD dwDesiredAccess) {
    // The converted strings are held in named objects so that the pointers stay good for the whole
    // call.
    WideArg machine(lpMachineName), database(lpDatabaseName);
    return OpenSCManagerW(machine.get(), database.get(), dwDesiredAccess);
}

extern "C" SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
    ServiceHandle *manager = Find(hSCManager, true);
    if (manager == nullptr || !Has(manager, SC_MANAGER_CONNECT))
        return nullptr;
    if (lpServiceName == nullptr) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    std::u16string name = Text(lpServiceName);
    if (!ValidServiceName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    // Must come before ServiceLock, under which the thread acts as SYSTEM. Taken later, the access
    // check would judge SYSTEM and let everyone in.
    const Identity &caller = CallerIdentity();
    ServiceLock lock;
    std::optional<ServiceConfig> config = ReadServiceConfig(name);
    if (!config) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    // A desired access of 0 passes and gives a handle without rights, which the later checks by
    // Has then refuse.
    std::optional<ACCESS_MASK> granted = Grant(caller, ServiceSecurity(), dwDesiredAccess, kServiceMapping);
    if (!granted) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The handle keeps the stored spelling of the name, not the one the caller typed. A service
    // marked for deletion can be opened too, and this handle then delays its removal.
    return NewHandle(false, *granted, config->name);
}

extern "C" SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
    WideArg name(lpServiceName);
    return OpenServiceW(hSCManager, name.get(), dwDesiredAccess);
}

extern "C" SC_HANDLE WINAPI CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                                           DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                           DWORD dwErrorControl, LPCWSTR lpBinaryPathName,
                                           LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                           LPCWSTR lpDependencies, LPCWSTR lpServiceStartName,
                                           LPCWSTR lpPassword) {
    (void)lpLoadOrderGroup, (void)lpDependencies, (void)lpServiceStartName, (void)lpPassword;
    ServiceHandle *manager = Find(hSCManager, true);
    if (manager == nullptr || !Has(manager, SC_MANAGER_CREATE_SERVICE))
        return nullptr;
    std::u16string name = Text(lpServiceName);
    // A tag can be asked for with drivers only. These checks come before the one on the name, so a
    // call that is wrong in both ways reports ERROR_INVALID_PARAMETER.
    if (!ValidKind(dwServiceType, dwStartType, dwErrorControl) || lpBinaryPathName == nullptr ||
        *lpBinaryPathName == 0 || (lpdwTagId != nullptr && !IsDriver(dwServiceType))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ValidServiceName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    // Without a display name, the service shows its own name, which must then pass the duplicate
    // check as well.
    std::u16string display = lpDisplayName && *lpDisplayName ? Text(lpDisplayName) : name;
    const Identity &caller = CallerIdentity();
    ServiceLock lock;
    // The lock is held from this test to the write, so two callers creating the same name cannot
    // both find it free.
    if (std::optional<ServiceConfig> existing = ReadServiceConfig(name)) {
        SetLastError(existing->deleteFlag ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    if (DisplayNameTaken(display, {})) {
        SetLastError(ERROR_DUPLICATE_SERVICE_NAME);
        return nullptr;
    }
    // Rights are settled before anything is written, so a refused caller leaves no service behind.
    std::optional<ACCESS_MASK> granted = Grant(caller, ServiceSecurity(), dwDesiredAccess, kServiceMapping);
    if (!granted) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The fields are filled by position; type, start and error control are all DWORDs, so a swap
    // would compile unnoticed.
    ServiceConfig config{name, display, dwServiceType, dwStartType, dwErrorControl, Text(lpBinaryPathName),
                         false};
    if (!WriteServiceConfig(config))
        return nullptr;
    // Overwrites any state left under this name, so the new service begins stopped.
    WriteServiceRuntime(name, ServiceRuntime{});
    if (lpdwTagId)
        *lpdwTagId = 0;
    SetLastError(ERROR_SUCCESS);
    return NewHandle(false, *granted, name);
}

extern "C" SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                           DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                           DWORD dwErrorControl, LPCSTR lpBinaryPathName,
                                           LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCSTR lpDependencies,
                                           LPCSTR lpServiceStartName, LPCSTR lpPassword) {
    WideArg name(lpServiceName), display(lpDisplayName), path(lpBinaryPathName), group(lpLoadOrderGroup),
        start(lpServiceStartName), password(lpPassword);
    // The dependencies are a list of names, each terminated, ended by an empty one.
    std::u16string dependencies;
    if (lpDependencies != nullptr) {
        // Steps from name to name over each terminator. For "RpcSs", "Tcpip" and the final empty
        // name, p stands at 0, 6 and 12, and the loop ends there.
        for (LPCSTR p = lpDependencies; *p; p += std::char_traits<char>::length(p) + 1) {
            dependencies += WideFromAnsi(p);
            // The terminator is added as a character, since appending a string stops before its
            // own.
            dependencies += u'\0';
        }
        // The closing empty name, so even an empty list becomes one terminator rather than a null
        // pointer.
        dependencies += u'\0';
    }
    return CreateServiceW(hSCManager, name.get(), display.get(), dwDesiredAccess, dwServiceType, dwStartType,
                          dwErrorControl, path.get(), group.get(), lpdwTagId,
                          lpDependencies ? reinterpret_cast<LPCWSTR>(dependencies.c_str()) : nullptr,
                          start.get(), password.get());
}

extern "C" BOOL WINAPI ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType,
                                            DWORD dwErrorControl, LPCWSTR lpBinaryPathName,
                                            LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                            LPCWSTR lpDependencies, LPCWSTR lpServiceStartName,
                                            LPCWSTR lpPassword, LPCWSTR lpDisplayName) {
    (void)lpLoadOrderGroup, (void)lpDependencies, (void)lpServiceStartName, (void)lpPassword;
    // Besides the handle, a change needs SERVICE_CHANGE_CONFIG from when it was opened; the
    // caller's identity is not looked at again.
    ServiceHandle *h = Find(hService, false);
    if (h == nullptr || !Has(h, SERVICE_CHANGE_CONFIG))
        return FALSE;
    ServiceLock lock;
    std::optional<ServiceConfig> found = UndeletedService(h);
    if (!found)
        return FALSE;
    // Edits go into a copy, while found keeps the stored values for the comparison further down.
    ServiceConfig config = *found;
    if (dwServiceType != SERVICE_NO_CHANGE)
        config.type = dwServiceType;
    if (dwStartType != SERVICE_NO_CHANGE)
        config.start = dwStartType;
    if (dwErrorControl != SERVICE_NO_CHANGE)
        config.errorControl = dwErrorControl;
    if (lpBinaryPathName != nullptr)
        config.imagePath = Text(lpBinaryPathName);
    // The merged result is checked, not the arguments alone. Turning a boot-start driver into a
    // program's service without naming a new start type fails, because the kept start of 0 is
    // below auto start.
    if (!ValidKind(config.type, config.start, config.errorControl) || config.imagePath.empty() ||
        (lpdwTagId != nullptr && !IsDriver(config.type))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Null and empty both leave the display name as it is.
    if (lpDisplayName != nullptr && *lpDisplayName != 0) {
        config.displayName = Text(lpDisplayName);
        // The service's own name is passed so that it does not clash with itself, for instance
        // when just the casing of its display name changes.
        if (DisplayNameTaken(config.displayName, config.name)) {
            SetLastError(ERROR_DUPLICATE_SERVICE_NAME);
            return FALSE;
        }
    }
    // A change that changes nothing writes nothing.
    bool same = config.type == found->type && config.start == found->start &&
                config.errorControl == found->errorControl && config.imagePath == found->imagePath &&
                config.displayName == found->displayName;
    if (!same && !WriteServiceConfig(config))
        return FALSE;
    // Tags are not assigned, so a driver's caller receives 0.
    if (lpdwTagId)
        *lpdwTagId = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI ChangeServiceConfigA(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType,
                                            DWORD dwErrorControl, LPCSTR lpBinaryPathName,
                                            LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCSTR lpDependencies,
                                            LPCSTR lpServiceStartName, LPCSTR lpPassword,
                                            LPCSTR lpDisplayName) {
    (void)lpDependencies; // the wide form keeps none
    WideArg path(lpBinaryPathName), group(lpLoadOrderGroup), start(lpServiceStartName), password(lpPassword),
        display(lpDisplayName);
    return ChangeServiceConfigW(hService, dwServiceType, dwStartType, dwErrorControl, path.get(), group.get(),
                                lpdwTagId, nullptr, start.get(), password.get(), display.get());
}

extern "C" BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
    ServiceHandle *h = Find(hService, false);
    if (h == nullptr || !Has(h, SERVICE_QUERY_STATUS))
        return FALSE;
    // Tested before the lock is taken, so a failed call does not move the checkpoint on.
    if (lpServiceStatus == nullptr) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ServiceLock lock;
    ServiceConfig config;
    ServiceRuntime r;
    if (!CurrentService(h, &config, &r))
        return FALSE;
    // Each query during a stop counts one further: ControlService starts at 1, the next query
    // reports 2 and the one after it 3. Once the deadline has passed, CurrentService has already
    // turned the state into stopped and the count stays 0.
    if (r.state == SERVICE_STOP_PENDING)
        ++r.checkPoint; // a stopping service tells that it moves on
    // Stores both the new checkpoint and a stop that CurrentService found to be over, so that
    // other processes see them.
    WriteServiceRuntime(h->name, r);
    FillStatus(config, r, lpServiceStatus);
    return TRUE;
}

extern "C" BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
    ServiceHandle *h = Find(hService, false);
    if (h == nullptr)
        return FALSE;
    // The control is checked before the right, because which right is needed depends on it. An
    // unknown control gives the same error whatever the handle was granted.
    if (dwControl != SERVICE_CONTROL_STOP && dwControl != SERVICE_CONTROL_INTERROGATE) {
        SetLastError(ERROR_INVALID_SERVICE_CONTROL);
        return FALSE;
    }
    if (!Has(h, dwControl == SERVICE_CONTROL_STOP ? SERVICE_STOP : SERVICE_INTERROGATE))
        return FALSE;
    ServiceLock lock;
    ServiceConfig config;
    ServiceRuntime r;
    if (!CurrentService(h, &config, &r))
        return FALSE;
    // This applies to interrogation as well as to a stop. The status is filled in before failing,
    // so the caller still learns the state.
    if (r.state == SERVICE_STOPPED) {
        FillStatus(config, r, lpServiceStatus);
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return FALSE;
    }
    // A second stop during a pending one ends here, which leaves the first one's deadline and
    // checkpoint in place.
    if (r.state != SERVICE_RUNNING) {
        FillStatus(config, r, lpServiceStatus);
        SetLastError(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
        return FALSE;
    }
    if (dwControl == SERVICE_CONTROL_STOP) {
        // No delay means no pending phase: this very call already reports the service as stopped.
        if (!r.neverStops && r.stopAfter == 0) {
            r.state = SERVICE_STOPPED;
        } else {
            r.state = SERVICE_STOP_PENDING;
            r.checkPoint = 1;
            r.waitHint = r.stopWaitHint;
            // For a service that never stops, this keeps SettleServiceRuntime from ending the
            // stop, whatever the deadline says.
            r.stopEnds = !r.neverStops;
            // With stopAfter 5000 at tick 1000 the deadline is 6000: a query at 5999 still sees
            // the stop pending, one at 6000 sees it stopped. The sum may wrap, which the signed
            // comparison in SettleServiceRuntime allows for.
            r.stopDeadline = GetTickCount() + r.stopAfter;
        }
        // Interrogation changes nothing and so writes nothing.
        WriteServiceRuntime(h->name, r);
    }
    FillStatus(config, r, lpServiceStatus);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI DeleteService(SC_HANDLE hService) {
    ServiceHandle *h = Find(hService, false);
    if (h == nullptr || !Has(h, DELETE))
        return FALSE;
    ServiceLock lock;
    // A second deletion fails here with ERROR_SERVICE_MARKED_FOR_DELETE.
    if (!UndeletedService(h))
        return FALSE;
    // Marks the service and leaves it in place: the caller's own handle is still open, and the
    // removal is tried from CloseServiceHandle. Until then its name stays taken.
    if (!SetServiceDeleteFlag(h->name)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
    ServiceHandle *h;
    {
        // The inner block releases handleLock before ServiceLock is taken. Keeping it would
        // reverse the order used elsewhere, and HandlesOf, called through RemoveIfDone, would wait
        // for a mutex this thread already holds.
        std::lock_guard<std::mutex> guard(handleLock);
        h = reinterpret_cast<ServiceHandle *>(hSCObject);
        // The erase decides who frees the object: if two threads close the same handle, one finds
        // it and the other gets the error. It also comes before RemoveIfDone so that this handle
        // is no longer counted.
        if (!Handles().erase(h)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (!h->manager) {
        ServiceLock lock;
        RemoveIfDone(h->name);
    }
    // Comes last because RemoveIfDone still reads the name held in the object.
    delete h;
    return TRUE;
}
