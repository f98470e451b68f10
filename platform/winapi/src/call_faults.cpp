#include "call_faults.h"

#include <winapi_sim_faults.h>

namespace winapi_internal {

DWORD CallFaults::Count(int kind) {
    std::lock_guard<std::mutex> guard(lock_);
    int n = ++counts_[kind];
    auto kindIt = due_.find(kind);
    if (kindIt == due_.end())
        return 0;
    auto it = kindIt->second.find(n);
    if (it == kindIt->second.end())
        return 0;
    DWORD error = it->second;
    kindIt->second.erase(it);
    return error;
}

int CallFaults::Calls(int kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

void CallFaults::Fail(int kind, int nth, DWORD error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (nth > 0)
        due_[kind][counts_[kind] + nth] = error;
}

void CallFaults::Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    counts_.clear();
    due_.clear();
}

CallFaults &RegistryFaults() {
    static CallFaults faults;
    return faults;
}
CallFaults &ProfileFaults() {
    static CallFaults faults;
    return faults;
}
CallFaults &GlobalMemoryFaults() {
    static CallFaults faults;
    return faults;
}

} // namespace winapi_internal

namespace winapi_sim {

using winapi_internal::GlobalMemoryFaults;
using winapi_internal::ProfileFaults;
using winapi_internal::RegistryFaults;

int RegistryCalls(RegistryCall kind) {
    return RegistryFaults().Calls(static_cast<int>(kind));
}
void FailRegistryCall(RegistryCall kind, int nth, LSTATUS error) {
    RegistryFaults().Fail(static_cast<int>(kind), nth, static_cast<DWORD>(error));
}
void ResetRegistryCalls() {
    RegistryFaults().Reset();
}

int ProfileCalls(ProfileCall kind) {
    return ProfileFaults().Calls(static_cast<int>(kind));
}
void FailProfileCall(ProfileCall kind, int nth, DWORD error) {
    ProfileFaults().Fail(static_cast<int>(kind), nth, error);
}
void ResetProfileCalls() {
    ProfileFaults().Reset();
}

} // namespace winapi_sim
