// VKWPIX00.EXE run as a program of its own against a simulated machine, started by a "setup
// program" (a window of this test named with /W32:) or on its own: its reports, what it leaves on
// the machine, a second run that changes nothing, an upgrade over older files, and its failures.
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>

#include <winapi_sim.h>
#include <winapi_sim_faults.h>
#include <winapi_sim_hardware.h>
#include <winapi_sim_machine.h>
#include <winapi_sim_security.h>
#include <winapi_sim_spooler.h>

#include "setup_machine.h"
#include "setup_result.h"

namespace {

using namespace setup_testing;
using Reports = std::vector<std::pair<WPARAM, LPARAM>>;

const std::u16string kProductKey = u"SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port";
const std::u16string kLocalPort = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port";
// Ends in "\", so a file name, or "Drivers\" and a name, is appended directly.
const std::u16string kSystem = u"C:\\WINNT\\system32\\";

class InstallerProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PrepareMachine();
        PutInstallFolder();
    }
    // As a member it is constructed before SetUp fills the machine and destroyed after the test
    // body, so no test sees another's files or keys.
    winapi_sim::ScopedRoot root_;
};

TEST_F(InstallerProgramTest, AnInstallReportsItsChangesOnceAndASecondOneChangesNothing) {
    InstallerRun first = RunInstallerForWindow();
    // With a window named, the outcome travels in the posted message and the exit code stays 0.
    EXPECT_EQ(first.exitCode, 0);
    // The whole list is compared, so a report posted twice would fail here too.
    EXPECT_EQ(first.reports, (Reports{{SETUP_STATUS_CHANGED, SETUP_STEP_NONE}}));

    for (const char16_t *name : {u"Drivers\\VKWPDX00.SYS", u"VKWPMX00.DLL", u"VKWPLX00.DLL", u"VKWPEX00.EXE",
                                 u"VKWPSE00.DLL", u"VKWPHE.HLP"})
        EXPECT_TRUE(Exists(kSystem + name)) << Utf8(name);
    // This is -1 as a DWORD, also the fallback ApplyIniNumber is given for a settings file that
    // does not name the value.
    EXPECT_EQ(ReadDword(kProductKey, u"PortAllocTOut"), 0xFFFFFFFFu);
    // StoreConfigFileBlob puts the file's last-write time, two DWORDs or 8 bytes, ahead of the
    // table's own bytes.
    EXPECT_EQ(ReadBinary(kProductKey, u"PrtConfYV").size(), ProductLineTableFile().size() + 8);
    EXPECT_EQ(ReadString(kLocalPort, u"Driver"), u"Vkwpmx00.DLL");
    // HookLocalPortMonitor saves the former driver name before it overwrites the value, so both
    // must be checked.
    EXPECT_EQ(ReadString(kLocalPort, u"Driver_YVBAK"), u"localmon.dll");
    // CreateServiceA registers the driver for automatic start but does not start it; the upgrade
    // test below sees it running after a restart.
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_STOPPED);
    // CreateEventLogSource returns nothing and its failure is not reported, so only reading the
    // values back shows that it worked.
    const std::u16string source = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\System\\Vkwpdx00";
    EXPECT_EQ(ReadString(source, u"EventMessageFile"),
              u"%SystemRoot%\\System32\\NetMsg.dll;%SystemRoot%\\System32\\Drivers\\VKWPDX00.SYS");
    EXPECT_EQ(ReadDword(source, u"TypesSupported"), 7u);

    // The second run finds everything in place: it reports "unchanged" and writes nothing.
    RegistrySnapshot registry = TakeRegistrySnapshot();
    auto files = FileSnapshot();
    // Recording starts after the first install, so the counts below belong to the second run
    // alone.
    winapi_sim::RecordProgramCalls();
    InstallerRun second = RunInstallerForWindow();
    EXPECT_EQ(second.reports, (Reports{{SETUP_STATUS_UNCHANGED, SETUP_STEP_NONE}}));
    winapi_sim::ProgramCallCounts calls = winapi_sim::ProgramCalls();
    EXPECT_EQ(calls.programs, 1);
    // Stricter than comparing snapshots: rewriting a value with the same data would leave them
    // equal but count here. CreateEventLogSource writes its values without looking first, so a
    // second run must not reach it.
    EXPECT_EQ(calls.registry[winapi_sim::RegistryCall::Write], 0);
    EXPECT_EQ(calls.registry[winapi_sim::RegistryCall::Delete], 0);
    // Guards the two zeros above, which a run that never got to the registry would also give.
    EXPECT_GT(calls.registry[winapi_sim::RegistryCall::Read], 0) << "it did look";
    EXPECT_EQ(Differences(registry, TakeRegistrySnapshot()), std::vector<std::string>());
    EXPECT_EQ(FileSnapshot(), files);

    // Started without a setup program's window, it reports through its exit code.
    EXPECT_EQ(RunFromInstallFolder("VKWPIX00.EXE"), SETUP_EXIT_CODE(SETUP_STATUS_UNCHANGED, SETUP_STEP_NONE));
}

TEST_F(InstallerProgramTest, AnUpgradeOverAnOlderMonitorFinishesAtTheNextRestart) {
    PutInstallFolder({true, false, true});
    winapi_sim::InstallModule(kSystem + u"VKWPMX00.DLL", OLDPKG_PATH);
    // Status 2 and step 0 give 2 * 16 + 0 = 32; a replacement that still waits for the restart
    // already counts as a change.
    EXPECT_EQ(RunFromInstallFolder("VKWPIX00.EXE"), SETUP_EXIT_CODE(SETUP_STATUS_CHANGED, SETUP_STEP_NONE));
    // MakeTempTargetName cuts the name at its first "." and takes the first free number, here 000.
    EXPECT_TRUE(Exists(kSystem + u"VKWPMX00.000"));
    // One move makes one pair: the file, then its new name, where "!" allows replacing. A separate
    // deletion of the old DLL would add a second pair.
    EXPECT_EQ(winapi_sim::PendingFileRenames(),
              (std::vector<std::u16string>{u"\\??\\C:\\WINNT\\system32\\VKWPMX00.000",
                                           u"!\\??\\C:\\WINNT\\system32\\VKWPMX00.DLL"}));
    // Until the restart the spooler would load the old monitor.
    DWORD handle = 0;
    // A size above zero shows that a DLL with a version block still stands under the target name
    // before the restart.
    std::vector<BYTE> block(GetFileVersionInfoSizeW(WSTR("C:\\WINNT\\system32\\VKWPMX00.DLL"), &handle));
    ASSERT_FALSE(block.empty());
    winapi_sim::RestartMachine();
    EXPECT_FALSE(Exists(kSystem + u"VKWPMX00.000"));
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_RUNNING)
        << "the driver starts with the machine";
    // VerQueryValueW points this into block, so block must not be resized while it is in use.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    block.resize(GetFileVersionInfoSizeW(WSTR("C:\\WINNT\\system32\\VKWPMX00.DLL"), &handle));
    ASSERT_TRUE(
        GetFileVersionInfoW(WSTR("C:\\WINNT\\system32\\VKWPMX00.DLL"), 0, (DWORD)block.size(), block.data()));
    ASSERT_TRUE(VerQueryValueW(block.data(), WSTR("\\"), (LPVOID *)&fixed, &length));
    // The high word is the major version and the low word the minor one: 0x0004 and 0x0000 are
    // 4.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00040000u);

    // The spooler loads the new monitor.
    winapi_sim::SetProcessAccount(winapi_sim::Account::System);
    WriteProfileStringW(WSTR("ports"), WSTR("FILE:"), WSTR(""));
    winapi_sim::LoadedMonitor monitor = winapi_sim::LoadPortMonitor(u"Local Port");
    EXPECT_NE(monitor.table, nullptr) << monitor.error;
    winapi_sim::UnloadPortMonitor(monitor);
}

TEST_F(InstallerProgramTest, AnInstallFromALongFolderCopiesEveryFile) {
    // Compressed files are expanded through LZ32, the others installed through the version library:
    // both take at most 127 characters of path, fewer than this folder has.
    PutInstallFolder({true, true, true});
    const std::u16string folder =
        u"C:\\Downloads from the VORTA support site\\VORTA YV Printer Port package for "
        u"Windows NT 4.0\\Unpacked by the setup program when it first started on this "
        u"computer";
    // Keeps the test meaningful if the name is ever shortened: below the 127-character limit it
    // would prove nothing. It must also leave room for file names within MAX_PATH, or JoinPath
    // fails.
    ASSERT_GE(folder.size(), 150u);
    std::filesystem::path host = winapi_sim::HostPath(folder);
    // Just the parent is created; the rename below moves the whole install folder to the last
    // name.
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::rename(winapi_sim::HostPath(u"C:\\VKSETUP"), host);

    // The single quotes keep a path with spaces one word for the shell. No window is named, so the
    // result comes back as the exit code.
    int status = std::system(("'" + (host / "VKWPIX00.EXE").string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), SETUP_EXIT_CODE(SETUP_STATUS_CHANGED, SETUP_STEP_NONE));
    for (const char16_t *name : {u"Drivers\\VKWPDX00.SYS", u"VKWPMX00.DLL", u"VKWPLX00.DLL", u"VKWPEX00.EXE",
                                 u"VKWPSE00.DLL", u"VKWPHE.HLP"})
        EXPECT_TRUE(Exists(kSystem + name)) << Utf8(name);
    EXPECT_EQ(ReadBinary(kProductKey, u"PrtConfYV").size(), ProductLineTableFile().size() + 8);
    EXPECT_EQ(ReadString(kLocalPort, u"Driver"), u"Vkwpmx00.DLL");
}

TEST_F(InstallerProgramTest, FailuresAreReportedWithTheirStep) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        LPARAM step;
        // Stays true where a case leaves it out; PrepareMachine takes it, because this condition
        // must hold before arrange runs.
        bool hardware = true;
    } cases[] = {
        {"no administrator", [] { winapi_sim::SetMachineAccount(winapi_sim::Account::User); },
         SETUP_STEP_ADMIN},
        {"no hardware description", [] {}, SETUP_STEP_STARTUP, false},
        {"a printer table missing",
         [] { std::filesystem::remove(winapi_sim::HostPath(u"C:\\VKSETUP\\VKWPTX00.SYS")); },
         SETUP_STEP_REGISTRY},
        {"no help file",
         [] {
             // CopyPackageFiles fails on a row whose pattern finds no file, so a missing file ends
             // the step instead of being skipped.
             PutInstallFolder({false, false, false, {u"VKWPHE.HLP"}});
         },
         SETUP_STEP_FILES},
        {"a monitor file that cannot be compared",
         [] { winapi_sim::PutFile(u"C:\\WINNT\\system32\\VKWPMX00.DLL", "no version block"); },
         SETUP_STEP_FILES},
        {"no driver value of the Local Port monitor",
         [] {
             HKEY k;
             RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                           WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port"), 0,
                           KEY_SET_VALUE, &k);
             // With no driver value found under any of its three names, HookLocalPortMonitor
             // returns FALSE before it writes a backup.
             RegDeleteValueW(k, WSTR("Driver"));
             RegCloseKey(k);
         },
         SETUP_STEP_REGISTRY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        winapi_sim::ScopedRoot machine;
        PrepareMachine(c.hardware);
        PutInstallFolder();
        c.arrange();
        // Taken after arrange, so that the case's own changes are not counted as the installer's.
        RegistrySnapshot before = TakeRegistrySnapshot();
        InstallerRun run = RunInstallerForWindow();
        EXPECT_EQ(run.reports, (Reports{{SETUP_STATUS_FAILED, c.step}}));
        // Only these two steps promise an untouched registry. A later failure can leave earlier
        // writes: with VKWPTX00.SYS missing, PrtConf is stored before PrtConfYV fails.
        if (c.step == SETUP_STEP_ADMIN || c.step == SETUP_STEP_STARTUP) {
            EXPECT_EQ(Differences(before, TakeRegistrySnapshot()), std::vector<std::string>())
                << "nothing written";
        }
        // The case is found by its text, so rewording "no help file" in the table would silently
        // skip this check.
        if (c.step == SETUP_STEP_FILES && std::string(c.what) == "no help file") {
            EXPECT_TRUE(Exists(kSystem + u"VKWPSE00.DLL")) << "the files before it were copied";
        }
        // This second run meets the machine the first one left, and must fail at the same step: 48
        // + 7 = 55 for the missing rights, 48 + 1 = 49 for the files.
        EXPECT_EQ(RunFromInstallFolder("VKWPIX00.EXE", "/Q"), SETUP_EXIT_CODE(SETUP_STATUS_FAILED, c.step))
            << "without a window the exit code tells the same";
        winapi_sim::SetMachineAccount(winapi_sim::Account::Administrator);
    }
}

TEST_F(InstallerProgramTest, OnAnNecPc98MachineNothingIsInstalled) {
    // Only the first nine characters, "NEC PC-98", are compared; the model after them does not
    // matter.
    winapi_sim::PutHardwareString(u"HARDWARE\\DESCRIPTION\\System", u"Identifier", u"NEC PC-9821 Xa");
    RegistrySnapshot before = TakeRegistrySnapshot();
    InstallerRun run = RunInstallerForWindow();
    // CheckNecPc98Machine returns 0 here, which counts as success with nothing changed, not as a
    // failure.
    EXPECT_EQ(run.reports, (Reports{{SETUP_STATUS_UNCHANGED, SETUP_STEP_NONE}}));
    EXPECT_EQ(Differences(before, TakeRegistrySnapshot()), std::vector<std::string>());
    EXPECT_FALSE(Exists(kSystem + u"VKWPMX00.DLL"));
}

TEST_F(InstallerProgramTest, AnInstallerThatCannotFindItsOwnFolderFails) {
    // Started from outside drive C:, it has no Windows name and so no install folder.
    int status = std::system((std::string("'") + VKWPIX00_PATH + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // InitFolderPaths belongs to the registry step, so its failure gives 48 + 3 = 51.
    EXPECT_EQ(WEXITSTATUS(status), SETUP_EXIT_CODE(SETUP_STATUS_FAILED, SETUP_STEP_REGISTRY));
    // UpdateProductKey stops before UpdateProductKeyValues, which would have created the key.
    EXPECT_FALSE(KeyExists(kProductKey));
}

} // namespace
