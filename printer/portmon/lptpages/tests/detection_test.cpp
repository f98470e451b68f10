// Hardware detection over machines built from the hardware description, and the pending
// values the sheet's start writes for them.
#include <functional>

#include <language_resource_ids.h>
#include <winapi_sim_faults.h>

#include "lpt_machine.h"
#include "lpt_store.h"

namespace {

using winapi_sim::RegistryCall;

// The fields of a PortResourceRecord that detection is checked for, in the order the case tables
// list them.
struct Port {
    int ioAddr, irq, dma;
    DWORD dmaOn, flags;
};
// What detection leaves for a port that does not exist; such a port also gets no pending values.
constexpr Port kNone = {-1, -1, -1, 0, 0};
// Cases append an adapter number and subkeys to this path.
const std::u16string kAdapters = winapi_sim::kMultifunctionAdapterKey;

// One machine and the two results expected from it: the records right after detection, and the CHG
// values once the settings were loaded and reconciled.
struct Machine {
    const char *name;
    std::function<void(LptMachine &)> build;
    Port detected[3];
    // What the monitor's start writes: its own "use DMA" bit beside the settings program's
    // option, which keeps that program's default (2) as there was no value before.
    std::vector<std::string> pending;
};

TEST(Detection, MachinesGiveTheirPortsAndPendingValues) {
    const Machine machines[] = {
        {"no adapter has a parallel controller",
         [](LptMachine &) { winapi_sim::PutHardwareString(kAdapters + u"\\0", u"Identifier", u"ISA"); },
         {kNone, kNone, kNone},
         {}},
        {"controllers 3 and A are not ports; no PnP BIOS makes the port fixed",
         [](LptMachine &m) {
             // Key names 0, 1 and 2 stand for LPT1 to LPT3, so of these three controllers only "1"
             // is taken, as LPT2.
             m.Controller(0, u"3", 0x3BC);
             m.Controller(0, u"A", 0x378);
             m.Controller(0, u"1", 0x278);
         },
         {kNone, {0x278, -1, -1, 0, LPTF_PNP_FIXED}, kNone},
         {"CHG2_IOADDR=632", "CHG2_IRQ=-1", "CHG2_DMA=-1", "CHG2_DMAON=2", "CHG2_FLAGS=32"}},
        {"a controller without configuration data",
         [](LptMachine &) { winapi_sim::PutHardwareKey(kAdapters + u"\\0\\ParallelController\\0"); },
         {kNone, kNone, kNone},
         {}},
        {"configuration data too short for a port",
         [](LptMachine &) {
             // One byte short: a port's base address needs 22 bytes of configuration data.
             winapi_sim::PutHardwareValue(kAdapters + u"\\0\\ParallelController\\0", u"Configuration Data",
                                          REG_FULL_RESOURCE_DESCRIPTOR, std::vector<BYTE>(21, 0));
         },
         {kNone, kNone, kNone},
         {}},
        {"an ECP port the PnP BIOS gave IRQ 7 and DMA 3",
         [](LptMachine &m) {
             m.Controller(0, u"0", 0x378);
             // The masks have one bit per line or channel: 0x0080 is bit 7, so IRQ 7, and 0x08 is
             // bit 3, so DMA channel 3. The pending DMAON is 3, the detected 1 together with the
             // default 2.
             m.PnpBios({ParallelNode(0x378, 0x0080, 0x08)});
         },
         {{0x378, 7, 3, 1, LPTF_PNP_FIXED}, kNone, kNone},
         {"CHG1_IOADDR=888", "CHG1_IRQ=7", "CHG1_DMA=3", "CHG1_DMAON=3", "CHG1_FLAGS=32"}},
        {"a DMA channel above 3 cannot be used",
         [](LptMachine &m) {
             m.Controller(0, u"0", 0x378);
             // Mask 0x20 is channel 5. Detection still reports dmaOn 1, but reconciling clears
             // that bit for want of a channel, which leaves the pending DMAON at 2.
             m.PnpBios({ParallelNode(0x378, 0x0080, 0x20)});
         },
         {{0x378, 7, -1, 1, LPTF_PNP_FIXED | LPTF_PNP_DMA_UNUSABLE}, kNone, kNone},
         {"CHG1_IOADDR=888", "CHG1_IRQ=7", "CHG1_DMA=-1", "CHG1_DMAON=2", "CHG1_FLAGS=32"}},
        {"the PnP BIOS names another port only",
         [](LptMachine &m) {
             m.Controller(0, u"0", 0x378);
             // The PnP BIOS can be read but does not list 0x378, so the port is not fixed and its
             // flags are 0, unlike on a machine without a PnP BIOS.
             m.PnpBios({ParallelNode(0x278, 0x0020, 0x01)});
         },
         {{0x378, -1, -1, 0, 0}, kNone, kNone},
         {"CHG1_IOADDR=888", "CHG1_IRQ=-1", "CHG1_DMA=-1", "CHG1_DMAON=2", "CHG1_FLAGS=0"}},
        {"a PnP node the lookup cannot read",
         [](LptMachine &m) {
             m.Controller(0, u"0", 0x378);
             winapi_sim::PnpNode node = ParallelNode(0x378, 0x0080, 0x08);
             // An item of unknown kind fails the whole lookup, so the IRQ and DMA channel in the
             // rest of the node are lost as well.
             node.resources.insert(node.resources.begin(), {0x59, 1, 2}); // small item, tag 11
             m.PnpBios({node});
         },
         {{0x378, -1, -1, 0, LPTF_PNP_FIXED}, kNone, kNone},
         {"CHG1_IOADDR=888", "CHG1_IRQ=-1", "CHG1_DMA=-1", "CHG1_DMAON=2", "CHG1_FLAGS=32"}},
        {"a later adapter's port replaces an earlier one's",
         [](LptMachine &m) {
             m.Controller(0, u"0", 0x3BC);
             // Both adapters have a controller "0", and so both name LPT1. The PnP lookup then
             // uses the later address, 0x378, and finds its node.
             m.Controller(1, u"0", 0x378);
             m.PnpBios({ParallelNode(0x378, 0x0080, 0x08)});
         },
         {{0x378, 7, 3, 1, LPTF_PNP_FIXED}, kNone, kNone},
         {"CHG1_IOADDR=888", "CHG1_IRQ=7", "CHG1_DMA=3", "CHG1_DMAON=3", "CHG1_FLAGS=32"}},
        {"three ports, two of them in the PnP BIOS",
         [](LptMachine &m) {
             m.Controller(0, u"0", 0x3BC);
             m.Controller(0, u"1", 0x378);
             m.Controller(0, u"2", 0x278);
             // The second node is a plain port, not ECP: mask 0x0020 gives IRQ 5, the empty DMA
             // mask gives no channel, and dmaOn stays 0. LPT1 at 0x3BC has no node and is not
             // fixed.
             m.PnpBios({ParallelNode(0x378, 0x0080, 0x08), ParallelNode(0x278, 0x0020, 0, false)});
         },
         {{0x3BC, -1, -1, 0, 0}, {0x378, 7, 3, 1, LPTF_PNP_FIXED}, {0x278, 5, -1, 0, LPTF_PNP_FIXED}},
         {"CHG1_IOADDR=956", "CHG1_IRQ=-1", "CHG1_DMA=-1", "CHG1_DMAON=2", "CHG1_FLAGS=0", "CHG2_IOADDR=888",
          "CHG2_IRQ=7", "CHG2_DMA=3", "CHG2_DMAON=3", "CHG2_FLAGS=32", "CHG3_IOADDR=632", "CHG3_IRQ=5",
          "CHG3_DMA=-1", "CHG3_DMAON=2", "CHG3_FLAGS=32"}},
    };
    for (const Machine &machine : machines) {
        SCOPED_TRACE(machine.name);
        // A new machine for each case, so pending values written by one case cannot satisfy the
        // next.
        LptMachine m;
        machine.build(m);
        LptSettingsState *state = m.State();
        // Has to come before LoadAndReconcileSettings, which works on the records detection fills
        // in.
        ASSERT_EQ(DetectParallelPorts(state), 0u);
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(testing::Message() << "LPT" << i + 1);
            // Checked before reconciling, because that step changes these records in place, for
            // instance by clearing "use DMA".
            const PortResourceRecord &got = state->currentPorts[i];
            const Port &want = machine.detected[i];
            EXPECT_EQ(got.ioAddr, want.ioAddr);
            EXPECT_EQ(got.irq, want.irq);
            EXPECT_EQ(got.dma, want.dma);
            EXPECT_EQ(got.dmaOn, want.dmaOn);
            EXPECT_EQ(got.flags, want.flags);
        }
        ASSERT_EQ(LoadAndReconcileSettings(state), 0u);
        // The whole list is compared, so an extra value fails the test as much as a missing one.
        // Addresses appear in decimal: 0x378 is 888.
        EXPECT_EQ(m.PendingValues(), machine.pending);
        EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
    }
}

// Each step of detection that can fail must return the id of its own error text, where 0 would
// mean success.
TEST(Detection, FailuresNameTheirMessage) {
    struct Case {
        const char *name;
        std::function<void()> fault;
        UINT message;
    };
    // The numbers follow the order of detection's calls: Open 1 is the adapters' key and Open 3
    // the controller's, Read 1 asks for the data's size and Read 2 fetches it. A call added in
    // between shifts the later numbers.
    const Case cases[] = {
        {"the adapters' key cannot be opened",
         [] { winapi_sim::FailRegistryCall(RegistryCall::Open, 1, ERROR_ACCESS_DENIED); }, IDS_ERR_OPEN},
        {"the adapters cannot be listed",
         [] { winapi_sim::FailRegistryCall(RegistryCall::EnumKey, 1, ERROR_ACCESS_DENIED); }, IDS_ERR_READ},
        {"the controllers cannot be listed",
         [] { winapi_sim::FailRegistryCall(RegistryCall::EnumKey, 2, ERROR_ACCESS_DENIED); }, IDS_ERR_READ},
        {"a controller's key cannot be opened",
         [] { winapi_sim::FailRegistryCall(RegistryCall::Open, 3, ERROR_ACCESS_DENIED); }, IDS_ERR_OPEN},
        {"the configuration data's size cannot be asked",
         [] { winapi_sim::FailRegistryCall(RegistryCall::Read, 1, ERROR_ACCESS_DENIED); }, IDS_ERR_READ},
        {"the configuration data cannot be read",
         [] { winapi_sim::FailRegistryCall(RegistryCall::Read, 2, ERROR_ACCESS_DENIED); }, IDS_ERR_READ},
        {"no memory for it", [] { winapi_sim::FailGlobalAlloc(1); }, IDS_ERR_NO_MEMORY},
        {"its memory cannot be locked", [] { winapi_sim::FailGlobalLock(1); }, IDS_ERR_LOCK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LptMachine m;
        // One controller is enough to take detection through all of these calls.
        m.Controller(0, u"0", 0x378);
        LptSettingsState *state = m.State();
        // Set last, right before the call that is to meet it.
        c.fault();
        EXPECT_EQ(DetectParallelPorts(state), c.message);
        // Also covers the cases that fail after the block for the configuration data was
        // allocated.
        EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
    }
}

TEST(Detection, APnpBiosThatCannotBeReadLeavesThePortFixedWithoutResources) {
    // An Identifier longer than its 260-byte buffer ends the PnP search; so does running out
    // of memory for the image. Detection itself still succeeds.
    for (int variant = 0; variant < 2; variant++) {
        SCOPED_TRACE(variant);
        LptMachine m;
        m.Controller(0, u"0", 0x378);
        m.PnpBios({ParallelNode(0x378, 0x0080, 0x08)});
        // 200 UTF-16 characters take 400 bytes, well past the buffer.
        if (variant == 0)
            winapi_sim::PutHardwareString(kAdapters + u"\\1", u"Identifier", std::u16string(200, u'x'));
        LptSettingsState *state = m.State();
        if (variant == 1)
            winapi_sim::FailGlobalAlloc(2); // the controller's data gets its block, the image not
        ASSERT_EQ(DetectParallelPorts(state), 0u);
        // The same result as on a machine without a PnP BIOS: the port counts as fixed, with no
        // IRQ known.
        EXPECT_EQ(state->currentPorts[0].flags, (DWORD)LPTF_PNP_FIXED);
        EXPECT_EQ(state->currentPorts[0].irq, -1);
        EXPECT_EQ(winapi_sim::GlobalBlocksInUse(), 0);
    }
}

} // namespace
