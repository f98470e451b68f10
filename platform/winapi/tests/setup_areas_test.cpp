// What setup programs rely on that only the simulated machine shows: who may use the service
// manager, how services stop (or do not) and what a restart does to them and to the moves noted
// for it, and the rules where wine and Windows differ (checked here against Windows's).
#include <windows.h>
#include <lzexpand.h>
#include <winapi_sim.h>
#include <winapi_sim_devices.h>
#include <winapi_sim_machine.h>
#include <winapi_sim_security.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lz_compress.h"

namespace {

using namespace winapi_sim;

// Reads the host file behind a simulated path, in binary so that no byte is changed. A missing
// file gives an empty string just as an empty one does, so use Exists to tell them apart.
std::string Read(const std::u16string &path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::u16string &path) {
    return std::filesystem::exists(HostPath(path));
}

// Makes a driver service that starts automatically, which the restart test depends on. On failure
// it returns null and leaves the last error for the caller; a handle returned is the caller's to
// close.
SC_HANDLE CreateDriver(SC_HANDLE manager, const char *name) {
    return CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                          SERVICE_ERROR_NORMAL, "C:\\WINNT\\system32\\Drivers\\X.SYS", nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

class SetupAreasTest : public ::testing::Test {
  protected:
    ScopedRoot root_;
};

TEST_F(SetupAreasTest, OnlyAnAdministratorMayChangeServices) {
    SC_HANDLE admin = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(admin, nullptr);
    // Made first, as administrator, so that the user's attempts below find a service and fail on
    // rights alone.
    SC_HANDLE service = CreateDriver(admin, "Vkwpdx00");
    ASSERT_NE(service, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(admin);

    ActAs user(Account::User);
    EXPECT_EQ(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Connecting is open to a user, but this handle does not carry the right to create a service.
    SC_HANDLE looking = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(looking, nullptr);
    EXPECT_EQ(CreateDriver(looking, "Other"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The name is found although its case differs from the one it was created with. The right
    // asked for decides the outcome: stopping is refused, querying the status is granted.
    EXPECT_EQ(OpenServiceW(looking, WSTR("vkwpdx00"), SERVICE_STOP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SC_HANDLE query = OpenServiceW(looking, WSTR("vkwpdx00"), SERVICE_QUERY_STATUS);
    ASSERT_NE(query, nullptr);
    SERVICE_STATUS status;
    EXPECT_TRUE(QueryServiceStatus(query, &status));
    // The handle carries only what was granted.
    EXPECT_FALSE(DeleteService(query));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseServiceHandle(query);
    CloseServiceHandle(looking);
}

TEST_F(SetupAreasTest, AServiceStopsAfterItsTimeOrNever) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = CreateDriver(manager, "Slow");
    ASSERT_NE(service, nullptr);
    SetServiceRunning(u"Slow");
    // The service takes 4000 milliseconds to stop and reports 2500 as its wait hint. The flag
    // between them, set for the second service, makes it never finish stopping.
    SetServiceBehaviour(u"Slow", {4000, false, 2500});
    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
    EXPECT_EQ(status.dwWaitHint, 2500u);
    // A service that is already stopping takes no second stop request.
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
    // Kept aside because the query below overwrites status. A rising check point is how a waiting
    // program sees that the stop is still making progress.
    DWORD checkPoint = status.dwCheckPoint;
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_GT(status.dwCheckPoint, checkPoint);
    // The clock is simulated, so the whole stopping time passes at once without a real wait.
    AdvanceClock(4000);
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));

    SC_HANDLE hung = CreateDriver(manager, "Hung");
    SetServiceRunning(u"Hung");
    SetServiceBehaviour(u"Hung", {0, true, 3000});
    ASSERT_TRUE(ControlService(hung, SERVICE_CONTROL_STOP, &status));
    // Ten minutes, far beyond the hint of 3000 milliseconds, and still the stop is pending.
    AdvanceClock(600000);
    ASSERT_TRUE(QueryServiceStatus(hung, &status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));

    // Deleted while it stops, it stays, marked, until it is gone at the next start.
    EXPECT_TRUE(DeleteService(hung));
    CloseServiceHandle(hung);
    // Closing the last handle would remove a stopped service at once. This one has not stopped, so
    // it is only marked.
    EXPECT_TRUE(ServiceMarkedForDelete(u"Hung"));
    SC_HANDLE marked = OpenServiceW(manager, WSTR("Hung"), SERVICE_ALL_ACCESS);
    ASSERT_NE(marked, nullptr) << "a service waiting to go can still be opened";
    EXPECT_FALSE(DeleteService(marked));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    CloseServiceHandle(marked);
    // The name stays taken while the marked service exists, so a setup program cannot install it
    // again before a restart.
    EXPECT_EQ(CreateDriver(manager, "Hung"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    RestartMachine();
    // A state of 0 means there is no such service any more.
    EXPECT_EQ(ServiceState(u"Hung"), 0u);
    // An automatic service runs after the start.
    EXPECT_EQ(ServiceState(u"Slow"), static_cast<DWORD>(SERVICE_RUNNING));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

TEST_F(SetupAreasTest, MovesNotedForTheNextStartAreMadeByIt) {
    PutFile(u"C:\\WINNT\\system32\\VKWPMX00.DLL", "old");
    PutFile(u"C:\\WINNT\\system32\\VKWPMX00.000", "new");
    PutFile(u"C:\\WINNT\\system32\\A.TXT", "a");
    PutFile(u"C:\\WINNT\\system32\\B.TXT", "b");
    // A null destination notes a deletion. It must be noted before the move that follows: moves
    // are made in order, and that one has no leave to replace, so the old DLL has to be gone
    // first.
    ASSERT_TRUE(MoveFileExA("C:\\WINNT\\system32\\VKWPMX00.DLL", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("C:\\WINNT\\system32\\VKWPMX00.000", "C:\\WINNT\\system32\\VKWPMX00.DLL",
                            MOVEFILE_DELAY_UNTIL_REBOOT));
    // A move onto a name in use is passed over unless it may replace.
    ASSERT_TRUE(MoveFileExW(WSTR("C:\\WINNT\\system32\\A.TXT"), WSTR("C:\\WINNT\\system32\\B.TXT"),
                            MOVEFILE_DELAY_UNTIL_REBOOT));
    // The list holds pairs of source and destination, six strings for three moves. An empty
    // destination stands for a deletion.
    EXPECT_EQ(PendingFileRenames(),
              (std::vector<std::u16string>{
                  u"\\??\\C:\\WINNT\\system32\\VKWPMX00.DLL", u"", u"\\??\\C:\\WINNT\\system32\\VKWPMX00.000",
                  u"\\??\\C:\\WINNT\\system32\\VKWPMX00.DLL", u"\\??\\C:\\WINNT\\system32\\A.TXT",
                  u"\\??\\C:\\WINNT\\system32\\B.TXT"}));
    // Noting the moves changes no file; the old DLL stays in place until the restart.
    EXPECT_EQ(Read(u"C:\\WINNT\\system32\\VKWPMX00.DLL"), "old");
    RestartMachine();
    EXPECT_EQ(Read(u"C:\\WINNT\\system32\\VKWPMX00.DLL"), "new");
    EXPECT_FALSE(Exists(u"C:\\WINNT\\system32\\VKWPMX00.000"));
    // B.TXT was in use as a name, so both files stay as they were.
    EXPECT_EQ(Read(u"C:\\WINNT\\system32\\B.TXT"), "b");
    EXPECT_TRUE(Exists(u"C:\\WINNT\\system32\\A.TXT"));
    // The list is emptied even though one of its moves was passed over.
    EXPECT_TRUE(PendingFileRenames().empty());

    // Only an administrator may note one (the list is in the machine's registry), or move a
    // file of the Windows folder now.
    ActAs user(Account::User);
    EXPECT_FALSE(MoveFileExA("C:\\WINNT\\system32\\A.TXT", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileExA("C:\\WINNT\\system32\\A.TXT", "C:\\WINNT\\system32\\C.TXT", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(SetupAreasTest, FileTimesNeedAWritingHandleAndLzCopiesAreNew) {
    PutFile(u"C:\\T\\A.TXT", "a");
    HANDLE reading =
        CreateFileA("C:\\T\\A.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    // A FILETIME takes its low half first.
    FILETIME old = {0xD53E8000u, 0x01A8E79Fu};
    // Setting times needs a right to write attributes, which GENERIC_READ does not include.
    EXPECT_FALSE(SetFileTime(reading, nullptr, nullptr, &old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reading);

    std::vector<uint8_t> packed = lz_testing::CompressLz(std::string(500, 'z'), 'T');
    PutFile(u"C:\\T\\B.TX_", std::string(packed.begin(), packed.end()));
    HANDLE source = CreateFileA("C:\\T\\B.TX_", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The source is given the old time so that a copy which took over its time would compare as
    // equal below.
    ASSERT_TRUE(SetFileTime(source, nullptr, nullptr, &old));
    CloseHandle(source);
    OFSTRUCT of;
    // Arrays and not literals, because LZOpenFileA takes a pointer to non-const characters.
    char in[] = "C:\\T\\B.TX_", out[] = "C:\\T\\B.TXT";
    INT from = LZOpenFileA(in, &of, OF_READ), to = LZOpenFileA(out, &of, OF_CREATE);
    // The result counts the expanded bytes written, not the packed bytes read.
    EXPECT_EQ(LZCopy(from, to), 500);
    LZClose(from);
    // Closed before the copy is opened again to read its time.
    LZClose(to);
    HANDLE copy = CreateFileA(out, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written;
    ASSERT_TRUE(GetFileTime(copy, nullptr, nullptr, &written));
    CloseHandle(copy);
    // A result of 1 means that the first time is the later one.
    EXPECT_EQ(CompareFileTime(&written, &old), 1);
}

TEST_F(SetupAreasTest, DamagedCompressedDataIsAnErrorNotAShortFile) {
    // The long run packs into few bytes and the different ending comes last, so cutting three
    // packed bytes loses real data.
    std::vector<uint8_t> packed = lz_testing::CompressLz(std::string(5000, 'q') + "tail", 'T');
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        LONG result;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(packed.begin(), packed.end() - 3), LZERROR_READ},
        {"another method",
         [&] {
             // Works on a copy so that the packed data itself stays whole. Byte 8, just after the
             // eight-byte signature, names the packing method.
             auto b = packed;
             b[8] = 'B';
             return b;
         }(),
         LZERROR_UNKNOWNALG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(u"C:\\T\\D.TX_", std::string(c.bytes.begin(), c.bytes.end()));
        OFSTRUCT of;
        char in[] = "C:\\T\\D.TX_", out[] = "C:\\T\\D.TXT";
        // The opens are not where the damage is expected to show; LZCopy must report it. OF_CREATE
        // empties the target, so the second case does not see output of the first.
        INT from = LZOpenFileA(in, &of, OF_READ), to = LZOpenFileA(out, &of, OF_CREATE);
        EXPECT_EQ(LZCopy(from, to), c.result);
        LZClose(from);
        LZClose(to);
    }
}

TEST_F(SetupAreasTest, FilesWithoutAVersionBlockSayWhy) {
    // Puts the real test module at a simulated path, so its version block is read from a true DLL.
    InstallModule(u"C:\\M\\CONFTEST.DLL", CONFTEST_PATH);
    PutFile(u"C:\\M\\TEXT.HLP", "help, not a module");
    DWORD handle = 0;
    EXPECT_GT(GetFileVersionInfoSizeA("C:\\M\\CONFTEST.DLL", &handle), 0u);
    // The size 0 is the failure result, and the last error tells the reason.
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\M\\TEXT.HLP", &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    // A file found nowhere has no current folder and no flags.
    char current[MAX_PATH], dest[MAX_PATH], name[] = "NOWHERE.DLL";
    // Both lengths go in as the room available and may be changed by the call.
    UINT currentLength = MAX_PATH, destLength = MAX_PATH;
    EXPECT_EQ(
        VerFindFileA(VFFF_ISSHAREDFILE, name, nullptr, nullptr, current, &currentLength, dest, &destLength),
        0u);
    EXPECT_STREQ(current, "");
    // For a shared file the system folder is suggested even though no copy exists.
    EXPECT_STREQ(dest, "C:\\WINNT\\system32");
}

} // namespace
