// The simulated machine that the monitor's tests and fuzzers run on: the LPT I/O driver,
// LPT1..LPT3 behind the spooler's pipes, COM1, the product key with both printer tables and
// win.ini. The machine's folder (winapi_sim::ScopedRoot) must be in place first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <winapi_sim.h>
#include <winapi_sim_devices.h>
#include <winapi_sim_lptio.h>

#include "printer_table_writer.h"

struct MonitorMachine {
    std::shared_ptr<winapi_sim::LptIoDriver> driver;
    std::shared_ptr<winapi_sim::SimPort> lpt[3];
    std::shared_ptr<winapi_sim::SimPort> pipes[3];
    std::shared_ptr<winapi_sim::SimPort> com1;
};

// Builds it; the process then runs as SYSTEM, the spooler's account, and calls the monitor as an
// administrator client.
MonitorMachine BuildMonitorMachine();

// The product-line and general tables the machine starts with.
std::vector<TableRecord> ProductLineTable();
std::vector<TableRecord> GeneralTable();

// Values of the product key.
void PutProductValue(const std::u16string &value, DWORD type, const void *data, DWORD size);
void DeleteProductValue(const std::u16string &value);

// Loads the monitor as the spooler does, in its own context, and lists LPT1: to LPT3: and COM1:.
bool AttachMonitor();

std::u16string U(const char *text);

// Forgets what the machine recorded (files opened, spooler calls, driver requests), so that a
// fuzzer's records do not grow from input to input.
void ForgetMachineRecords(MonitorMachine &machine);

// The machine of a fuzzer's whole run. A fuzzer makes thousands of registry and win.ini writes,
// so the machine's folder goes on the host's memory file system (/dev/shm) where there is one.
// With attach the monitor is loaded on it as the spooler loads it (a failure ends the run).
class FuzzMachine {
  public:
    explicit FuzzMachine(bool attach);

  private:
    std::optional<winapi_sim::ScopedRoot> root_;

  public:
    MonitorMachine machine;
};
