// A simulated machine with the monitor loaded on it: the product key with both printer tables,
// win.ini, parallel ports LPT1..LPT3 behind the spooler's pipes, COM1, the LPT I/O driver, and
// the monitor's port list as win.ini [ports] would give it.
//
// The test process is the spooler: it runs as SYSTEM, and its threads call the monitor
// impersonating the printing client, an administrator unless a test names another
// (winapi_sim::SetPrinterClient with a normal user shows what a user may do).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <winapi_sim.h>
#include <winapi_sim_devices.h>
#include <winapi_sim_lptio.h>
#include <winapi_sim_security.h>
#include <winapi_sim_spooler.h>
#include <winapi_sim_user.h>

#include <winspool.h>

#include "monitor_entries.h"
#include "monitor_state.h"
#include "monitor_machine.h"
#include "printer_table_writer.h"

class MonitorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void PutTable(const std::u16string &value, const std::vector<TableRecord> &records);
    void PutBlob(const std::u16string &value, const std::vector<uint8_t> &blob);
    void PutDword(const std::u16string &value, DWORD data);
    void DeleteValue(const std::u16string &value);
    // A machine with one parallel port: LPT2 at 0x278, which the PnP BIOS does not describe,
    // with IRQ 7 and DMA 3 in use and pending.
    void PutParallelPortLpt2();
    // Loads the monitor as the spooler does and builds the port list.
    bool Attach();

    // Runs a whole job on one port; returns what OpenPort..ClosePort reported.
    struct JobResult {
        bool opened = false, started = false, wrote = false;
        DWORD error = 0;
        DWORD written = 0;
    };
    JobResult PrintJob(const std::u16string &port, const std::string &data, size_t chunk = 4096,
                       LPWSTR outputFile = nullptr);

    HANDLE Open(const std::u16string &port);
    BOOL Start(HANDLE h, LPWSTR outputFile = nullptr, DWORD jobId = 7);
    BOOL Write(HANDLE h, const std::string &data, DWORD *written);

    winapi_sim::ScopedRoot root_;
    std::shared_ptr<winapi_sim::LptIoDriver> driver_;
    std::shared_ptr<winapi_sim::SimPort> lpt_[3];
    std::shared_ptr<winapi_sim::SimPort> pipes_[3];
    std::shared_ptr<winapi_sim::SimPort> com1_;
    bool attached_ = false;
};

// The owner and DACL that the spooler gives the semaphores it shares with other processes
// (ZQNYVRES, ZQNPOS1Ex..ZQNPOS3Ex): everyone may wait and release, SYSTEM and Administrators
// may do everything.
inline const char *const kSharedSemaphoreSecurity =
    "O:SYD:(A;;0x100002;;;WD)(A;;0x1f0003;;;SY)(A;;0x1f0003;;;BA)";

// The bytes of a file of the simulated machine.
std::string ReadHostFile(const std::u16string &windowsPath);
// The help a dialog of the monitor asked for: contextCalls times "WINDOWS.HLP>proc4" at the
// context (the help button and F1 alike), then HELP_QUIT for that file when it closed.
void ExpectDialogHelp(DWORD context, size_t contextCalls);
