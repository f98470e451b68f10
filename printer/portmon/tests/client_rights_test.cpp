// The monitor runs in the spooler (SYSTEM) but works for whoever prints: a user who is not an
// administrator can print through every kind of port, cannot take the port semaphores over,
// and gets no more file rights through the monitor than the user has.
#include "monitor_fixture.h"

#include <fstream>
#include <iterator>

#include <language_resource_ids.h>

#include "language_library.h"
#include "port_list.h"

namespace {

using winapi_sim::Account;

// The calling thread, a normal user holding a handle of a shared semaphore, can neither
// change its DACL nor open or create it for more than waiting and releasing.
void ExpectTheUserCannotTakeItOver(HANDLE handle, const std::u16string &name) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(winapi_sim::ThreadAccount(), Account::User);
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    EXPECT_FALSE(SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, &open));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    for (DWORD rights : {(DWORD)WRITE_DAC, (DWORD)WRITE_OWNER, (DWORD)SEMAPHORE_ALL_ACCESS}) {
        EXPECT_EQ(OpenSemaphoreW(rights, FALSE, (LPCWSTR)name.c_str()), nullptr) << std::hex << rights;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 1, (LPCWSTR)name.c_str()), nullptr)
        << "creating asks for every right";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(winapi_sim::SemaphoreSecurity(name), kSharedSemaphoreSecurity);
}

// The spooler loads the monitor as SYSTEM and so creates the language-DLL semaphore; the
// monitor loaded by another process, an administrator's or a user's, opens it to wait and
// release and can do nothing more with it.
TEST_F(MonitorTest, OtherAccountsShareTheLanguageSemaphoreTheSpoolerCreated) {
    ASSERT_TRUE(Attach());
    EXPECT_EQ(winapi_sim::SemaphoreSecurity(u"ZQNYVRES"), kSharedSemaphoreSecurity);
    for (Account other : {Account::Administrator, Account::User}) {
        winapi_sim::ActAs as(other);
        HANDLE h = OpenLanguageSemaphore();
        ASSERT_NE(h, nullptr) << winapi_sim::AccountSid(other) << " error " << GetLastError();
        EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(g_monitor.langSemaphore, 0), (DWORD)WAIT_TIMEOUT) << "one semaphore";
        EXPECT_TRUE(ReleaseSemaphore(h, 1, nullptr));
        if (other == Account::User)
            ExpectTheUserCannotTakeItOver(h, u"ZQNYVRES");
        CloseHandle(h);
    }
    EXPECT_EQ(WaitForSingleObject(g_monitor.langSemaphore, 0), (DWORD)WAIT_OBJECT_0);
    ReleaseSemaphore(g_monitor.langSemaphore, 1, nullptr);
}

// The jobs of these tests come from a normal user.
class UserClientTest : public MonitorTest {
  protected:
    void SetUp() override {
        MonitorTest::SetUp();
        winapi_sim::SetPrinterClient(Account::User);
    }
};

TEST_F(UserClientTest, FirstUserOfTheProcessPrintsThroughLptComAndFile) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    winapi_sim::PutFile(u"C:\\jobs\\keep");
    ASSERT_TRUE(Attach());
    ASSERT_EQ(winapi_sim::ThreadAccount(), Account::User);

    // The first open creates the port semaphores; the user may not, the spooler does.
    HANDLE lpt = Open(u"LPT1:");
    ASSERT_NE(lpt, nullptr) << GetLastError();
    for (const char16_t *name : {u"ZQNPOS1Ex", u"ZQNPOS2Ex", u"ZQNPOS3Ex"})
        EXPECT_EQ(winapi_sim::SemaphoreSecurity(name), kSharedSemaphoreSecurity);
    EXPECT_EQ(winapi_sim::ThreadAccount(), Account::User) << "back in the client's context";
    ASSERT_TRUE(Start(lpt));
    DWORD n = 0;
    EXPECT_TRUE(Write(lpt, "to the parallel port", &n));
    EXPECT_TRUE(EndDocPort(lpt));

    // A second user's job while the first port is open uses the semaphores as they are.
    JobResult com = PrintJob(u"COM1:", "to the serial port");
    EXPECT_TRUE(com.wrote) << com.error;
    std::u16string out = u"C:\\jobs\\user.prn";
    JobResult file = PrintJob(u"FILE:", "to a file", 4096, (LPWSTR)out.data());
    EXPECT_TRUE(file.wrote) << file.error;
    EXPECT_TRUE(ClosePort(lpt));

    EXPECT_EQ(driver_->received[0], "to the parallel port");
    EXPECT_EQ(com1_->written, "to the serial port");
    std::ifstream in(winapi_sim::HostPath(out), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "to a file");
    EXPECT_EQ(winapi_sim::FileOwner(out), winapi_sim::AccountSid(Account::User));
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNPOS1Ex"));
}

TEST_F(UserClientTest, UserCannotChangeThePortSemaphoresDacl) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    ASSERT_TRUE(Attach());
    HANDLE first = Open(u"LPT1:");
    ASSERT_NE(first, nullptr);
    // The semaphores outlive this process's last port, as when another process of the spooler
    // holds them; the next open finds them and asks only for what a port needs.
    HANDLE kept[3];
    {
        winapi_sim::ActAs spooler(Account::System);
        const WCHAR *names[3] = {WSTR("ZQNPOS1Ex"), WSTR("ZQNPOS2Ex"), WSTR("ZQNPOS3Ex")};
        for (int i = 0; i < 3; i++)
            ASSERT_NE(kept[i] = OpenSemaphoreW(SYNCHRONIZE, FALSE, names[i]), nullptr);
    }
    ClosePort(first);
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);

    ExpectTheUserCannotTakeItOver(g_monitor.portSemaphores[0], u"ZQNPOS1Ex");
    ExpectTheUserCannotTakeItOver(g_monitor.portSemaphores[1], u"ZQNPOS2Ex");

    // Waiting and releasing is all a job needs.
    ASSERT_TRUE(Start(h));
    DWORD n = 0;
    EXPECT_TRUE(Write(h, "still prints", &n));
    EXPECT_TRUE(EndDocPort(h));
    EXPECT_TRUE(ClosePort(h));
    EXPECT_EQ(driver_->received[0], "still prints");
    for (HANDLE k : kept)
        CloseHandle(k);
}

class ClientFileRightsTest : public UserClientTest {
  protected:
    void SetUp() override {
        UserClientTest::SetUp();
        winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
        ASSERT_TRUE(Attach());
    }
};

TEST_F(ClientFileRightsTest, PrintToFileIntoAFolderTheClientCannotWriteFails) {
    // The spooler (SYSTEM) could write into the Windows folder; the user cannot, and the file
    // is made with the user's rights.
    winapi_sim::ScriptUser({winapi_sim::TypeText(IDC_PRINT_TO_FILE_NAME, u"C:\\WINNT\\job.prn"),
                            winapi_sim::ClickButton(IDOK), winapi_sim::ClickButton(IDCANCEL)});
    JobResult r = PrintJob(u"FILE:", "data", 4096);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, (DWORD)ERROR_PRINT_CANCELLED);
    auto boxes = winapi_sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The output file cannot be created: Access is denied.\r\n");
    EXPECT_EQ(boxes[0].type, (UINT)MB_ICONINFORMATION);
    EXPECT_TRUE(winapi_sim::HostPath(u"C:\\WINNT\\job.prn").empty() ||
                !std::filesystem::exists(winapi_sim::HostPath(u"C:\\WINNT\\job.prn")));

    // The output file named by the document fares no better.
    std::u16string out = u"C:\\WINNT\\system32\\job.prn";
    r = PrintJob(u"FILE:", "data", 4096, (LPWSTR)out.data());
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(winapi_sim::HostPath(out)));
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);

    // An administrator printing the same job may.
    winapi_sim::SetPrinterClient(Account::Administrator);
    r = PrintJob(u"FILE:", "data", 4096, (LPWSTR)out.data());
    EXPECT_TRUE(r.wrote) << r.error;
    EXPECT_EQ(winapi_sim::FileOwner(out), "BA");
}

} // namespace
