// The machine's services: the configuration each keeps in the registry (SYSTEM\CurrentControlSet
// \Services\<name>: Type, Start, ErrorControl, ImagePath, DisplayName, DeleteFlag once deleted),
// and the state of each, which the whole machine shares (machine/services/<name>): running or
// not, a stop under way with its deadline, and how the service behaves when asked to stop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_internal {

struct ServiceConfig {
    std::u16string name; // as created
    std::u16string displayName;
    DWORD type = 0, start = 0, errorControl = 0;
    std::u16string imagePath;
    bool deleteFlag = false;
};

struct ServiceRuntime {
    DWORD state = SERVICE_STOPPED;
    DWORD checkPoint = 0;
    DWORD waitHint = 0;
    // Where a stop under way ends, on the clock of the process that asked; never, for a service
    // that hangs.
    bool stopEnds = true;
    DWORD stopDeadline = 0;
    // How the service stops: after this many ms (0: at once), or never.
    DWORD stopAfter = 0;
    bool neverStops = false;
    DWORD stopWaitHint = 3000;
};

// Every call below runs under the machine's service lock (ServiceLock) and reads or changes the
// registry as SYSTEM does.
class ServiceLock {
  public:
    ServiceLock();
    ~ServiceLock();
    ServiceLock(const ServiceLock &) = delete;
    ServiceLock &operator=(const ServiceLock &) = delete;

  private:
    struct State;
    State *state_;
};

std::optional<ServiceConfig> ReadServiceConfig(std::u16string_view name);
std::vector<ServiceConfig> AllServices();
// Creates or rewrites a service's configuration; false with the registry's error (ERROR_ACCESS_DENIED
// when a value cannot be written, and then a key made for it goes again).
bool WriteServiceConfig(const ServiceConfig &config);
bool SetServiceDeleteFlag(std::u16string_view name);
// The service's key and its state go.
void RemoveService(std::u16string_view name);

ServiceRuntime ReadServiceRuntime(std::u16string_view name);
void WriteServiceRuntime(std::u16string_view name, const ServiceRuntime &runtime);
// A stop whose time has come on the caller's clock is over.
void SettleServiceRuntime(ServiceRuntime *runtime);

// Whether a name may name a service (not empty, no '\' or '/', at most 256 characters).
bool ValidServiceName(std::u16string_view name);

} // namespace winapi_internal
