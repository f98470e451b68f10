// Message boxes with texts of the language resource library.
#include "monitor_fixture.h"

#include <language_resource_ids.h>

#include "help_hook.h"
#include "message_boxes.h"

#include <thread>

namespace {

// No module is installed at the library's path here, so loading it fails and the only box is the
// one about the load; the requested message is dropped and the call returns 0.
TEST_F(MonitorTest, MissingLanguageLibraryShowsTheLoadErrorAndNoMessage) {
    ASSERT_TRUE(Attach());
    EXPECT_EQ(ShowFormattedMessage(nullptr, MB_OK, IDS_FILE_EXISTS), 0);
    auto boxes = winapi_sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"VORTA PrinterPort");
    // 0x7E is 126, ERROR_MOD_NOT_FOUND; the text also names the call that failed and the file it
    // wanted.
    EXPECT_EQ(boxes[0].text, u"Error=0000:007E\nLoadLibrary\n(VKWPSE00.DLL)");
    EXPECT_EQ(boxes[0].type, (UINT)MB_ICONWARNING);
    EXPECT_EQ(g_monitor.langUsers, 0u);
}

TEST_F(MonitorTest, MessagesAreFormattedWithinTheirBufferAndShowTheSystemText) {
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    ASSERT_TRUE(Attach());
    std::u16string longText(600, u'x');
    ShowFormattedMessage(nullptr, MB_OK, IDS_FILE_CREATE_FAILED, (LPCWSTR)longText.c_str());
    // The last error is the input of ReportLastError, so it is set directly before each call.
    // 12345 is used because it has no system text, which brings up the fallback wording and the
    // error icon.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReportLastError(nullptr, IDS_FILE_CREATE_FAILED), (DWORD)ERROR_ACCESS_DENIED);
    SetLastError(12345);
    ReportLastError(nullptr, IDS_FILE_CREATE_FAILED);
    auto boxes = winapi_sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    // 259 characters and a terminator make 260. The prefix takes 35, which leaves room for 224 of
    // the 600 characters passed in.
    EXPECT_EQ(boxes[0].text.size(), 259u);
    EXPECT_EQ(boxes[0].text.substr(0, 35), u"The output file cannot be created: ");
    EXPECT_EQ(boxes[1].text, u"The output file cannot be created: Access is denied.\r\n");
    EXPECT_EQ(boxes[1].type, (UINT)MB_ICONINFORMATION);
    EXPECT_EQ(boxes[2].text, u"The output file cannot be created: Unknown error.");
    EXPECT_EQ(boxes[2].type, (UINT)MB_ICONERROR);
    // The user count is back at zero and the module handle cleared after three messages, so a
    // message must give back the library it loaded.
    EXPECT_EQ(g_monitor.langUsers, 0u);
    EXPECT_EQ(g_monitor.langModule, nullptr);
}

} // namespace

namespace {

TEST_F(MonitorTest, EachThreadHasItsOwnHelpHook) {
    // Two dialogs on two spooler threads: closing one must not take the other's F1 away.
    ASSERT_TRUE(Attach());
    InstallHelpHook();
    std::thread other([] {
        InstallHelpHook();
        EXPECT_EQ(winapi_sim::InstalledHooks(), 2);
        RemoveHelpHook();
    });
    // Joined before counting, so the other thread's removal is complete and the one hook left is
    // this thread's.
    other.join();
    EXPECT_EQ(winapi_sim::InstalledHooks(), 1);
    InstallHelpHook(); // already in place: not installed twice
    EXPECT_EQ(winapi_sim::InstalledHooks(), 1);
    RemoveHelpHook();
    EXPECT_EQ(winapi_sim::InstalledHooks(), 0);
}

} // namespace
