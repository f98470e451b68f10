// VKWPUX00.EXE run as a program of its own after the installer: what it gives back and takes
// away, what it tells, a second run, the user's No, and its failures.
#include <gtest/gtest.h>

#include <winapi_sim.h>
#include <winapi_sim_machine.h>
#include <winapi_sim_security.h>
#include <winapi_sim_user.h>

#include "setup_machine.h"
#include "setup_result.h"

namespace {

using namespace setup_testing;

// Both paths are relative to HKEY_LOCAL_MACHINE, which the registry helpers open themselves.
const std::u16string kProductKey = u"SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port";
const std::u16string kLocalPort = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port";

// The language library's texts, as the user reads them.
const char16_t kCaption[] = u"Remove VORTA YV Printer Port";
const char16_t kConfirm[] = u"Do you want to remove the VORTA YV Printer Port software from this computer?";
// The uninstaller exits with 0 whether it removed everything, found nothing or refused, so the
// tests tell these outcomes apart by the box texts.
const char16_t kRemoved[] =
    u"The VORTA YV Printer Port software has been removed from the printer settings and its "
    u"driver service has been deleted. Restart Windows to complete the removal.";
const char16_t kNothing[] =
    u"The VORTA YV Printer Port software is not installed on this computer. Nothing was "
    u"removed.";

// The records cover the latest program run, not a running total: after two uninstaller runs a test
// expects two texts here, not four.
std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto &box : winapi_sim::ReadProgramRecords().boxes)
        texts.push_back(box.text);
    return texts;
}

// Each test starts from a finished installation on its own simulated root. The root is a member,
// so it is there before SetUp writes anything and lasts until the test is over. If the installer
// does not report a change, the assertion in SetUp keeps the test body from running, as there
// would be nothing to uninstall.
class UninstallerProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PrepareMachine();
        PutInstallFolder();
        // The setup program puts the uninstaller's language library into the system folder.
        winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWUUE00.DLL", VKWUUE00_PATH);
        ASSERT_EQ(RunFromInstallFolder("VKWPIX00.EXE"),
                  SETUP_EXIT_CODE(SETUP_STATUS_CHANGED, SETUP_STEP_NONE));
    }
    winapi_sim::ScopedRoot root_;
};

TEST_F(UninstallerProgramTest, AnsweringYesGivesTheDriverValueBackAndRemovesKeysAndService) {
    // The answers match the boxes in order: Yes to the question, then OK to close the closing
    // message.
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    auto boxes = winapi_sim::ReadProgramRecords().boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, kConfirm);
    EXPECT_EQ(boxes[0].caption, kCaption);
    EXPECT_EQ(boxes[0].type, (UINT)(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(boxes[1].text, kRemoved);
    EXPECT_EQ(boxes[1].caption, kCaption);

    // The name comes from the Driver_YVBAK value, which is removed once it has been put back.
    EXPECT_EQ(ReadString(kLocalPort, u"Driver"), u"localmon.dll");
    EXPECT_FALSE(ValueExists(kLocalPort, u"Driver_YVBAK"));
    EXPECT_FALSE(KeyExists(kProductKey));
    // The product line's key goes too because nothing else is under it; with another product there
    // it stays, as a later test shows.
    EXPECT_FALSE(KeyExists(u"SOFTWARE\\VORTA\\YV-Mirth"));
    EXPECT_TRUE(KeyExists(u"SOFTWARE\\VORTA")) << "the maker's key stays";
    // State 0 means that the service no longer exists, as opposed to SERVICE_STOPPED.
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), 0u);
    EXPECT_TRUE(KeyExists(u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\System\\Vkwpdx00"))
        << "the event-log source stays";
    EXPECT_TRUE(Exists(u"C:\\WINNT\\system32\\VKWPMX00.DLL")) << "the package's files stay";

    // A second run finds nothing to remove, and says so.
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    // The question comes before the check for an installation, so it appears even when there is
    // nothing to remove.
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kConfirm, kNothing}));
}

// One answer is enough, since No ends the program without a second box. The snapshot is taken
// after the installation in SetUp, so an empty difference means the installation is untouched.
TEST_F(UninstallerProgramTest, AnsweringNoChangesNothing) {
    RegistrySnapshot before = TakeRegistrySnapshot();
    EXPECT_EQ(RunUninstaller({IDNO}), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kConfirm}));
    EXPECT_EQ(Differences(before, TakeRegistrySnapshot()), std::vector<std::string>());
}

// The order of the texts shows that the question is asked first and the rights are checked only
// after Yes.
TEST_F(UninstallerProgramTest, WithoutAdministratorRightsItSaysSoAndChangesNothing) {
    RegistrySnapshot before = TakeRegistrySnapshot();
    winapi_sim::SetMachineAccount(winapi_sim::Account::User);
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::u16string>{
                  kConfirm, u"You must be logged on as an administrator to remove the VORTA YV Printer "
                            u"Port software."}));
    // The administrator account comes back before the second snapshot: the walk leaves out keys it
    // cannot open, which under a lesser account could look like removed ones.
    winapi_sim::SetMachineAccount(winapi_sim::Account::Administrator);
    EXPECT_EQ(Differences(before, TakeRegistrySnapshot()), std::vector<std::string>());
}

// The question's text lives in the library, so without it the program cannot ask and must end with
// a box built from its own strings. 7E is 126, the Windows error for a module that was not found.
// The plain warning type has only an OK button, hence the single answer.
TEST_F(UninstallerProgramTest, WithoutItsLanguageLibraryItShowsItsOwnBox) {
    std::filesystem::remove(winapi_sim::HostPath(u"C:\\WINNT\\system32\\VKWUUE00.DLL"));
    RegistrySnapshot before = TakeRegistrySnapshot();
    EXPECT_EQ(RunUninstaller({IDOK}), 0);
    auto boxes = winapi_sim::ReadProgramRecords().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Error=0000:007E\nLoadLibrary\n(VKWUUE00.DLL)");
    EXPECT_EQ(boxes[0].caption, u"VORTA Printer Port Uninstall");
    EXPECT_EQ(boxes[0].type, (UINT)MB_ICONWARNING);
    EXPECT_EQ(Differences(before, TakeRegistrySnapshot()), std::vector<std::string>());
}

// The uninstaller runs from C:\VKSETUP, and a program's own folder is normally searched for
// libraries. The same error as with no library at all shows that the copy there was not taken.
TEST_F(UninstallerProgramTest, ALanguageLibraryOutsideTheSystemFolderIsNotLoaded) {
    // A library of that name beside the uninstaller is not the system's.
    std::filesystem::rename(winapi_sim::HostPath(u"C:\\WINNT\\system32\\VKWUUE00.DLL"),
                            winapi_sim::HostPath(u"C:\\VKSETUP\\VKWUUE00.DLL"));
    EXPECT_EQ(RunUninstaller({IDOK}), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"Error=0000:007E\nLoadLibrary\n(VKWUUE00.DLL)"}));
}

// The times are milliseconds around a wait of 15 seconds. At 14000 the driver stops in time and
// its service is gone at once; at 16000, or when it never stops, it is still stopping when the
// uninstaller goes on, so it is only marked and disappears at the restart. The user reads the same
// closing text in all three cases.
TEST_F(UninstallerProgramTest, AServiceStoppingLongerThanFifteenSecondsIsLeftMarkedForDeletion) {
    struct Case {
        DWORD stopAfter;
        bool neverStops;
        DWORD stateAfter; // 0: gone
    } cases[] = {
        {14000, false, 0},
        {16000, false, SERVICE_STOP_PENDING},
        {0, true, SERVICE_STOP_PENDING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stopAfter);
        RunFromInstallFolder("VKWPIX00.EXE"); // installed again after the case before
        // Guards the reinstallation, whose exit code is not looked at: each case needs a service
        // that exists and is stopped before it is set running.
        ASSERT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_STOPPED);
        winapi_sim::SetServiceRunning(u"Vkwpdx00");
        winapi_sim::SetServiceBehaviour(u"Vkwpdx00", {c.stopAfter, c.neverStops, 3000});
        EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
        EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kConfirm, kRemoved}));
        EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), c.stateAfter);
        if (c.stateAfter != 0) {
            EXPECT_TRUE(winapi_sim::ServiceMarkedForDelete(u"Vkwpdx00"));
            // A second run leaves the service, already deleted, alone.
            EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
            // A service already marked for deletion does not count as installed, so the second run
            // reports nothing to remove.
            EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kConfirm, kNothing}));
            // The restart also clears the way for the next case, because the installer cannot make
            // the service again while the old one is marked.
            winapi_sim::RestartMachine();
            EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), 0u);
        }
    }
}

TEST_F(UninstallerProgramTest, AnInstallBeforeTheRestartFailsWhileTheDriverServiceIsGoingAway) {
    // The driver does not stop: the uninstall deletes its service, which goes at the restart.
    winapi_sim::SetServiceRunning(u"Vkwpdx00");
    winapi_sim::SetServiceBehaviour(u"Vkwpdx00", {0, true, 3000});
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    ASSERT_TRUE(winapi_sim::ServiceMarkedForDelete(u"Vkwpdx00"));

    // Installed again before that restart, the service would be gone after it.
    InstallerRun early = RunInstallerForWindow();
    // Exactly one report is expected, and it names the service as the step that failed.
    EXPECT_EQ(early.reports,
              (std::vector<std::pair<WPARAM, LPARAM>>{{SETUP_STATUS_FAILED, SETUP_STEP_SERVICE}}));
    // The failed installation has not taken the mark away, so the restart still removes the old
    // service.
    EXPECT_TRUE(winapi_sim::ServiceMarkedForDelete(u"Vkwpdx00"));

    // After the restart the install makes the service again.
    winapi_sim::RestartMachine();
    InstallerRun after = RunInstallerForWindow();
    EXPECT_EQ(after.reports,
              (std::vector<std::pair<WPARAM, LPARAM>>{{SETUP_STATUS_CHANGED, SETUP_STEP_NONE}}));
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_STOPPED);
    EXPECT_FALSE(winapi_sim::ServiceMarkedForDelete(u"Vkwpdx00"));
}

// A registry key that has subkeys cannot be removed with RegDeleteKey, so the other product keeps
// the product line's key alive. That must not count as a failure: the closing text and the missing
// service show that the remaining steps ran.
TEST_F(UninstallerProgramTest, AProductLineKeyWithAnotherProductStaysAndTheRestGoes) {
    HKEY other;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\VORTA\\YV-Mirth\\Another Product"), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kConfirm, kRemoved}));
    EXPECT_FALSE(KeyExists(kProductKey));
    EXPECT_TRUE(KeyExists(u"SOFTWARE\\VORTA\\YV-Mirth\\Another Product"));
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), 0u) << "the uninstall went on to the end";
}

// Restoring the driver value is the first change the uninstaller tries. If keys and service went
// before it, a failure would leave the spooler naming a monitor whose settings are gone.
TEST_F(UninstallerProgramTest, ADriverValueThatCannotBeRestoredStopsBeforeAnythingIsRemoved) {
    // The Local Port key has gone (another tool removed it).
    HKEY monitors;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors"),
                            0, KEY_ALL_ACCESS, &monitors),
              ERROR_SUCCESS);
    HKEY localPort;
    RegOpenKeyExW(monitors, WSTR("Local Port"), 0, KEY_ALL_ACCESS, &localPort);
    for (const char16_t *value : {u"Driver", u"Driver_YVBAK", u"PrtConf"})
        RegDeleteValueW(localPort, (LPCWSTR)value);
    // The handle is closed first because a deleted key lingers until the last handle to it is
    // closed.
    RegCloseKey(localPort);
    ASSERT_EQ(RegDeleteKeyW(monitors, WSTR("Local Port")), ERROR_SUCCESS);
    RegCloseKey(monitors);
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::u16string>{
                  kConfirm, u"The printer settings of the Local Port monitor could not be restored. "
                            u"Nothing was removed."}));
    EXPECT_TRUE(KeyExists(kProductKey));
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_STOPPED);
}

// Each case spoils one value and leaves the other as installed. In the first the backup is 304
// characters long; in the second the backup is fine, but no value names our monitor any more, so
// there is no place to put it; in the third the driver value itself is 300 characters long.
TEST_F(UninstallerProgramTest,
       ABackupThatCannotBeReadOrADriverValueNoLongerOursStopsBeforeAnythingIsRemoved) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::u16string, std::u16string>> values;
    } cases[] = {
        {"a backup longer than a driver name", {{u"Driver_YVBAK", std::u16string(300, u'x') + u".dll"}}},
        {"another product took the Local Port over", {{u"Driver", u"theirs.dll"}}},
        {"a driver value longer than a driver name", {{u"Driver", std::u16string(300, u'y')}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunFromInstallFolder("VKWPIX00.EXE"); // installed again after the case before
        for (const auto &v : c.values)
            PutString(kLocalPort, v.first, v.second);
        // Taken after the values were spoiled, so a difference could only come from the
        // uninstaller.
        RegistrySnapshot before = TakeRegistrySnapshot();
        EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::u16string>{
                      kConfirm, u"The printer settings of the Local Port monitor could not be restored. "
                                u"Nothing was removed."}));
        EXPECT_EQ(Differences(before, TakeRegistrySnapshot()), std::vector<std::string>());
        EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_STOPPED);
        // Since nothing was removed, the spoiled values are still there. Both are set to what an
        // installation leaves, so that one case does not carry over into the next.
        PutString(kLocalPort, u"Driver", u"Vkwpmx00.DLL");
        PutString(kLocalPort, u"Driver_YVBAK", u"localmon.dll");
    }
}

// The uninstaller looks for the value that names our monitor instead of assuming Driver. Here that
// is Driver_ORG, so it receives "localmon.dll" while Driver keeps "theirs.dll". The spelling
// "VKWPMX00.dll" differs from the installed "Vkwpmx00.DLL", so the match has to ignore case.
TEST_F(UninstallerProgramTest, TheBackupGoesBackIntoTheDriverValueThatStillNamesOurMonitor) {
    // Another product wrapped the Local Port after us: it kept our name in Driver_ORG.
    PutString(kLocalPort, u"Driver_ORG", u"VKWPMX00.dll");
    PutString(kLocalPort, u"Driver", u"theirs.dll");
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{kConfirm, kRemoved}));
    EXPECT_EQ(ReadString(kLocalPort, u"Driver_ORG"), u"localmon.dll");
    EXPECT_EQ(ReadString(kLocalPort, u"Driver"), u"theirs.dll");
    EXPECT_FALSE(ValueExists(kLocalPort, u"Driver_YVBAK"));
    EXPECT_FALSE(KeyExists(kProductKey));
}

// A missing backup is treated differently from an unreadable one: there is no earlier name to give
// back, so Driver goes on naming our monitor, yet the removal continues and the product key goes.
TEST_F(UninstallerProgramTest, WithoutABackupTheDriverValuesStayAndTheKeysStillGo) {
    HKEY k;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port"),
                  0, KEY_ALL_ACCESS, &k);
    RegDeleteValueW(k, WSTR("Driver_YVBAK"));
    RegCloseKey(k);
    EXPECT_EQ(RunUninstaller({IDYES, IDOK}), 0);
    EXPECT_EQ(ReadString(kLocalPort, u"Driver"), u"Vkwpmx00.DLL");
    EXPECT_FALSE(KeyExists(kProductKey));
}

} // namespace
