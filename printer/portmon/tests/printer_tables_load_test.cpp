// Loading the printer tables and timing settings when the monitor is loaded.
#include "monitor_fixture.h"

namespace {

TEST_F(MonitorTest, DamagedOrMissingTablesRefuseTheLoad) {
    std::vector<uint8_t> good = MakeConfigBlob(GeneralTable());
    std::vector<uint8_t> badCheck = good;
    // The copy keeps its length and differs from the good blob in one byte, so a size check alone
    // would not catch it.
    badCheck[badCheck.size() - 9]++;
    struct Case {
        const char *what;
        std::u16string value;
        bool remove;
        std::vector<uint8_t> blob;
    } cases[] = {
        {"PrtConf missing", u"PrtConf", true, {}},
        {"PrtConfYV missing", u"PrtConfYV", true, {}},
        {"check byte off by one", u"PrtConf", false, badCheck},
        {"shorter than header and payload", u"PrtConfYV", false,
         std::vector<uint8_t>(good.begin(), good.begin() + 16)},
        {"empty value", u"PrtConf", false, {}},
        {"header only", u"PrtConf", false, std::vector<uint8_t>(good.begin(), good.begin() + 8)},
    };
    for (const Case &c : cases) {
        // Both tables are rewritten in every round, since the case before left one of them deleted
        // or damaged and that would hide this case's own result.
        PutTable(u"PrtConf", GeneralTable());
        PutTable(u"PrtConfYV", ProductLineTable());
        if (c.remove)
            DeleteValue(c.value);
        else
            PutBlob(c.value, c.blob);
        EXPECT_FALSE(MonitorProcessAttach(nullptr)) << c.what;
        MonitorProcessDetach();
    }
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\VORTA\\YV-Mirth"), 0, KEY_ALL_ACCESS, &key),
              0);
    ASSERT_EQ(RegDeleteKeyW(key, WSTR("VORTA YV Printer Port")), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(MonitorProcessAttach(nullptr)) << "product key missing";
    MonitorProcessDetach();
}

TEST_F(MonitorTest, TablesAndTimingSettingsAreLoaded) {
    // A table with no records is valid and loads with a count of 0, unlike the zero-length value
    // refused above.
    PutTable(u"PrtConf", {});
    // Both numbers differ from the defaults, 0xFFFFFFFF and 1, so a pass means the stored values
    // were read.
    PutDword(u"PortAllocTOut", 2500);
    PutDword(u"GetPrtIDTime", 0);
    ASSERT_TRUE(Attach());
    EXPECT_EQ(g_monitor.generalTable.count, 0u);
    ASSERT_EQ(g_monitor.productTable.count, 2u);
    EXPECT_STREQ(g_monitor.productTable.records[1].model, "YV-2");
    EXPECT_EQ(g_monitor.portAllocTimeout, 2500u);
    EXPECT_EQ(g_monitor.idTime, 0u);
}

TEST_F(MonitorTest, TimingSettingsOfAnotherTypeKeepTheirDefaults) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_ALL_ACCESS, &key), 0);
    // The text takes 4 bytes, the size of a DWORD, so only the type tells it apart; read as a
    // number it would give 0x35, a time-out of 53.
    RegSetValueExW(key, WSTR("PortAllocTOut"), 0, REG_SZ, (const BYTE *)u"5", 4);
    RegCloseKey(key);
    ASSERT_TRUE(Attach());
    EXPECT_EQ(g_monitor.portAllocTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(g_monitor.idTime, 1u);
}

} // namespace
