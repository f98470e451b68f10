/*
 * Sets up the simulated machine, loads the monitor on it and edits its product key.
 * BuildMonitorMachine clears what an earlier machine left in the simulator, then adds devices,
 * registry values, win.ini entries and accounts. AttachMonitor comes after it, because the monitor
 * is loaded onto that machine and its port list is filled by hand. FuzzMachine does both steps for
 * a run that keeps one machine, and ForgetMachineRecords empties the logs between inputs.
 */
#include "monitor_machine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <windows.h>
#include <winapi_sim_security.h>
#include <winapi_sim_spooler.h>
#include <winapi_sim_user.h>

#include "monitor_state.h"
#include "port_list.h"

std::vector<TableRecord> ProductLineTable() {
    return {{"VORTA", "YV-8", 0}, {"VORTA", "YV-2", 0}};
}
std::vector<TableRecord> GeneralTable() {
    return {{"EPSON", "TM-T", 1}, {"Star", "SP", 0}, {"Citizen", "", 1}};
}

// Widens char by char without decoding, so the text must be ASCII.
std::u16string U(const char *text) {
    return std::u16string(text, text + strlen(text));
}

MonitorMachine BuildMonitorMachine() {
    MonitorMachine m;
    // The simulator's state belongs to the process, not to the returned struct, so it is cleared
    // before anything is added.
    winapi_sim::ResetDevices();
    winapi_sim::ResetUser();
    winapi_sim::ClearSpoolerCalls();
    winapi_sim::FailOpenPrinter(false);
    winapi_sim::SetTickCount(100000);
    m.driver = winapi_sim::InstallLptIoDriver();
    for (int i = 0; i < 3; i++) {
        // Device numbers start at 0 and DOS names at 1: the first round pairs ParallelPort0 with
        // LPT1.
        std::u16string n = U(std::to_string(i).c_str());
        std::u16string dos = u"LPT" + U(std::to_string(i + 1).c_str());
        m.lpt[i] = winapi_sim::AddPort(u"\\Device\\ParallelPort" + n, winapi_sim::SimPort::Parallel);
        m.pipes[i] = winapi_sim::AddPort(u"\\Device\\NamedPipe\\Spooler\\" + dos, winapi_sim::SimPort::Pipe);
        // The pipe comes first because the first target of a DOS name is its current mapping; the
        // parallel device is the earlier one behind it.
        winapi_sim::SetDosDevice(dos,
                                 {u"\\Device\\NamedPipe\\Spooler\\" + dos, u"\\Device\\ParallelPort" + n});
    }
    m.com1 = winapi_sim::AddPort(u"\\Device\\Serial0", winapi_sim::SimPort::Serial);
    winapi_sim::SetDosDevice(u"COM1", {u"\\Device\\Serial0"});
    std::vector<uint8_t> product = MakeConfigBlob(ProductLineTable());
    std::vector<uint8_t> general = MakeConfigBlob(GeneralTable());
    PutProductValue(u"PrtConfYV", REG_BINARY, product.data(), (DWORD)product.size());
    PutProductValue(u"PrtConf", REG_BINARY, general.data(), (DWORD)general.size());
    WriteProfileStringW(WSTR("ports"), WSTR("COM1:"), WSTR("9600,n,8,1"));
    WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("90"));
    winapi_sim::SetProcessAccount(winapi_sim::Account::System);
    winapi_sim::SetPrinterClient(winapi_sim::Account::Administrator);
    return m;
}

// Creates the key when it is absent, so values can be put on a fresh machine. The caller closes
// the handle.
static HKEY ProductKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void PutProductValue(const std::u16string &value, DWORD type, const void *data, DWORD size) {
    HKEY key = ProductKey();
    RegSetValueExW(key, (LPCWSTR)value.c_str(), 0, type, (const BYTE *)data, size);
    RegCloseKey(key);
}

void DeleteProductValue(const std::u16string &value) {
    HKEY key = ProductKey();
    RegDeleteValueW(key, (LPCWSTR)value.c_str());
    RegCloseKey(key);
}

bool AttachMonitor() {
    // Lives until the function returns, so both the load and the filling of the port list run as
    // SYSTEM.
    winapi_sim::ActAs spooler(winapi_sim::Account::System);
    if (!MonitorProcessAttach(nullptr))
        return false;
    EnterPortListLock();
    for (const char16_t *name : {u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:"})
        AddPortEntry((LPCWSTR)name);
    LeavePortListLock();
    return true;
}

void ForgetMachineRecords(MonitorMachine &machine) {
    winapi_sim::ClearFileOpens();
    winapi_sim::ClearSpoolerCalls();
    // The driver's log is cleared under the driver's own lock, which the caller must not already
    // hold.
    std::lock_guard<std::mutex> guard(machine.driver->lock);
    machine.driver->ClearLog();
}

FuzzMachine::FuzzMachine(bool attach) {
    // The error code overload keeps a failed lookup from throwing; the run then stays with the
    // default temporary folder.
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec))
        setenv("TMPDIR", "/dev/shm", 1);
    // TMPDIR has to be set before the root folder is made, and the root must exist before the
    // machine is built. That is why root_ is optional and filled here instead of in the
    // initializer list.
    root_.emplace();
    machine = BuildMonitorMachine();
    if (attach && !AttachMonitor())
        std::abort();
}
