// The installer's steps one by one, in this process, against a simulated machine: the product
// key and its values, the file copies by their rules, the driver service and the take-over of the
// "Local Port" monitor, with faults injected where a step must fail soundly.
#include <gtest/gtest.h>

#include <winapi_sim.h>
#include <winapi_sim_faults.h>
#include <winapi_sim_machine.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "installer_state.h"
#include "setup_keys.h"
#include "setup_machine.h"

namespace {

using namespace setup_testing;
using winapi_sim::PutFile;
using winapi_sim::RegistryCall;

// Reads in binary mode so that a module compares byte for byte. A path that can't be opened gives
// an empty string instead of an error, so a failed comparison with an empty side points to the
// path first.
std::string HostFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::u16string kProductKey = u"SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port";
const std::u16string kLocalPort = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port";
const std::u16string kSystem = u"C:\\WINNT\\system32\\";

// Builds the value a stored table must have: the low and then the high half of the time, four
// bytes each, followed by the file's bytes. A table of 10 bytes therefore makes a value of 18.
std::vector<BYTE> Blob(FILETIME time, const std::vector<uint8_t> &file) {
    // Sized once and filled (GCC 12 misreads a vector insert after a small start).
    std::vector<BYTE> blob(8 + file.size());
    std::memcpy(blob.data(), &time.dwLowDateTime, 4);
    std::memcpy(blob.data() + 4, &time.dwHighDateTime, 4);
    // An empty vector may hand out a null pointer, which memcpy must not get even for a length of
    // 0.
    if (!file.empty())
        std::memcpy(blob.data() + 8, file.data(), file.size());
    return blob;
}

// Creates the key when it is absent and opens it otherwise, so a case can plant a value right
// after its key was deleted. The ASSERT inside leaves only this helper; the calling test goes on.
void PutBinary(const std::u16string &key, const std::u16string &value, const std::vector<BYTE> &data) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, (LPCWSTR)value.c_str(), 0, REG_BINARY, data.data(), (DWORD)data.size());
    RegCloseKey(k);
}

// FILETIME counts units of 100 ns, 10,000,000 to the second. The halves are joined to 64 bits
// before adding because an hour is 36,000,000,000 units, more than the low half can hold, and the
// carry has to reach the high half.
FILETIME Later(FILETIME t, DWORD seconds) {
    uint64_t v = ((uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime) + (uint64_t)seconds * 10000000u;
    return FILETIME{(DWORD)v, (DWORD)(v >> 32)};
}

// The simulated machine lives as long as the fixture object, and gtest makes a new one for each
// test, so no test sees another's registry or files. root_ is constructed before SetUp runs, which
// the machine and package set up there depend on.
class InstallerStepsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PrepareMachine();
        PutInstallFolder();
        // Clears the result flags too, so a flag that is TRUE after a step was set by that step.
        // Both folder names then get their closing backslash, the form in which the steps are
        // given them here.
        std::memset(&state_, 0, sizeof(state_));
        std::strcpy(state_.installFolder, "C:\\VKSETUP\\");
        std::strcpy(state_.systemFolder, "C:\\WINNT\\system32\\");
    }
    // Keeps the folders but clears the three result flags. A repeated step is run on such a copy;
    // with state_ itself a TRUE left by the first run would look like a change made by the second.
    InstallerState Fresh() {
        InstallerState s = state_;
        s.filesChanged = s.serviceCreated = s.registryChanged = FALSE;
        return s;
    }

    winapi_sim::ScopedRoot root_;
    InstallerState state_;
};

// Runs the step three times on one machine: on an empty product key, again with nothing new, and
// with a newer data file and other settings. Only the first and third run may report a registry
// change.
TEST_F(InstallerStepsTest, TheProductKeyGetsTheTablesAndSettingsOnceOnly) {
    ASSERT_TRUE(UpdateProductKeyValues(&state_));
    EXPECT_TRUE(state_.registryChanged);
    EXPECT_EQ(ReadBinary(kProductKey, u"PrtConf"), Blob(PackageTime(), GeneralTableFile()));
    EXPECT_EQ(ReadBinary(kProductKey, u"PrtConfYV"), Blob(PackageTime(), ProductLineTableFile()));
    EXPECT_EQ(ReadDword(kProductKey, u"PortAllocTOut"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadDword(kProductKey, u"GetPrtIDTime"), 1u);

    InstallerState again = Fresh();
    // The count of writes is compared as well as the flag, because writing the same data again
    // would leave the values equal and go unnoticed.
    int writes = winapi_sim::RegistryCalls(RegistryCall::Write);
    ASSERT_TRUE(UpdateProductKeyValues(&again));
    EXPECT_FALSE(again.registryChanged);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Write), writes);

    // A newer data file replaces its table; the settings follow the file.
    SetWriteTime(u"C:\\VKSETUP\\VKWPTX00.SYS", Later(PackageTime(), 60));
    // The settings carry no time of their own in the registry: 5000 and 0 replace the stored
    // numbers simply because the file now says so. The second line also has blanks around its
    // equals sign, which must not get into the number.
    PutFile(u"C:\\VKSETUP\\VKWPIX00.INI", "[IX00]\r\nPortAllocTOut=5000\r\nGetPrtIDTime = 0\r\n");
    InstallerState newer = Fresh();
    ASSERT_TRUE(UpdateProductKeyValues(&newer));
    EXPECT_TRUE(newer.registryChanged);
    // The table's bytes are the same as before and only its file is 60 seconds younger, so the two
    // values differ in nothing but the eight bytes of time in front.
    EXPECT_EQ(ReadBinary(kProductKey, u"PrtConfYV"), Blob(Later(PackageTime(), 60), ProductLineTableFile()));
    EXPECT_EQ(ReadDword(kProductKey, u"PortAllocTOut"), 5000u);
    EXPECT_EQ(ReadDword(kProductKey, u"GetPrtIDTime"), 0u);
}

// Two sources compete for PrtConf: the value under the Local Port key and the package's data file.
// The Local Port value wins unless it is older, so at equal times it is still taken, with its own
// time and bytes. One of fewer than 8 bytes has no readable time and loses to the data file.
TEST_F(InstallerStepsTest, AnOlderPackagesTableIsTakenOverFromTheLocalPortKeyWhenNewer) {
    std::vector<uint8_t> oldTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char *what;
        std::vector<BYTE> localPort;
        std::vector<BYTE> stored; // the product key's before the step (empty: none)
        std::vector<BYTE> result;
    } cases[] = {
        {"newer than the data file",
         Blob(Later(PackageTime(), 3600), oldTable),
         {},
         Blob(Later(PackageTime(), 3600), oldTable)},
        {"older than the data file",
         Blob(Later(PackageTime(), 0) /* equal */, oldTable),
         {},
         Blob(PackageTime(), oldTable)},
        {"too short to hold its time", {1, 2, 3}, {}, Blob(PackageTime(), GeneralTableFile())},
        {"over a stored value too short to hold its time",
         Blob(Later(PackageTime(), 3600), oldTable),
         {9, 9},
         Blob(Later(PackageTime(), 3600), oldTable)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HKEY product;
        // Each case must start without the table the case before it stored, which would otherwise
        // take part in the comparison of ages. In the first round there may be no key to delete,
        // so the result is not looked at.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (LPCWSTR)kProductKey.c_str());
        if (!c.stored.empty())
            PutBinary(kProductKey, u"PrtConf", c.stored);
        PutBinary(kLocalPort, u"PrtConf", c.localPort);
        InstallerState s = Fresh();
        ASSERT_TRUE(UpdateProductKeyValues(&s));
        EXPECT_EQ(ReadBinary(kProductKey, u"PrtConf"), c.result);
        (void)product;
    }
}

// A bad number has to fail the step before PortAllocTOut is written. The last text is refused
// although its value would be plain 500, so a long run of digits is not accepted for its value
// alone.
TEST_F(InstallerStepsTest, SettingsThatAreNoNumbersOrAMissingTableFailTheStep) {
    for (const char *setting : {"forever", "0x1F4", "500 ms", "00000000000000000000000000000000000500"}) {
        SCOPED_TRACE(setting);
        PutFile(u"C:\\VKSETUP\\VKWPIX00.INI", std::string("[IX00]\r\nPortAllocTOut=") + setting + "\r\n");
        EXPECT_FALSE(UpdateProductKeyValues(&state_));
        EXPECT_FALSE(ValueExists(kProductKey, u"PortAllocTOut")) << "nothing is stored";
    }
    // An empty file is no error, unlike a setting that is there but unreadable. This run also
    // shows that the failed ones before it left nothing behind that stops a later success.
    PutFile(u"C:\\VKSETUP\\VKWPIX00.INI", "");
    ASSERT_TRUE(UpdateProductKeyValues(&state_)) << "a missing setting takes its default";
    EXPECT_EQ(ReadDword(kProductKey, u"PortAllocTOut"), 0xFFFFFFFFu);
    // The product key already holds its values from the run before, yet the step fails without
    // this data file: stored values do not stand in for a file the package lacks.
    std::filesystem::remove(winapi_sim::HostPath(u"C:\\VKSETUP\\HALCOR01.SYS"));
    EXPECT_FALSE(UpdateProductKeyValues(&state_));
}

TEST_F(InstallerStepsTest, AFreshSystemFolderGetsEveryFileAndKeepsTheirDates) {
    // The first two flags deliver the monitor and the help file compressed, so this run covers
    // expanding as well as plain copying.
    PutInstallFolder({true, true, true});
    ASSERT_TRUE(CopyPackageFiles(&state_));
    EXPECT_TRUE(state_.filesChanged);
    for (const char16_t *name : {u"Drivers\\VKWPDX00.SYS", u"VKWPMX00.DLL", u"VKWPLX00.DLL", u"VKWPEX00.EXE",
                                 u"VKWPSE00.DLL", u"VKWPHE.HLP"})
        EXPECT_TRUE(Exists(kSystem + name)) << Utf8(name);
    EXPECT_EQ(Read(kSystem + u"VKWPHE.HLP"), "VORTA YV Printer Port help");
    // Expanded files take the time of their compressed source, copies keep theirs.
    for (const char16_t *name : {u"VKWPHE.HLP", u"VKWPMX00.DLL", u"Drivers\\VKWPDX00.SYS"}) {
        // Both times need a variable of their own, since CompareFileTime takes addresses and the
        // helpers return values.
        FILETIME t = WriteTime(kSystem + name), package = PackageTime();
        EXPECT_EQ(CompareFileTime(&t, &package), 0) << Utf8(name);
    }

    // Again: everything there is as new, nothing is written.
    auto files = FileSnapshot();
    InstallerState again = Fresh();
    ASSERT_TRUE(CopyPackageFiles(&again));
    EXPECT_FALSE(again.filesChanged);
    EXPECT_EQ(FileSnapshot(), files);
    EXPECT_TRUE(winapi_sim::PendingFileRenames().empty());
}

// Files that already exist are not overwritten in place. The new one is put beside the old under a
// free numbered name and a move is noted for the restart. The monitor is judged by its version,
// the help file, which has none, by its date.
TEST_F(InstallerStepsTest, AnOlderFileIsReplacedAtTheNextRestart) {
    PutInstallFolder({true});
    winapi_sim::InstallModule(kSystem + u"VKWPMX00.DLL", OLDPKG_PATH);
    PutFile(kSystem + u"VKWPMX00.000"); // the first temporary name is taken
    PutFile(kSystem + u"VKWPHE.HLP", "older help");
    SetWriteTime(kSystem + u"VKWPHE.HLP", FILETIME{0, 0x01D00000});
    ASSERT_TRUE(CopyPackageFiles(&state_));
    EXPECT_TRUE(state_.filesChanged);
    EXPECT_TRUE(Exists(kSystem + u"VKWPMX00.001"));
    // Each move is a pair of strings, source and then target, and the exclamation mark allows the
    // target to be replaced. The monitor comes before the help file because the copy list has them
    // in that order. Its name ends in .001 since .000 was taken; the help file still gets .000.
    EXPECT_EQ(winapi_sim::PendingFileRenames(),
              (std::vector<std::u16string>{
                  u"\\??\\C:\\WINNT\\system32\\VKWPMX00.001", u"!\\??\\C:\\WINNT\\system32\\VKWPMX00.DLL",
                  u"\\??\\C:\\WINNT\\system32\\VKWPHE.000", u"!\\??\\C:\\WINNT\\system32\\VKWPHE.HLP"}));
    // The restart carries out the noted moves. Until then the old files are still in place, so the
    // new contents can only be checked after it, and the temporary name is gone because the file
    // was moved, not copied.
    winapi_sim::RestartMachine();
    EXPECT_EQ(Read(kSystem + u"VKWPMX00.DLL"), HostFile(VKWPMX00_PATH));
    EXPECT_EQ(Read(kSystem + u"VKWPHE.HLP"), "VORTA YV Printer Port help");
    EXPECT_FALSE(Exists(kSystem + u"VKWPMX00.001"));
}

// The installed help is very old, and a package 7200 seconds past the package time waits to
// replace it. The next package, at 3600, is newer than the installed file but older than the
// waiting one, so it must change nothing. One at 9000 beats both.
TEST_F(InstallerStepsTest, ASecondInstallBeforeTheRestartComparesWithTheFileWaitingForIt) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "expanded" : "copied");
        const std::u16string source = compressed ? u"C:\\VKSETUP\\VKWPHE.HL_" : u"C:\\VKSETUP\\VKWPHE.HLP";
        // The first round ends with a help file dated 9000 seconds on, which would be newer than
        // the second round's first package. With all targets removed, each round starts alike and
        // only the old help planted below needs a restart.
        for (const char16_t *name : {u"VKWPMX00.DLL", u"VKWPLX00.DLL", u"VKWPEX00.EXE", u"VKWPSE00.DLL",
                                     u"VKWPHE.HLP", u"Drivers\\VKWPDX00.SYS"})
            std::filesystem::remove(winapi_sim::HostPath(kSystem + name));
        PutFile(kSystem + u"VKWPHE.HLP", "oldest help");
        SetWriteTime(kSystem + u"VKWPHE.HLP", FILETIME{0, 0x01D00000});
        PutInstallFolder({false, compressed});

        // The first package's help waits for the restart; then an older package is installed.
        SetWriteTime(source, Later(PackageTime(), 7200));
        InstallerState first = Fresh();
        ASSERT_TRUE(CopyPackageFiles(&first));
        std::vector<std::u16string> waiting = winapi_sim::PendingFileRenames();
        // Two strings are one move. The other targets were absent, so their files went straight
        // into place without a note.
        ASSERT_EQ(waiting.size(), 2u);
        SetWriteTime(source, Later(PackageTime(), 3600));
        InstallerState older = Fresh();
        ASSERT_TRUE(CopyPackageFiles(&older));
        EXPECT_FALSE(older.filesChanged);
        EXPECT_EQ(winapi_sim::PendingFileRenames(), waiting);
        EXPECT_FALSE(Exists(kSystem + u"VKWPHE.001")) << "its copy went again";

        // A newer one still takes the place of the waiting file.
        SetWriteTime(source, Later(PackageTime(), 9000));
        InstallerState newer = Fresh();
        ASSERT_TRUE(CopyPackageFiles(&newer));
        EXPECT_TRUE(newer.filesChanged);
        // The earlier note stays and the new pair is added behind it, four strings in all. The
        // restart works through them in order, so the last move decides which file remains.
        EXPECT_EQ(winapi_sim::PendingFileRenames().size(), 4u);
        winapi_sim::RestartMachine();
        FILETIME installed = WriteTime(kSystem + u"VKWPHE.HLP"), newest = Later(PackageTime(), 9000);
        EXPECT_EQ(CompareFileTime(&installed, &newest), 0);
    }
}

// An existing target without a version can't be judged older or newer. The step then fails instead
// of guessing, and no move may be left noted for the file.
TEST_F(InstallerStepsTest, AFileThatCannotBeComparedFailsTheStep) {
    PutFile(kSystem + u"VKWPLX00.DLL", "no version block");
    EXPECT_FALSE(CopyPackageFiles(&state_));
    EXPECT_TRUE(winapi_sim::PendingFileRenames().empty());
}

TEST_F(InstallerStepsTest, ARestartMoveThatFailsFailsTheStepAndLeavesNoTemporaryFile) {
    PutInstallFolder({true});
    winapi_sim::InstallModule(kSystem + u"VKWPMX00.DLL", OLDPKG_PATH);
    // The first registry write of the step is the note of the move.
    winapi_sim::FailRegistryCall(RegistryCall::Write, 1, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyPackageFiles(&state_));
    // The new file is already copied under its temporary name when the move is noted. Without this
    // clean-up every failed attempt would leave another numbered file in the system folder.
    EXPECT_FALSE(Exists(kSystem + u"VKWPMX00.000"));
    EXPECT_TRUE(winapi_sim::PendingFileRenames().empty());
}

TEST_F(InstallerStepsTest, AHelpFileThatCannotBeCopiedIsLeftOutQuietly) {
    // A share mode of 0 keeps everyone else from opening the file while this handle is open, so
    // the file is found by the search but its copy fails.
    HANDLE held =
        CreateFileW(WSTR("C:\\VKSETUP\\VKWPHE.HLP"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CopyPackageFiles(&state_));
    CloseHandle(held);
    EXPECT_FALSE(Exists(kSystem + u"VKWPHE.HLP"));
    EXPECT_TRUE(Exists(kSystem + u"VKWPSE00.DLL"));
}

TEST_F(InstallerStepsTest, EveryPatternMustFindAFile) {
    PutInstallFolder({false, false, false, {u"VKWPHE.HLP"}});
    // SetUp has already put a complete package into the folder, so the help file must be deleted
    // from the disk as well. A pattern that finds nothing fails the step, whereas a help file that
    // is found but can't be copied does not.
    std::filesystem::remove(winapi_sim::HostPath(u"C:\\VKSETUP\\VKWPHE.HLP"));
    EXPECT_FALSE(CopyPackageFiles(&state_));
    EXPECT_TRUE(Exists(kSystem + u"VKWPSE00.DLL")) << "the rows before it were copied";
}

TEST_F(InstallerStepsTest, TheDriverServiceIsCreatedOnce) {
    ASSERT_TRUE(InstallDriverService(&state_));
    EXPECT_TRUE(state_.serviceCreated);
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Services\\Vkwpdx00";
    EXPECT_EQ(ReadDword(key, u"Type"), (DWORD)SERVICE_KERNEL_DRIVER);
    EXPECT_EQ(ReadDword(key, u"Start"), (DWORD)SERVICE_AUTO_START);
    EXPECT_EQ(ReadDword(key, u"ErrorControl"), (DWORD)SERVICE_ERROR_NORMAL);
    EXPECT_EQ(ReadString(key, u"ImagePath"), u"C:\\WINNT\\system32\\Drivers\\VKWPDX00.SYS");
    // The step only registers the driver and does not start it; the automatic start type leaves
    // that to the next system start.
    EXPECT_EQ(winapi_sim::ServiceState(u"Vkwpdx00"), (DWORD)SERVICE_STOPPED);
    // An existing service counts as success, but serviceCreated stays FALSE, so the flag tells a
    // service made by this run from one that was there before.
    InstallerState again = Fresh();
    ASSERT_TRUE(InstallDriverService(&again));
    EXPECT_FALSE(again.serviceCreated);
}

// The values are tried in the order Driver_ORG2, Driver_ORG, Driver, and only the first one
// present is changed. With Driver "localmon.dll" and Driver_ORG "other.dll", Driver keeps its
// text, Driver_ORG gets our name and Driver_YVBAK keeps "other.dll". Our own name is recognised in
// any case and left as it is spelt; a key without these values fails the step.
TEST_F(InstallerStepsTest, TheLocalPortMonitorIsTakenOverThroughItsDriverValueChain) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::u16string, std::u16string>> values;
        BOOL ok;
        std::vector<std::pair<std::u16string, std::u16string>> after;
        BOOL changed;
    } cases[] = {
        {"Driver only",
         {{u"Driver", u"localmon.dll"}},
         TRUE,
         {{u"Driver", u"Vkwpmx00.DLL"}, {u"Driver_YVBAK", u"localmon.dll"}},
         TRUE},
        {"Driver_ORG before Driver",
         {{u"Driver", u"localmon.dll"}, {u"Driver_ORG", u"other.dll"}},
         TRUE,
         {{u"Driver", u"localmon.dll"}, {u"Driver_ORG", u"Vkwpmx00.DLL"}, {u"Driver_YVBAK", u"other.dll"}},
         TRUE},
        {"Driver_ORG2 first",
         {{u"Driver_ORG", u"a.dll"}, {u"Driver_ORG2", u"b.dll"}},
         TRUE,
         {{u"Driver_ORG", u"a.dll"}, {u"Driver_ORG2", u"Vkwpmx00.DLL"}, {u"Driver_YVBAK", u"b.dll"}},
         TRUE},
        {"already ours", {{u"Driver", u"VKWPMX00.dll"}}, TRUE, {{u"Driver", u"VKWPMX00.dll"}}, FALSE},
        {"no driver value", {}, FALSE, {}, FALSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (LPCWSTR)kLocalPort.c_str());
        HKEY k;
        // The key is made again but left empty, so that the last case meets a key without a driver
        // value and not a missing key.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)kLocalPort.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &k, nullptr);
        RegCloseKey(k);
        for (const auto &v : c.values)
            PutString(kLocalPort, v.first, v.second);
        InstallerState s = Fresh();
        EXPECT_EQ(HookLocalPortMonitor(&s), c.ok);
        EXPECT_EQ(s.registryChanged, c.changed);
        for (const auto &v : c.after)
            EXPECT_EQ(ReadString(kLocalPort, v.first), v.second) << Utf8(v.first);
        // Only the case that is already ours expects a single value. A backup there would record
        // our own monitor as the one to go back to.
        if (c.after.size() == 1) {
            EXPECT_FALSE(ValueExists(kLocalPort, u"Driver_YVBAK"));
        }
    }
    // A write that fails takes the backup away again.
    PutString(kLocalPort, u"Driver", u"localmon.dll");
    // Armed after PutString, whose own write must not use up the fault. The step writes the backup
    // first and the driver value second, so the second write fails while a backup already exists
    // and has to be taken back.
    winapi_sim::FailRegistryCall(RegistryCall::Write, 2, ERROR_ACCESS_DENIED);
    InstallerState s = Fresh();
    EXPECT_FALSE(HookLocalPortMonitor(&s));
    EXPECT_FALSE(ValueExists(kLocalPort, u"Driver_YVBAK"));
    EXPECT_EQ(ReadString(kLocalPort, u"Driver"), u"localmon.dll");
}

} // namespace
