// Reconciling the detected hardware with the pending settings when the sheet starts.
#include <gtest/gtest.h>

#include "reconcile.h"

namespace {

struct Values {
    DWORD flags;
    int ioAddr, irq, dma;
    DWORD dmaOn;
};

// Both records start with an IRQ conflict set, so the final check for 0 proves that ReconcilePort
// clears it in the hardware record instead of finding it clear. In these values -1 means no port,
// IRQ or channel.
PortResourceRecord Make(const Values &v) {
    PortResourceRecord r{};
    r.flags = v.flags;
    r.ioAddr = v.ioAddr;
    r.irq = v.irq;
    r.dma = v.dma;
    r.dmaOn = v.dmaOn;
    r.conflicts = CONFLICT_IRQ;
    return r;
}

// The result is read from the hardware record h, which ReconcilePort updates in place. In each
// case, changed is true exactly when the expected record differs from the pending one. For
// example, hardware IRQ 5 without DMA against pending 7, 3, 1 gives 5, 3, 1: the detected IRQ
// wins, the gaps are filled from the pending side, and 5 against 7 counts as a change.
TEST(Reconcile, Cases) {
    const DWORD F = LPTF_PNP_FIXED, U = LPTF_PNP_DMA_UNUSABLE;
    struct Case {
        const char *name;
        Values hardware, pending, expected;
        bool changed;
    };
    const Case cases[] = {
        {"a port without PnP takes the chosen IRQ and DMA",
         {0, 0x378, -1, -1, 0},
         {0, 0x378, 7, 3, 1},
         {0, 0x378, 7, 3, 1},
         false},
        {"differing resources of a port without PnP",
         {0, 0x378, 5, -1, 0},
         {0, 0x378, 7, 3, 1},
         {0, 0x378, 5, 3, 1},
         true},
        {"another base", {0, 0x278, -1, -1, 0}, {0, 0x378, -1, -1, 0}, {0, 0x278, -1, -1, 0}, true},
        {"the fixed flag differs", {F, 0x378, 7, 3, 1}, {0, 0x378, 7, 3, 1}, {F, 0x378, 7, 3, 1}, true},
        {"a PnP port keeps its IRQ", {F, 0x378, 7, 3, 1}, {F, 0x378, 5, 3, 1}, {F, 0x378, 7, 3, 1}, true},
        {"a PnP port's unusable DMA takes the chosen channel",
         {F | U, 0x378, 7, -1, 1},
         {F, 0x378, 7, 1, 1},
         {F | U, 0x378, 7, 1, 1},
         true},
        {"a PnP port in line takes the DMA option",
         {F, 0x378, 7, 3, 1},
         {F, 0x378, 7, 3, 0},
         {F, 0x378, 7, 3, 0},
         false},
        {"without a DMA channel DMA is not used",
         {0, 0x378, 7, -1, 0},
         {0, 0x378, 7, -1, 1},
         {0, 0x378, 7, -1, 0},
         true},
        {"the settings program's option bit stays",
         {0, 0x378, 7, -1, 0},
         {0, 0x378, 7, -1, 2},
         {0, 0x378, 7, -1, 2},
         false},
        {"no port on either side", {0, -1, -1, -1, 0}, {0, -1, -1, -1, 2}, {0, -1, -1, -1, 2}, false},
    };
    for (const Case &c : cases) {
        // Names the table row in a failure message, since all rows share the same checks below.
        SCOPED_TRACE(c.name);
        PortResourceRecord h = Make(c.hardware), s = Make(c.pending);
        EXPECT_EQ(ReconcilePort(&h, &s) != FALSE, c.changed);
        EXPECT_EQ(h.flags, c.expected.flags);
        EXPECT_EQ(h.ioAddr, c.expected.ioAddr);
        EXPECT_EQ(h.irq, c.expected.irq);
        EXPECT_EQ(h.dma, c.expected.dma);
        EXPECT_EQ(h.dmaOn, c.expected.dmaOn);
        EXPECT_EQ(h.conflicts, 0);
    }
}

} // namespace
