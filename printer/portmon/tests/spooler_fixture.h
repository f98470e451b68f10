// The monitor as the spooler has it: VKWPMX00.DLL installed in the system folder and registered
// as the "Local Port" monitor, loaded through winapi_sim::LoadPortMonitor, and driven only
// through the table InitializePrintMonitor returned. The machine is MonitorTest's.
#pragma once

#include <string>
#include <vector>

#include <winsplp.h>

#include "monitor_fixture.h"

class SpoolerTest : public MonitorTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // win.ini [ports], replacing what is there.
    void SetWinIniPorts(const std::vector<std::u16string> &ports);
    // Loads the monitor (and frees a loaded one first); false when no table came back.
    bool Load();
    void Unload();
    const MONITOR &M() const { return loaded_.table->Monitor; }

    // EnumPorts through the table with a buffer of exactly the size asked for.
    std::vector<std::u16string> ListedPorts();
    // The keys of win.ini [ports].
    std::vector<std::u16string> WinIniPorts();

    // A job through the table's entries, as the spooler runs one.
    JobResult SpoolJob(const std::u16string &port, const std::string &data, LPWSTR outputFile = nullptr);

    winapi_sim::LoadedMonitor loaded_;
};
