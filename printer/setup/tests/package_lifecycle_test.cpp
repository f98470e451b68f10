// The package's whole life on one simulated machine, each program a process of its own: the
// installer started by a setup program, the spooler loading the installed monitor and printing a
// job to FILE:, the settings program, the uninstaller answered Yes; then the machine is what it was
// before, but for the driver's event-log source and the maker's empty key.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <winapi_sim.h>
#include <winapi_sim_hardware.h>
#include <winapi_sim_machine.h>
#include <winapi_sim_security.h>
#include <winapi_sim_spooler.h>
#include <winapi_sim_user.h>
#include <winsplp.h>

#include "setup_machine.h"
#include "setup_result.h"

namespace {

using namespace setup_testing;

// The spooler's part: the monitor the "Local Port" key names, loaded as the spooler loads it, a
// job to FILE: through its table. The text the job's file received.
std::string PrintToFileThroughTheSpooler(const std::u16string &outputFile) {
    winapi_sim::SetProcessAccount(winapi_sim::Account::System);
    winapi_sim::SetPrinterClient(winapi_sim::Account::Administrator);
    WriteProfileStringW(WSTR("ports"), WSTR("FILE:"), WSTR(""));
    winapi_sim::SetSpoolerPorts({u"FILE:"});
    winapi_sim::LoadedMonitor monitor = winapi_sim::LoadPortMonitor(u"Local Port");
    std::string printed = "<not loaded>";
    if (monitor.table != nullptr) {
        winapi_sim::PutFile(outputFile, ""); // the folder the user's file goes to
        const MONITOR &m = monitor.table->Monitor;
        std::u16string port = u"FILE:", printer = u"VORTA YV-80", output = outputFile;
        HANDLE h = nullptr;
        EXPECT_TRUE(m.pfnOpenPort((LPWSTR)port.data(), &h));
        DOC_INFO_1W doc = {(LPWSTR)WSTR("Receipt"), (LPWSTR)output.data(), (LPWSTR)WSTR("RAW")};
        EXPECT_TRUE(m.pfnStartDocPort(h, (LPWSTR)printer.data(), 1, 1, (LPBYTE)&doc));
        std::string data = "VORTA receipt\r\n";
        DWORD written = 0;
        EXPECT_TRUE(m.pfnWritePort(h, (LPBYTE)data.data(), (DWORD)data.size(), &written));
        EXPECT_TRUE(m.pfnEndDocPort(h));
        EXPECT_TRUE(m.pfnClosePort(h));
        printed = Read(outputFile);
    }
    winapi_sim::UnloadPortMonitor(monitor);
    winapi_sim::ClearPrinterClient();
    winapi_sim::SetProcessAccount(winapi_sim::Account::Administrator);
    return printed;
}

TEST(PackageLifecycle, InstallPrintConfigureUninstallLeavesTheMachineAsItWas) {
    winapi_sim::ScopedRoot machine;
    PrepareMachine();
    // A parallel port at 0x378 that the PnP BIOS gives IRQ 7, for the settings program.
    winapi_sim::PutParallelController(0, u"1", 0x378);
    winapi_sim::PnpNode port;
    port.productId = winapi_sim::EisaId("PNP0401");
    port.resources = winapi_sim::PnpItems().Irq(0x80).FixedIo(0x378, 8).End().End().End().bytes;
    winapi_sim::PutPnpBios(9, winapi_sim::PnpBiosImage({port}));
    winapi_sim::PutHardwareKey(winapi_sim::kResourceMapKey);
    PutInstallFolder({true, true, false}); // the monitor and the help file come compressed
    RegistrySnapshot before = TakeRegistrySnapshot();

    // The setup program starts the installer and gets its one report.
    InstallerRun install = RunInstallerForWindow();
    ASSERT_EQ(install.reports,
              (std::vector<std::pair<WPARAM, LPARAM>>{{SETUP_STATUS_CHANGED, SETUP_STEP_NONE}}));
    EXPECT_EQ(ReadString(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port", u"Driver"),
              u"Vkwpmx00.DLL");
    // It also puts the uninstaller's language library into the system folder.
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWUUE00.DLL", VKWUUE00_PATH);

    // The spooler loads the installed monitor and prints.
    EXPECT_EQ(PrintToFileThroughTheSpooler(u"C:\\Jobs\\receipt.prn"), "VORTA receipt\r\n");

    // The settings program, as installed, runs for the administrator; the user closes its sheet.
    std::filesystem::path settings = winapi_sim::HostPath(u"C:\\WINNT\\system32\\VKWPEX00.EXE");
    std::filesystem::permissions(settings, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    winapi_sim::ScriptProgramUser({winapi_sim::CloseWindow()});
    int status = std::system(("'" + settings.string() + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the sheet was shown";
    winapi_sim::ProgramRecords shown = winapi_sim::ReadProgramRecords();
    ASSERT_EQ(shown.sheets.size(), 1u);
    EXPECT_EQ(shown.sheets[0].pages.size(), 2u) << "the general page and LPT1's";

    // The uninstaller, answered Yes.
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    auto boxes = winapi_sim::ReadProgramRecords().boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text.substr(0, 48), u"The VORTA YV Printer Port software has been remo");

    // Back to the machine before: only the event-log source and the maker's empty key remain.
    EXPECT_EQ(Differences(before, TakeRegistrySnapshot()),
              (std::vector<std::string>{
                  "+ SOFTWARE\\VORTA", "+ SYSTEM\\CURRENTCONTROLSET\\SERVICES\\EVENTLOG\\SYSTEM\\VKWPDX00"}));
    EXPECT_TRUE(winapi_sim::ServiceNames().empty());
    EXPECT_TRUE(winapi_sim::PendingFileRenames().empty());
}

} // namespace
