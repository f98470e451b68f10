// ConfigurePort's parallel-port road: the sheet with the monitor's shared language library.
#include "monitor_fixture.h"

#include <thread>

#include <language_resource_ids.h>
#include <winapi_sim_hardware.h>

#include "configure_lpt_port.h"

namespace {

using namespace winapi_sim;

// Adds the registry data of a parallel port LPT2. Attaching is left to each test, so that a test
// can install the language library first or leave it out.
class ConfigureLptTest : public MonitorTest {
  protected:
    void SetUp() override {
        MonitorTest::SetUp();
        PutParallelPortLpt2();
    }
    // Reads a DWORD from the monitor's product key, which must exist. A missing value leaves the
    // preset 0xDEAD, so it cannot be mistaken for a stored 0.
    DWORD Pending(const char16_t *name) {
        HKEY key;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key);
        DWORD value = 0xDEAD, size = 4;
        RegQueryValueExW(key, (LPCWSTR)name, nullptr, nullptr, (LPBYTE)&value, &size);
        RegCloseKey(key);
        return value;
    }
};

TEST_F(ConfigureLptTest, WithoutTheLanguageLibraryNothingIsShown) {
    ASSERT_TRUE(Attach());
    EXPECT_FALSE(ConfigureLptPort(nullptr));
    ASSERT_EQ(MessageBoxes().size(), 1u);
    // This caption has to work without the language library and is spelled differently from the
    // one expected when the library is there, so keep the two apart.
    EXPECT_EQ(MessageBoxes()[0].caption, u"VORTA PrinterPort");
    EXPECT_TRUE(Sheets().empty());
    // The failed load must not leave a user counted, or the library would later count as in use.
    EXPECT_EQ(g_monitor.langUsers, 0u);
}

TEST_F(ConfigureLptTest, TheSheetUsesTheSharedLibraryAndItsHelpFile) {
    InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    ASSERT_TRUE(Attach());
    ScriptUser({TypeText(IDC_RETRY_EDIT, u"120"), PressF1In(IDC_RETRY_EDIT), ClickButton(IDOK)});
    EXPECT_TRUE(ConfigureLptPort(nullptr));
    ASSERT_EQ(Sheets().size(), 1u);
    EXPECT_EQ(Sheets()[0].pages.size(), 2u);
    // The edit field ends up in win.ini [windows], the value from which the port's write time-out
    // is taken, in seconds.
    EXPECT_EQ(GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 0), 120u);
    // at() throws when no help call was recorded, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(HelpCalls().at(0).file, u"VKWPHE.HLP");
    EXPECT_EQ(MessageBoxes().back().text,
              u"The new parallel port settings take effect when you restart the computer.");
    // Closing the sheet drops the last user, and that must also unload the library and clear the
    // module handle.
    EXPECT_EQ(g_monitor.langUsers, 0u);
    EXPECT_EQ(g_monitor.langModule, nullptr);
}

TEST_F(ConfigureLptTest, AFailedStartShowsItsMessageAndNoSheet) {
    InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    ASSERT_TRUE(Attach());
    // The driver uses IRQ 5, so the start searches the resource map for IRQ 7, and finds a raw
    // resource list without data.
    PutDword(u"LPT2_IRQ", 5);
    PutHardwareValue(std::u16string(kResourceMapKey) + u"\\Odd", u"\\Device\\Odd.Raw", REG_RESOURCE_LIST, {});
    // The result is TRUE although no sheet appears; in these tests FALSE is the answer to a
    // missing language library.
    EXPECT_TRUE(ConfigureLptPort(nullptr));
    EXPECT_TRUE(Sheets().empty());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text,
              u"The parallel port settings cannot be read or written in the registry.");
    EXPECT_EQ(MessageBoxes()[0].caption, u"VORTA Printer Port");
}

TEST_F(ConfigureLptTest, AValueTooLongForItsBufferDoesNotKeepTheSheetAway) {
    InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    ASSERT_TRUE(Attach());
    HKEY key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_SET_VALUE, &key);
    // 12 characters and the terminator take 26 bytes, where a DWORD has room for 4, so a query
    // with a DWORD buffer fails with ERROR_MORE_DATA. The sheet must open anyway and show no
    // message.
    const char16_t text[] = u"not a number";
    RegSetValueExW(key, WSTR("CHG1_IRQ"), 0, REG_SZ, (const BYTE *)text, sizeof(text));
    RegSetValueExW(key, WSTR("LPT2_DMA"), 0, REG_SZ, (const BYTE *)text, sizeof(text));
    RegCloseKey(key);
    ScriptUser({ClickButton(IDCANCEL)});
    EXPECT_TRUE(ConfigureLptPort(nullptr));
    EXPECT_EQ(Sheets().size(), 1u);
    EXPECT_TRUE(MessageBoxes().empty());
}

// Both sheets change the IRQ of the same port. Each must show its own choice, and the one that is
// cancelled must not store anything.
TEST_F(ConfigureLptTest, TwoSheetsOnTwoThreadsEachKeepTheirOwnState) {
    InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    ASSERT_TRUE(Attach());
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        // The previous round stored 5 and left its records, so both are reset; otherwise a round
        // that wrote nothing would pass.
        ResetUser();
        PutDword(u"CHG2_IRQ", 7);
        auto sheet = [](int entry, int button, bool *shown) {
            // The steps are scripted per thread because each sheet runs on the thread that opens
            // it. The snapshot comes after the inner dialog's OK and before the sheet closes, so
            // it shows a choice that is not stored yet.
            ScriptUserOnThisThread({SelectSheetPage(1), ClickButton(IDC_CHANGE_BUTTON),
                                    PickEntry(IDC_IRQ_COMBO, entry), ClickButton(IDOK),
                                    TakeSnapshot(entry == 1 ? u"five" : u"twelve"), ClickButton(button)});
            *shown = ConfigureLptPort(nullptr) != FALSE;
        };
        bool a = false, b = false;
        // Entry 1 is IRQ 5 and is confirmed; entry 3 is IRQ 12 and is cancelled. The stored value
        // must be 5 whichever sheet closes first.
        std::thread first(sheet, 1, IDOK, &a), second(sheet, 3, IDCANCEL, &b);
        first.join();
        second.join();
        EXPECT_TRUE(a && b);
        EXPECT_EQ(Pending(u"CHG2_IRQ"), 5u) << "only the sheet that pressed OK wrote";
        auto snapshots = Snapshots();
        ASSERT_EQ(snapshots.size(), 2u);
        // The threads may take their snapshots in either order, so the label, not the position,
        // tells which IRQ to expect.
        for (const WindowSnapshot &s : snapshots)
            EXPECT_EQ(s.Find(IDC_RESOURCE_LIST)->rows[1][1], s.label == u"five" ? u"05" : u"12");
        // Whichever thread leaves last must unload the library, so that the next round starts from
        // nothing loaded.
        EXPECT_EQ(g_monitor.langUsers, 0u);
        EXPECT_EQ(g_monitor.langModule, nullptr);
    }
}

} // namespace
