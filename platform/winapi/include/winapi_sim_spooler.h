// Control of the simulated print spooler, for tests: the calls a port monitor made, the ports
// the spooler lists (EnumPortsW of SPOOLSS.DLL).
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <winapi_sim_security.h> // the printing client and the thread's security context
#include <winsplp.h>

namespace winapi_sim {

struct SpoolerCall {
    std::string
        call; // "OpenPrinterW", "SetJobW", "ClosePrinter", "RevertToPrinterSelf", "ImpersonatePrinterClient"
    std::u16string printer; // OpenPrinterW: the name; other calls: the name the handle was opened with
    DWORD jobId = 0;        // SetJobW
    DWORD level = 0;        // SetJobW
    DWORD command = 0;      // SetJobW
};
std::vector<SpoolerCall> SpoolerCalls();
void ClearSpoolerCalls();
// Printer handles opened and not yet closed.
int OpenPrinterCount();
// OpenPrinterW fails with ERROR_INVALID_PRINTER_NAME while set.
void FailOpenPrinter(bool fail);

// The ports EnumPortsW lists (kept on the simulated machine), and an error it fails with
// instead (0: none).
void SetSpoolerPorts(const std::vector<std::u16string> &ports);
void FailSpoolerPortEnumeration(DWORD error);

// A port monitor loaded the way the spooler loads it at start, as SYSTEM: the Driver value of
// HKLM\SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor> names a file, which is loaded
// from the system folder by its full path; its InitializePrintMonitor (given the monitor's key)
// returns the table the spooler keeps. A table whose dwMonitorSize is not sizeof(MONITOR) is
// refused, as the spooler refuses it.
struct LoadedMonitor {
    HMODULE module = nullptr;
    LPMONITOREX table = nullptr;
    DWORD error = 0; // why module or table is null
};
LoadedMonitor LoadPortMonitor(const std::u16string &monitor);
// Frees the module (the library's process detach runs when nothing else holds it).
void UnloadPortMonitor(LoadedMonitor &loaded);

} // namespace winapi_sim
