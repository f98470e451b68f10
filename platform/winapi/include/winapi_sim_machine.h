// The machine's services and its restart, for tests: how a service behaves, what state it is in,
// and what a restart does (the moves noted for it, deleted services gone, automatic services
// running).
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

// How a service answers a stop: stopped after stopAfterMs of the asking process's clock (0: at
// once), or never (it stays stopping); each status query while it stops shows a higher check
// point and the wait hint.
struct ServiceBehaviour {
    DWORD stopAfterMs = 0;
    bool neverStops = false;
    DWORD waitHintMs = 3000;
};
void SetServiceBehaviour(const std::u16string &name, const ServiceBehaviour &behaviour);
// The service runs from now on (as it would after a start).
void SetServiceRunning(const std::u16string &name);
// SERVICE_STOPPED, SERVICE_RUNNING, SERVICE_STOP_PENDING, ...; 0 when there is no such service.
DWORD ServiceState(const std::u16string &name);
bool ServiceMarkedForDelete(const std::u16string &name);
// The names of the machine's services.
std::vector<std::u16string> ServiceNames();

// The moves noted for the next start, as pairs of names (NT's form: "\??\C:\...", the second
// empty for a deletion, "!" first for one that may replace).
std::vector<std::u16string> PendingFileRenames();

// Restarts the machine: the noted moves are made in order (one that cannot be made is passed
// over) and forgotten, services marked for deletion go, the others stop, and those that start
// automatically (boot, system and automatic start) run. Windows of programs are gone.
void RestartMachine();

} // namespace winapi_sim
