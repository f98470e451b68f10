// Counting the calls of an area and failing the nth one on request (winapi_sim_faults.h).
#pragma once

#include <map>
#include <mutex>

#include <windows.h>

namespace winapi_internal {

class CallFaults {
  public:
    // Counts one call of that kind; the error injected for it, or 0 when it is to run.
    DWORD Count(int kind);
    int Calls(int kind);
    void Fail(int kind, int nth, DWORD error);
    void Reset();

  private:
    std::mutex lock_;
    std::map<int, int> counts_;
    std::map<int, std::map<int, DWORD>> due_; // kind -> call number -> error
};

CallFaults &RegistryFaults();
CallFaults &ProfileFaults();
CallFaults &GlobalMemoryFaults();

} // namespace winapi_internal
