// Call counts and injected failures of the registry, win.ini and global memory, for tests.
// Counts and faults are per process (a program started by a test reports its counts through
// RecordProgramCalls); a new ScopedRoot starts with none.
#pragma once

#include <map>

#include <windows.h>

namespace winapi_sim {

// ---- Registry ----
enum class RegistryCall {
    Open,      // RegOpenKeyExW, RegCreateKeyExW
    EnumKey,   // RegEnumKeyExW
    QueryInfo, // RegQueryInfoKeyW
    Read,      // RegQueryValueExW, RegEnumValueW
    Write,     // RegSetValueExW
    Delete,    // RegDeleteValueW, RegDeleteKeyW
    Flush,     // RegFlushKey
};
// Calls of that kind since the last reset (failed ones included).
int RegistryCalls(RegistryCall kind);
// The nth call of that kind from now on (1 = the next) fails with error and does nothing.
void FailRegistryCall(RegistryCall kind, int nth, LSTATUS error);
// Forgets the counts and the faults still to come.
void ResetRegistryCalls();

// ---- win.ini and private profiles ----
enum class ProfileCall {
    Read,  // Get(Private)ProfileStringW, Get(Private)ProfileIntW: a failed read finds nothing
    Write, // Write(Private)ProfileStringW: a failed write changes nothing and returns FALSE
};
int ProfileCalls(ProfileCall kind);
void FailProfileCall(ProfileCall kind, int nth, DWORD error);
void ResetProfileCalls();

// ---- Calls of the programs a test runs ----
// From now on every program that ends on this machine adds its registry and win.ini call counts
// to the machine's folder; ProgramCalls sums them over the programs that ended since.
void RecordProgramCalls();
struct ProgramCallCounts {
    int programs = 0;
    std::map<RegistryCall, int> registry;
    std::map<ProfileCall, int> profile;
};
ProgramCallCounts ProgramCalls();

// ---- Global memory ----
// The nth GlobalAlloc (or GlobalLock) from now on fails with ERROR_NOT_ENOUGH_MEMORY.
void FailGlobalAlloc(int nth);
void FailGlobalLock(int nth);
// Blocks allocated and not yet freed.
int GlobalBlocksInUse();
void ResetGlobalMemory();

} // namespace winapi_sim
