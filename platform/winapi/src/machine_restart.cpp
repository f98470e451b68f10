// The control API of the machine's services and its restart (winapi_sim_machine.h).
#include <winapi_sim_machine.h>
#include <winapi_sim_security.h>

#include "file_moves.h"
#include "service_store.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace winapi_sim {

// Reads, changes and writes back under one lock, so the service's current state survives and no
// other holder of the lock changes it in between.
void SetServiceBehaviour(const std::u16string &name, const ServiceBehaviour &behaviour) {
    ServiceLock lock;
    ServiceRuntime r = ReadServiceRuntime(name);
    r.stopAfter = behaviour.stopAfterMs;
    r.neverStops = behaviour.neverStops;
    r.stopWaitHint = behaviour.waitHintMs;
    WriteServiceRuntime(name, r);
}

void SetServiceRunning(const std::u16string &name) {
    ServiceLock lock;
    ServiceRuntime r = ReadServiceRuntime(name);
    r.state = SERVICE_RUNNING;
    r.checkPoint = 0;
    r.waitHint = 0;
    WriteServiceRuntime(name, r);
}

// Returns 0 for a service without a configuration. The settled state is only reported, not written
// back here.
DWORD ServiceState(const std::u16string &name) {
    ServiceLock lock;
    if (!ReadServiceConfig(name))
        return 0;
    ServiceRuntime r = ReadServiceRuntime(name);
    SettleServiceRuntime(&r);
    return r.state;
}

bool ServiceMarkedForDelete(const std::u16string &name) {
    ServiceLock lock;
    std::optional<ServiceConfig> config = ReadServiceConfig(name);
    return config && config->deleteFlag;
}

std::vector<std::u16string> ServiceNames() {
    ServiceLock lock;
    std::vector<std::u16string> names;
    for (const ServiceConfig &config : AllServices())
        names.push_back(config.name);
    return names;
}

std::vector<std::u16string> PendingFileRenames() {
    // The qualification is needed: the bare name would find this function and call it without end.
    return winapi_internal::PendingFileRenames();
}

// Pending renames are carried out before the services are started again, and everything runs under
// the system account until the function returns.
void RestartMachine() {
    ActAs system(Account::System);
    CarryOutPendingFileRenames();
    ServiceLock lock;
    for (const ServiceConfig &config : AllServices()) {
        if (config.deleteFlag) {
            RemoveService(config.name);
            continue;
        }
        ServiceRuntime r = ReadServiceRuntime(config.name);
        // Boot, system and automatic start (0 to 2) come up running; manual and disabled services
        // (3 and 4) end up stopped, whatever their state was before.
        r.state = config.start <= SERVICE_AUTO_START ? SERVICE_RUNNING : SERVICE_STOPPED;
        r.checkPoint = 0;
        r.waitHint = 0;
        WriteServiceRuntime(config.name, r);
    }
    std::error_code ec;
    // Removes every window registration and mailbox along with the handle counter, so numbering
    // starts over. Errors are ignored.
    fs::remove_all(MachineFolder() / "windows", ec);
}

} // namespace winapi_sim
