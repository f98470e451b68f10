// Call counts and injected failures of the registry, win.ini and global memory, for tests.
// Counts and faults are per process; a new ScopedRoot starts with none.
#pragma once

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

// ---- Global memory ----
// The nth GlobalAlloc (or GlobalLock) from now on fails with ERROR_NOT_ENOUGH_MEMORY.
void FailGlobalAlloc(int nth);
void FailGlobalLock(int nth);
// Blocks allocated and not yet freed.
int GlobalBlocksInUse();
void ResetGlobalMemory();

} // namespace winapi_sim
