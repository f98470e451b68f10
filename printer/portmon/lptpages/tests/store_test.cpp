// The settings store: the LPT%u_* and CHG%u_* values of the product key.
#include <language_resource_ids.h>
#include <winapi_sim_faults.h>

#include "lpt_machine.h"
#include "lpt_store.h"
#include "product_key.h"

namespace {

using winapi_sim::RegistryCall;

// The braces zero the record first, so a field without a parameter here is 0. For ioAddr, irq and
// dma the tests pass -1 to mean no value.
PortResourceRecord Record(int ioAddr, int irq, int dma, DWORD dmaOn, DWORD flags) {
    PortResourceRecord r{};
    r.ioAddr = ioAddr;
    r.irq = irq;
    r.dma = dma;
    r.dmaOn = dmaOn;
    r.flags = flags;
    return r;
}

// The second argument of ReadLptSettings picks the set: TRUE reads the CHG values, FALSE the LPT
// values. Flags are masked with 0x20 in both, so a stored 0x25 reads back as 0x20. Port numbers in
// value names start at 1 and storedPorts at 0, so CHG1_IOADDR lands in storedPorts[0].
TEST(SettingsStore, ReadsEitherSetWithItsDefaultsAndOnlyTheFixedFlag) {
    LptMachine m;
    m.InUse(2, 0x278, 5, 1, 1, 0x25);
    m.Put(u"CHG1_IOADDR", 0x378);
    m.Put(u"CHG1_FLAGS", 0x25);
    // An explicit 0xFFFFFFFF reads as the int -1, the same result as the missing CHG1_DMA.
    m.Put(u"CHG1_IRQ", 0xFFFFFFFF);
    for (const LptSheetVariant *variant : {&kMonitorSheet, &kSettingsProgramSheet}) {
        LptSettingsState *state = m.State(variant);
        ASSERT_EQ(ReadLptSettings(state, TRUE), 0u);
        const PortResourceRecord &p1 = state->storedPorts[0];
        EXPECT_EQ(p1.ioAddr, 0x378);
        EXPECT_EQ(p1.irq, -1);
        EXPECT_EQ(p1.dma, -1);
        EXPECT_EQ(p1.flags, (DWORD)LPTF_PNP_FIXED);
        // A missing DMAON: 0 in the monitor, 2 in the settings program.
        EXPECT_EQ(p1.dmaOn, variant == &kMonitorSheet ? 0u : 2u);
        // Port 2 has only LPT values, so the CHG read must leave it at -1 and not fall back to the
        // set in use.
        EXPECT_EQ(state->storedPorts[1].ioAddr, -1);

        ASSERT_EQ(ReadLptSettings(state, FALSE), 0u);
        const PortResourceRecord &p2 = state->storedPorts[1];
        EXPECT_EQ(p2.ioAddr, 0x278);
        EXPECT_EQ(p2.irq, 5);
        EXPECT_EQ(p2.dma, 1);
        EXPECT_EQ(p2.dmaOn, 1u);
        EXPECT_EQ(p2.flags, 0x20u);
        // The state is reused, and the read before this one put 0x378 here. A read therefore has
        // to reset ports that have no values in the set it reads.
        EXPECT_EQ(state->storedPorts[0].ioAddr, -1);
    }
}

// A value counts only when its type is REG_DWORD and its size is exactly four bytes. Each entry
// breaks one or both conditions, and the read still succeeds with the field at its default instead
// of returning an error.
TEST(SettingsStore, AValueThatIsNotAFourByteDwordIsMissing) {
    LptMachine m;
    m.PutTyped(u"CHG1_IRQ", REG_BINARY, {7, 0, 0, 0});
    m.PutTyped(u"CHG1_DMA", REG_DWORD, {3, 0});                     // a DWORD of two bytes
    m.PutTyped(u"CHG1_IOADDR", REG_SZ, std::vector<BYTE>(16, 'x')); // longer than 4 bytes
    m.PutTyped(u"CHG1_DMAON", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}); // a DWORD of eight bytes
    // Every byte is 0x20, so taking the first four as a DWORD would leave the fixed flag set after
    // masking. The expected 0 shows the value was ignored.
    m.PutTyped(u"LPT1_FLAGS", REG_BINARY, std::vector<BYTE>(300, 0x20));
    LptSettingsState *state = m.State();
    ASSERT_EQ(ReadLptSettings(state, TRUE), 0u);
    EXPECT_EQ(state->storedPorts[0].irq, -1);
    EXPECT_EQ(state->storedPorts[0].dma, -1);
    EXPECT_EQ(state->storedPorts[0].ioAddr, -1);
    EXPECT_EQ(state->storedPorts[0].dmaOn, 0u);
    ASSERT_EQ(ReadLptSettings(state, FALSE), 0u);
    EXPECT_EQ(state->storedPorts[0].flags, 0u);
    // Writing replaces them with real DWORDs.
    PortResourceRecord port = Record(0x378, 7, 3, 1, 0);
    ASSERT_EQ(WriteLptSettings(state, 0, &port), 0u);
    ASSERT_EQ(ReadLptSettings(state, TRUE), 0u);
    EXPECT_EQ(state->storedPorts[0].ioAddr, 0x378);
    EXPECT_EQ(state->storedPorts[0].irq, 7);
    EXPECT_EQ(state->storedPorts[0].dma, 3);
    // The eight-byte DMAON counted as missing, so the monitor started from the default 2 and added
    // its own bit: 2 | 1 = 3. Reading returns the whole option, not just the bit the monitor
    // writes.
    EXPECT_EQ(state->storedPorts[0].dmaOn, 3u) << "the settings program's option as it read";
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    for (const WCHAR *name : {WSTR("CHG1_IOADDR"), WSTR("CHG1_IRQ"), WSTR("CHG1_DMA"), WSTR("CHG1_DMAON")}) {
        DWORD type = 0, size = 0;
        // With a null data pointer the call only reports type and size, which is enough to show
        // that the old binary, string and odd-sized values were replaced.
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, (DWORD)REG_DWORD);
        EXPECT_EQ(size, 4u);
    }
    RegCloseKey(key);
}

TEST(SettingsStore, TheMonitorWritesOnlyTheUseDmaBitOfTheDmaOption) {
    // The value as it was (none: missing, or not a DWORD), the record's dmaOn, what each program
    // then stores. Bits the monitor does not own keep what the settings program reads: its
    // default 2 when the value is missing.
    struct Case {
        std::optional<DWORD> present;
        // When true, the number is stored as four REG_BINARY bytes, so the writer must treat it as
        // missing.
        bool binary;
        DWORD dmaOn;
        DWORD monitorStores, settingsProgramStores;
    };
    // The monitor stores (old & ~1) | dmaOn, with 2 as the old value when there is none: 6 with
    // dmaOn 1 gives 7, and 3 with dmaOn 0 gives 2. The settings program stores dmaOn unchanged, so
    // the same 6 becomes 1. In the last row a binary 1 is ignored, and the monitor gets 2 | 1 = 3.
    const Case cases[] = {
        {std::nullopt, false, 1, 3, 1},
        {std::nullopt, false, 0, 2, 0},
        {0, false, 1, 1, 1},
        {2, false, 1, 3, 1},
        {3, false, 0, 2, 0},
        {6, false, 1, 7, 1},
        {1, true, 1, 3, 1},
    };
    for (const Case &c : cases) {
        for (const LptSheetVariant *variant : {&kMonitorSheet, &kSettingsProgramSheet}) {
            SCOPED_TRACE(testing::Message()
                         << (c.present ? (int)*c.present : -1) << (c.binary ? " binary" : "") << " dmaOn "
                         << c.dmaOn << (variant == &kMonitorSheet ? " monitor" : " settings program"));
            // Each combination needs its own machine, because a DMAON left by the previous write
            // would become the old value that the monitor merges into.
            LptMachine m;
            if (c.present && c.binary)
                m.PutTyped(u"CHG2_DMAON", REG_BINARY, {(BYTE)*c.present, 0, 0, 0});
            else if (c.present)
                m.Put(u"CHG2_DMAON", *c.present);
            PortResourceRecord port = Record(0x278, 7, 3, c.dmaOn, 0);
            ASSERT_EQ(WriteLptSettings(m.State(variant), 1, &port), 0u);
            EXPECT_EQ(m.Get(u"CHG2_DMAON"),
                      variant == &kMonitorSheet ? c.monitorStores : c.settingsProgramStores);
        }
    }
}

TEST(SettingsStore, AReadErrorStopsWithTheEarlierPortsFilled) {
    LptMachine m;
    m.Put(u"CHG1_IOADDR", 0x3BC);
    m.Put(u"CHG2_IRQ", 5);
    LptSettingsState *state = m.State();
    // The seventh value read, CHG2_IRQ, cannot be read.
    winapi_sim::ResetRegistryCalls();
    // Five values are read for each port, IOADDR first and IRQ second, so call 7 is 5 + 2, the IRQ
    // of port 2.
    winapi_sim::FailRegistryCall(RegistryCall::Read, 7, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadLptSettings(state, TRUE), (UINT)IDS_ERR_READ);
    EXPECT_EQ(state->storedPorts[0].ioAddr, 0x3BC);
    // The stored 5 could not be read, so the field keeps -1 while port 1, read before the failure,
    // keeps its address.
    EXPECT_EQ(state->storedPorts[1].irq, -1);

    winapi_sim::FailRegistryCall(RegistryCall::Open, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadLptSettings(state, FALSE), (UINT)IDS_ERR_OPEN);
}

// Each value is compared with the stored one before it is written, and one flush follows the whole
// group if anything was written. LPTF_CHANGED is not stored: only 0x20 of the flags reaches the
// registry, shown as 32, and 888 is 0x378.
TEST(SettingsStore, WritesOnlyWhatDiffersAndFlushesOnlyThen) {
    LptMachine m;
    LptSettingsState *state = m.State();
    PortResourceRecord port = Record(0x378, 7, 3, 1, LPTF_PNP_FIXED | LPTF_CHANGED);
    ASSERT_EQ(WriteLptSettings(state, 1, &port), 0u);
    // DMAON: the monitor's bit beside the settings program's default option.
    EXPECT_EQ(m.PendingValues(), (std::vector<std::string>{"CHG2_IOADDR=888", "CHG2_IRQ=7", "CHG2_DMA=3",
                                                           "CHG2_DMAON=3", "CHG2_FLAGS=32"}));
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Flush), 1);

    // The same record again, and one that differs only in bits of the flags other than 0x20.
    winapi_sim::ResetRegistryCalls();
    port.flags = LPTF_PNP_FIXED | LPTF_PNP_DMA_UNUSABLE;
    ASSERT_EQ(WriteLptSettings(state, 1, &port), 0u);
    m.Put(u"CHG2_FLAGS", 0x21);
    // Resetting after Put makes the counts below belong to the next WriteLptSettings call alone.
    // The stored 0x21 and the record agree in bit 0x20, so nothing is written and the stray bit 1
    // survives.
    winapi_sim::ResetRegistryCalls();
    ASSERT_EQ(WriteLptSettings(state, 1, &port), 0u);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Write), 0);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Flush), 0);
    EXPECT_EQ(m.Get(u"CHG2_FLAGS"), 0x21u);

    port.irq = 5;
    ASSERT_EQ(WriteLptSettings(state, 1, &port), 0u);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Write), 1);
    EXPECT_EQ(m.Get(u"CHG2_IRQ"), 5u);
}

// A record with ioAddr, irq and dma all -1 means the port is gone, and its CHG values are deleted
// instead of written. The first record here has only dma at -1, which still counts as a present
// port.
TEST(SettingsStore, APortThatIsGoneLosesItsPendingValues) {
    LptMachine m;
    LptSettingsState *state = m.State();
    PortResourceRecord port = Record(0x278, 5, -1, 0, 0);
    ASSERT_EQ(WriteLptSettings(state, 2, &port), 0u);
    m.Put(u"CHG1_IRQ", 7);
    port = Record(-1, -1, -1, 0, 0);
    winapi_sim::ResetRegistryCalls();
    ASSERT_EQ(WriteLptSettings(state, 2, &port), 0u);
    // One delete for each of IOADDR, IRQ, DMA, DMAON and FLAGS of CHG3, then a single flush.
    // CHG1_IRQ belongs to another port and must stay.
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Delete), 5);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Flush), 1);
    EXPECT_EQ(m.PendingValues(), (std::vector<std::string>{"CHG1_IRQ=7"}));
    // Nothing left to delete: nothing happens.
    winapi_sim::ResetRegistryCalls();
    ASSERT_EQ(WriteLptSettings(state, 2, &port), 0u);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Delete), 0);
    EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Flush), 0);
}

// Values are written in the order of the list below, and the first failure ends the work without
// rolling back. With n = 3, IOADDR and IRQ remain and are flushed; with n = 1 nothing was stored,
// so there is no flush. A failed write or delete returns IDS_ERR_READ, and only a failed open
// returns IDS_ERR_OPEN.
TEST(SettingsStore, TheNthWriteFailingKeepsTheEarlierOnes) {
    for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(n);
        LptMachine m;
        LptSettingsState *state = m.State();
        PortResourceRecord port = Record(0x378, 7, 3, 1, LPTF_PNP_FIXED);
        winapi_sim::FailRegistryCall(RegistryCall::Write, n, ERROR_ACCESS_DENIED);
        EXPECT_EQ(WriteLptSettings(state, 0, &port), (UINT)IDS_ERR_READ);
        std::vector<std::string> all = {"CHG1_IOADDR=888", "CHG1_IRQ=7", "CHG1_DMA=3", "CHG1_DMAON=3",
                                        "CHG1_FLAGS=32"};
        EXPECT_EQ(m.PendingValues(), std::vector<std::string>(all.begin(), all.begin() + n - 1));
        EXPECT_EQ(winapi_sim::RegistryCalls(RegistryCall::Flush), n > 1 ? 1 : 0);
    }
    LptMachine m;
    // There must be a value to remove, since a port without pending values causes no delete call
    // that could fail.
    m.Put(u"CHG1_IRQ", 7);
    LptSettingsState *state = m.State();
    PortResourceRecord gone = Record(-1, -1, -1, 0, 0);
    winapi_sim::FailRegistryCall(RegistryCall::Delete, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(WriteLptSettings(state, 0, &gone), (UINT)IDS_ERR_READ);
    winapi_sim::FailRegistryCall(RegistryCall::Open, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(WriteLptSettings(state, 0, &gone), (UINT)IDS_ERR_OPEN);
}

} // namespace
