// VKWPEX00.EXE run as its own process against a simulated machine, its user scripted through the
// machine's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include <language_resource_ids.h>
#include <winapi_sim.h>
#include <winapi_sim_hardware.h>
#include <winapi_sim_security.h>
#include <winapi_sim_user.h>

#include "lpt_machine.h"
#include "lpt_sheet.h"
#include "product_key.h"

namespace {

using namespace winapi_sim;

class SettingsProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // LPT2 at 0x278, which the PnP BIOS does not describe, with IRQ 7 and DMA 3 in use.
        PutParallelController(0, u"1", 0x278);
        PnpNode other;
        other.productId = EisaId("PNP0401");
        other.resources = PnpItems().Irq(0x80).FixedIo(0x378, 8).End().End().End().bytes;
        PutPnpBios(9, PnpBiosImage({other}));
        PutHardwareKey(kResourceMapKey);
        for (const char16_t *prefix : {u"LPT2_", u"CHG2_"}) {
            Put(std::u16string(prefix) + u"IOADDR", 0x278);
            Put(std::u16string(prefix) + u"IRQ", 7);
            Put(std::u16string(prefix) + u"DMA", 3);
            Put(std::u16string(prefix) + u"FLAGS", 0);
        }
        Put(u"LPT2_DMAON", 1);
    }

    void Put(const std::u16string &name, DWORD value) {
        HKEY key;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_SET_VALUE, &key);
        RegSetValueExW(key, (LPCWSTR)name.c_str(), 0, REG_DWORD, (const BYTE *)&value, 4);
        RegCloseKey(key);
    }
    long Get(const char16_t *name) {
        HKEY key;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key);
        DWORD value = 0, size = 4;
        LSTATUS r = RegQueryValueExW(key, (LPCWSTR)name, nullptr, nullptr, (LPBYTE)&value, &size);
        RegCloseKey(key);
        return r == ERROR_SUCCESS ? (long)value : -100;
    }
    void InstallLanguageLibrary() { InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH); }
    // Runs the program with the user's steps; its exit code.
    int Run(const std::vector<UserStep> &steps) {
        ScriptProgramUser(steps);
        int status = std::system(VKWPEX00_PATH);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ScopedRoot root_;
};

std::u16string Library(UINT id) {
    static HMODULE library = nullptr;
    if (library == nullptr) {
        InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
        library = LoadLibraryW(WSTR("C:\\WINNT\\system32\\VKWPSE00.DLL"));
    }
    WCHAR text[260];
    int n = LoadStringW(library, id, text, 260);
    return std::u16string(text, text + (n > 0 ? n : 0));
}

TEST_F(SettingsProgramTest, AnAdministratorChangesTheDmaOptionsAndOkWritesThem) {
    InstallLanguageLibrary();
    int code =
        Run({TakeSnapshot(u"general"), SelectSheetPage(1), TakeSnapshot(u"start"), ClickButton(IDC_DMA_CHECK),
             ClickButton(IDC_DMA_OPTION_CHECK), TakeSnapshot(u"both"), ClickButton(IDOK)});
    EXPECT_EQ(code, 1);
    ProgramRecords r = ReadProgramRecords();
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].caption, Library(IDS_SHEET_CAPTION));
    EXPECT_EQ(r.sheets[0].pages, (std::vector<std::u16string>{Library(IDS_GENERAL_PAGE_TITLE), u"LPT2"}));
    ASSERT_EQ(r.snapshots.size(), 3u);
    const WindowSnapshot &general = r.snapshots[0];
    EXPECT_FALSE(general.Find(IDC_RETRY_EDIT)->visible);
    EXPECT_TRUE(general.Find(IDC_INFO_BUTTON)->visible);
    // No CHG2_DMAON: read as 2, so 612 starts checked and disabled, 608 unchecked.
    const WindowSnapshot &start = r.snapshots[1];
    EXPECT_EQ(start.page, u"LPT2");
    EXPECT_EQ(start.Find(IDC_DMA_CHECK)->check, BST_UNCHECKED);
    EXPECT_EQ(start.Find(IDC_DMA_OPTION_CHECK)->check, BST_CHECKED);
    EXPECT_FALSE(start.Find(IDC_DMA_OPTION_CHECK)->enabled);
    EXPECT_EQ(start.Find(IDC_RESOURCE_LIST)->rows[1][1], u"07");
    const WindowSnapshot &both = r.snapshots[2];
    EXPECT_EQ(both.Find(IDC_DMA_CHECK)->check, BST_CHECKED);
    EXPECT_TRUE(both.Find(IDC_DMA_OPTION_CHECK)->enabled) << "612 follows 608";
    EXPECT_EQ(both.Find(IDC_DMA_OPTION_CHECK)->check, BST_UNCHECKED);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text, Library(IDS_SETTINGS_APPLIED));
    EXPECT_EQ(r.boxes[0].caption, Library(IDS_MESSAGE_CAPTION));
    EXPECT_EQ(Get(u"CHG2_DMAON"), 1);
    EXPECT_EQ(Get(u"CHG2_IRQ"), 7);
}

TEST_F(SettingsProgramTest, ANormalUserIsToldAndNothingIsWritten) {
    InstallLanguageLibrary();
    HKEY key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_SET_VALUE, &key);
    for (const WCHAR *name : {WSTR("CHG2_IOADDR"), WSTR("CHG2_IRQ"), WSTR("CHG2_DMA"), WSTR("CHG2_FLAGS")})
        RegDeleteValueW(key, name); // an administrator's start would write them again
    RegCloseKey(key);
    SetMachineAccount(Account::User);
    EXPECT_EQ(Run({ClickButton(IDOK)}), 0);
    ProgramRecords r = ReadProgramRecords();
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text, Library(IDS_NO_ADMIN_RIGHTS));
    EXPECT_EQ(r.boxes[0].caption, Library(IDS_MESSAGE_CAPTION));
    EXPECT_EQ(r.boxes[0].type, (UINT)(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(r.sheets.empty());
    EXPECT_EQ(Get(u"CHG2_IOADDR"), -100);

    SetMachineAccount(Account::Administrator);
    EXPECT_EQ(Run({ClickButton(IDCANCEL)}), 1);
    EXPECT_EQ(Get(u"CHG2_IOADDR"), 0x278) << "the administrator's start writes the pending values";
}

TEST_F(SettingsProgramTest, WithoutTheLanguageLibraryTheSystemSaysWhy) {
    EXPECT_EQ(Run({}), 0);
    ProgramRecords r = ReadProgramRecords();
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text, u"The specified module could not be found.\r\n");
    EXPECT_EQ(r.boxes[0].caption, u"VORTA YV PrinterPort");
    EXPECT_EQ(r.boxes[0].type, (UINT)(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(r.sheets.empty());
}

TEST_F(SettingsProgramTest, AFailedStartShowsItsMessageAndEndsWithoutTheSheet) {
    InstallLanguageLibrary();
    // The driver uses IRQ 5, so the start searches the resource map for IRQ 7, and finds a raw
    // resource list without data.
    Put(u"LPT2_IRQ", 5);
    PutHardwareValue(std::u16string(kResourceMapKey) + u"\\Odd", u"\\Device\\Odd.Raw", REG_RESOURCE_LIST, {});
    EXPECT_EQ(Run({}), 0);
    ProgramRecords r = ReadProgramRecords();
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text, Library(IDS_ERR_READ));
    EXPECT_EQ(r.boxes[0].caption, Library(IDS_MESSAGE_CAPTION));
    EXPECT_TRUE(r.sheets.empty());
}

TEST_F(SettingsProgramTest, AValueTooLongForItsBufferIsReplacedWhenThePortIsWritten) {
    InstallLanguageLibrary();
    HKEY key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_SET_VALUE, &key);
    const char16_t text[] = u"not a number";
    RegSetValueExW(key, WSTR("CHG2_IRQ"), 0, REG_SZ, (const BYTE *)text, sizeof(text));
    RegCloseKey(key);
    EXPECT_EQ(Run({SelectSheetPage(1), TakeSnapshot(u"start"), ClickButton(IDC_CHANGE_BUTTON),
                   PickEntry(IDC_IRQ_COMBO, 2), ClickButton(IDOK), ClickButton(IDOK)}),
              1);
    ProgramRecords r = ReadProgramRecords();
    ASSERT_EQ(r.sheets.size(), 1u);
    ASSERT_EQ(r.snapshots.size(), 1u);
    EXPECT_EQ(r.snapshots[0].Find(IDC_RESOURCE_LIST)->rows[1][1], u"") << "read as missing";
    ASSERT_EQ(r.boxes.size(), 2u);
    EXPECT_EQ(r.boxes[0].text, Library(IDS_WARN_BEFORE_CHANGE));
    EXPECT_EQ(r.boxes[1].text, Library(IDS_SETTINGS_APPLIED));
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key);
    DWORD type = 0, value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, WSTR("CHG2_IRQ"), nullptr, &type, (LPBYTE)&value, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(value, 7u);
}

// The monitor's sheet and this program edit the same pending values: what the monitor writes
// leaves this program's second DMA option as the program shows it.
TEST_F(SettingsProgramTest, TheMonitorsSheetKeepsTheSecondDmaOption) {
    InstallLanguageLibrary();
    HMODULE language = LoadLibraryW(WSTR("C:\\WINNT\\system32\\VKWPSE00.DLL"));
    ASSERT_NE(language, nullptr);
    LptSettingsState *monitor = AllocSettingsState(&kMonitorSheet, language, WSTR("VKWPHE.HLP"));
    ASSERT_EQ(LoadAndReconcileSettings(monitor), 0u);
    ResetUser();
    ScriptUser({SelectSheetPage(1), TakeSnapshot(u"monitor"), ClickButton(IDC_DMA_CHECK), ClickButton(IDOK)});
    ShowLptSheet(monitor, nullptr);
    EXPECT_EQ(UserStepsLeft(), 0u);
    FreeSettingsState(monitor);
    FreeLibrary(language);
    ASSERT_EQ(Snapshots().size(), 1u);
    EXPECT_EQ(Snapshots()[0].Find(IDC_DMA_CHECK)->check, BST_UNCHECKED) << "no CHG2_DMAON: off";
    EXPECT_EQ(Get(u"CHG2_DMAON"), 3);

    EXPECT_EQ(Run({SelectSheetPage(1), TakeSnapshot(u"program"), ClickButton(IDCANCEL)}), 1);
    ProgramRecords r = ReadProgramRecords();
    ASSERT_EQ(r.snapshots.size(), 1u);
    const WindowSnapshot &program = r.snapshots[0];
    EXPECT_EQ(program.Find(IDC_DMA_CHECK)->check, BST_CHECKED);
    EXPECT_EQ(program.Find(IDC_DMA_OPTION_CHECK)->check, BST_CHECKED)
        << "as it read before the monitor wrote";
    EXPECT_TRUE(program.Find(IDC_DMA_OPTION_CHECK)->enabled);
}

} // namespace
