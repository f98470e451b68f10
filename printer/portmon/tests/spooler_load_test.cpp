// Loading VKWPMX00.DLL the way the spooler does: the library refuses to load without its
// printer tables, InitializePrintMonitor builds the port list from win.ini [ports] and hands
// over the Windows NT 4.0 table.
#include "spooler_fixture.h"

#include <cstddef>

#include "monitor_table.h"

namespace {

// The monitor's own record is the spooler's NT 4.0 MONITOREX, entry for entry.
static_assert(sizeof(MonitorTable) == sizeof(MONITOR) && sizeof(MonitorTableEx) == sizeof(MONITOREX));
static_assert(sizeof(MonitorTable) == 14 * sizeof(void *), "fourteen entries (56 bytes on i686)");
#define SAME_SLOT(m) static_assert(offsetof(MonitorTable, m) == offsetof(MONITOR, m), #m)
SAME_SLOT(pfnEnumPorts);
SAME_SLOT(pfnOpenPort);
SAME_SLOT(pfnOpenPortEx);
SAME_SLOT(pfnStartDocPort);
SAME_SLOT(pfnWritePort);
SAME_SLOT(pfnReadPort);
SAME_SLOT(pfnEndDocPort);
SAME_SLOT(pfnClosePort);
SAME_SLOT(pfnAddPort);
SAME_SLOT(pfnAddPortEx);
SAME_SLOT(pfnConfigurePort);
SAME_SLOT(pfnDeletePort);
SAME_SLOT(pfnGetPrinterDataFromPort);
SAME_SLOT(pfnSetPortTimeOuts);
static_assert(offsetof(MonitorTableEx, Monitor) == offsetof(MONITOREX, Monitor));

TEST_F(SpoolerTest, TheSpoolerGetsTheNt4TableAndOnlyTwoExports) {
    ASSERT_TRUE(Load()) << loaded_.error;
    EXPECT_EQ(loaded_.table->dwMonitorSize, sizeof(MONITOR));
    const MONITOR &m = M();
    EXPECT_EQ(m.pfnOpenPortEx, nullptr);
    for (const void *entry :
         {(const void *)m.pfnEnumPorts, (const void *)m.pfnOpenPort, (const void *)m.pfnStartDocPort,
          (const void *)m.pfnWritePort, (const void *)m.pfnReadPort, (const void *)m.pfnEndDocPort,
          (const void *)m.pfnClosePort, (const void *)m.pfnAddPort, (const void *)m.pfnAddPortEx,
          (const void *)m.pfnConfigurePort, (const void *)m.pfnDeletePort,
          (const void *)m.pfnGetPrinterDataFromPort, (const void *)m.pfnSetPortTimeOuts})
        EXPECT_NE(entry, nullptr);
    EXPECT_NE(GetProcAddress(loaded_.module, "DllEntryPoint"), nullptr);
    for (const char *hidden : {"EnumPorts", "OpenPort", "AddPort", "DllMain", "MonitorProcessAttach"})
        EXPECT_EQ(GetProcAddress(loaded_.module, hidden), nullptr) << hidden;

    // The library's own strings and version block.
    WCHAR text[64];
    ASSERT_GT(LoadStringW(loaded_.module, 300, text, 64), 0);
    EXPECT_EQ(std::u16string((const char16_t *)text), u"Local Port");
    ASSERT_GT(LoadStringW(loaded_.module, 307, text, 64), 0);
    EXPECT_EQ(std::u16string((const char16_t *)text), u"Local Monitor");
    EXPECT_NE(FindResourceW(loaded_.module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16)), nullptr);
    // The language-DLL semaphore lives while the library is loaded, open to the monitor in
    // other processes.
    EXPECT_EQ(winapi_sim::SemaphoreSecurity(u"ZQNYVRES"), kSharedSemaphoreSecurity);
    Unload();
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNYVRES"));
}

TEST_F(SpoolerTest, WithoutTheProductKeyOrATableTheLibraryDoesNotLoad) {
    for (const char16_t *missing : {u"PrtConf", u"PrtConfYV"}) {
        SCOPED_TRACE(std::string(missing, missing + std::char_traits<char16_t>::length(missing)));
        DeleteValue(missing);
        EXPECT_FALSE(Load());
        EXPECT_EQ(loaded_.module, nullptr);
        EXPECT_EQ(loaded_.error, (DWORD)ERROR_DLL_INIT_FAILED);
        EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNYVRES"));
        PutTable(missing, missing == std::u16string(u"PrtConf") ? GeneralTable() : ProductLineTable());
    }
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY), ERROR_SUCCESS) << "no sub-keys";
    EXPECT_FALSE(Load());
    EXPECT_EQ(loaded_.error, (DWORD)ERROR_DLL_INIT_FAILED);
}

TEST_F(SpoolerTest, TheSpoolersNetworkPortsAreLeftOut) {
    SetWinIniPorts({u"Ne01:", u"NE-2:", u"Ne:", u"Net:", u"ne-:", u"Ne1x:", u"LPT1:"});
    ASSERT_TRUE(Load());
    EXPECT_EQ(ListedPorts(), (std::vector<std::u16string>{u"Net:", u"Ne1x:", u"LPT1:"}));
}

TEST_F(SpoolerTest, AKeyListLongerThanTheFirstBufferIsReadWhole) {
    // 2046 characters fill the first buffer (2048 less the list's two terminators); these go
    // well past it and past its first doubling.
    std::vector<std::u16string> ports;
    size_t chars = 0;
    for (int i = 0; chars < 5000; i++) {
        std::u16string name = U(("C:\\spool\\out" + std::to_string(i) + ".prn").c_str());
        chars += name.size() + 1;
        ports.push_back(name);
    }
    SetWinIniPorts(ports);
    ASSERT_TRUE(Load());
    EXPECT_EQ(ListedPorts(), ports);
}

TEST_F(SpoolerTest, AnEmptyPortsSectionGivesTheSpoolerNoMonitor) {
    SetWinIniPorts({});
    EXPECT_FALSE(Load());
    EXPECT_NE(loaded_.module, nullptr) << "the library itself loaded";
}

} // namespace
