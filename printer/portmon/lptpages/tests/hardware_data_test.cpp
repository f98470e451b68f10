// The readers of the hardware description's binary data: the PnP BIOS image, a controller's
// base address and the resource lists of the resource map.
#include <gtest/gtest.h>

#include <winapi_sim_hardware.h>

#include "hardware_data.h"
#include "lpt_machine.h"
#include "port_resources.h"

namespace {

using winapi_sim::PnpItems;
using winapi_sim::PnpNode;

std::vector<BYTE> Config(const std::vector<PnpNode> &nodes) {
    return winapi_sim::DescriptorBytes(winapi_sim::PnpBiosConfiguration(winapi_sim::PnpBiosImage(nodes)));
}

struct Lookup {
    bool ok;
    WORD base;
    BYTE irq, dma;
};

Lookup Find(const std::vector<BYTE> &config, WORD base) {
    PnpPortResources r{};
    Lookup out{};
    out.ok = ParsePnpBiosNodes(config.data(), config.size(), base, &r);
    if (out.ok)
        PnpResourcesForPort(&r, &out.base, &out.irq, &out.dma);
    return out;
}

PnpNode NodeWith(const char *id, const PnpItems &items) {
    PnpNode node;
    node.productId = winapi_sim::EisaId(id);
    node.resources = items.bytes;
    return node;
}

TEST(PnpBiosLookup, CasesOfTheNodeWalk) {
    struct Case {
        const char *name;
        std::vector<PnpNode> nodes;
        WORD asked;
        Lookup expected;
    };
    const Case cases[] = {
        {"ECP port with IRQ 7 and DMA 3", {ParallelNode(0x378, 0x0080, 0x08)}, 0x378, {true, 0x378, 7, 3}},
        {"plain port, lowest bits win",
         {ParallelNode(0x278, 0x00A0, 0x03, false)},
         0x278,
         {true, 0x278, 5, 0}},
        {"DMA channel above 3", {ParallelNode(0x378, 0x0080, 0x20)}, 0x378, {true, 0x378, 7, 254}},
        {"no IRQ, no DMA", {ParallelNode(0x3BC, 0, 0)}, 0x3BC, {true, 0x3BC, 255, 255}},
        {"the node of the asked base among two",
         {ParallelNode(0x378, 0x0080, 0x08), ParallelNode(0x278, 0x0020, 0x01)},
         0x278,
         {true, 0x278, 5, 0}},
        {"nodes name other ports only", {ParallelNode(0x278, 0x0020, 0x01)}, 0x378, {true, 0xFFFF, 255, 255}},
        {"no parallel node at all",
         {NodeWith("PNP0501", PnpItems().Irq(0x10).FixedIo(0x3F8, 8).End().End().End())},
         0x378,
         {true, 0x378, 255, 255}},
        {"I/O base 0x3F8 never sets the base",
         {NodeWith("PNP0401", PnpItems().Irq(0x80).IoPort(0x3F8, 0x3F8, 1, 8).End().End().End())},
         0x378,
         {true, 0xFFFF, 255, 255}},
        {"items after the first end tag are ignored",
         {NodeWith("PNP0401", PnpItems().FixedIo(0x378, 8).End().Irq(0x80).Dma(0x08).End().End())},
         0x378,
         {true, 0x378, 255, 255}},
        {"I/O port descriptor's minimum base",
         {NodeWith("PNP0400", PnpItems().IoPort(0x278, 0x378, 8, 8).Irq(0x20).End().End().End())},
         0x278,
         {true, 0x278, 5, 255}},
        {"version, vendor, dependent functions and a large item are skipped",
         {NodeWith("PNP0401", PnpItems()
                                  .Small(1, {0x10, 0})
                                  .Vendor({1, 2, 3})
                                  .StartDependent()
                                  .Large(6, {1, 2, 3, 4, 5})
                                  .Irq(0x80)
                                  .EndDependent()
                                  .FixedIo(0x378, 8)
                                  .End()
                                  .End()
                                  .End())},
         0x378,
         {true, 0x378, 7, 255}},
        {"a node that begins with a large item is passed over",
         {NodeWith("PNP0401", PnpItems().Large(6, {1}).Irq(0x80).FixedIo(0x378, 8).End().End().End())},
         0x378,
         {true, 0x378, 255, 255}},
        {"an unknown small item fails the lookup",
         {NodeWith("PNP0401", PnpItems().Irq(0x80).FixedIo(0x378, 8).End().Small(11, {1, 2}).End().End())},
         0x378,
         {false, 0, 0, 0}},
        {"a node without resources names nothing",
         {NodeWith("PNP0401", PnpItems()), ParallelNode(0x378, 0x80, 0x08)},
         0x378,
         {true, 0x378, 7, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lookup got = Find(Config(c.nodes), c.asked);
        EXPECT_EQ(got.ok, c.expected.ok);
        if (got.ok && c.expected.ok) {
            EXPECT_EQ(got.base, c.expected.base);
            EXPECT_EQ(got.irq, c.expected.irq);
            EXPECT_EQ(got.dma, c.expected.dma);
        }
    }
}

TEST(PnpBiosLookup, DataThatDoesNotHoldTogetherIsNoData) {
    std::vector<BYTE> good = Config({ParallelNode(0x378, 0x80, 0x08)});
    // Not an image, too short, a data size past the value, no "$PnP".
    EXPECT_FALSE(Find({}, 0x378).ok);
    EXPECT_FALSE(Find(std::vector<BYTE>(good.begin(), good.begin() + 30), 0x378).ok);
    std::vector<BYTE> truncated(good.begin(), good.end() - 1);
    EXPECT_FALSE(Find(truncated, 0x378).ok);
    std::vector<BYTE> huge = good;
    huge[20] = huge[21] = huge[22] = huge[23] = 0xFF; // data size 4 GB - 1
    EXPECT_FALSE(Find(huge, 0x378).ok);
    std::vector<BYTE> unsigned_ = good;
    unsigned_[33] = 'X';
    EXPECT_FALSE(Find(unsigned_, 0x378).ok);

    // A node whose size runs past the data, or is shorter than a node's header, ends the walk;
    // an item cut by the node's end ends the node.
    for (BYTE size : {0xF0, 8}) {
        std::vector<BYTE> bad = good;
        bad[32 + 33] = size;
        EXPECT_EQ(Find(bad, 0x378).base, 0x378);
        EXPECT_EQ(Find(bad, 0x378).irq, 255);
    }
    std::vector<BYTE> cut =
        Config({NodeWith("PNP0401", PnpItems().Irq(0x80).FixedIo(0x378, 8).Raw({0x22, 0x80}))});
    Lookup partial = Find(cut, 0x378);
    EXPECT_TRUE(partial.ok);
    EXPECT_EQ(partial.irq, 7);
}

TEST(ControllerBase, TheLow16BitsOfTheFirstPortStart) {
    winapi_sim::FullResourceDescriptor d;
    d.partials.push_back(winapi_sim::PortResource(0x12378, 3));
    std::vector<BYTE> data = winapi_sim::DescriptorBytes(d);
    EXPECT_EQ(ControllerBaseFromConfigData(data.data(), (DWORD)data.size()), 0x2378);
    EXPECT_EQ(ControllerBaseFromConfigData(data.data(), 22), 0x2378);
    EXPECT_EQ(ControllerBaseFromConfigData(data.data(), 21), -1);
    EXPECT_EQ(ControllerBaseFromConfigData(nullptr, 0), -1);
}

// A search of the list for an IRQ and a DMA channel (-1: not searched) and what it finds.
struct MatchCase {
    int irq, dma;
    BOOL found;
    WORD bits;
};

void ExpectMatches(const std::vector<BYTE> &list, const std::vector<MatchCase> &cases) {
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "irq " << c.irq << " dma " << c.dma);
        WORD conflicts = 0;
        EXPECT_EQ(MatchResourceList(list.data(), (DWORD)list.size(), CONFLICT_KEY(c.irq, c.dma), &conflicts),
                  c.found);
        EXPECT_EQ(conflicts, c.bits);
    }
}

TEST(ResourceList, MatchesInterruptsAndChannelsOfEveryDescriptor) {
    winapi_sim::FullResourceDescriptor first, second;
    first.partials = {winapi_sim::PortResource(0x3F8, 8), winapi_sim::InterruptResource(4),
                      winapi_sim::DmaResource(1)};
    second.partials = {winapi_sim::InterruptResource(0x107), winapi_sim::DmaResource(3)};
    std::vector<BYTE> list = winapi_sim::ResourceListBytes({first, second});
    ExpectMatches(list, {
                            {7, -1, TRUE, CONFLICT_IRQ}, // the second descriptor's, by the level's low byte
                            {4, 3, TRUE, CONFLICT_IRQ | CONFLICT_DMA},
                            {-1, 1, TRUE, CONFLICT_DMA},
                            {5, 0, FALSE, 0},
                            {-1, -1, FALSE, 0},
                            {1, 4, FALSE, 0}, // an interrupt is not a channel, nor the other way round
                        });
    // Cut short: only what lies inside the data counts; bits already set stay.
    WORD conflicts = CONFLICT_DMA;
    EXPECT_FALSE(MatchResourceList(list.data(), (DWORD)list.size() - 16, CONFLICT_KEY(-1, 3), &conflicts));
    EXPECT_EQ(conflicts, CONFLICT_DMA);
    std::vector<BYTE> lying = list;
    lying[0] = 0xFF, lying[1] = 0xFF, lying[2] = 0xFF, lying[3] = 0xFF; // a count far past the data
    conflicts = 0;
    EXPECT_TRUE(MatchResourceList(lying.data(), (DWORD)lying.size(), CONFLICT_KEY(7, -1), &conflicts));
    EXPECT_FALSE(MatchResourceList(lying.data(), 3, CONFLICT_KEY(7, -1), &conflicts));
}

TEST(ResourceList, DeviceSpecificDataIsSkippedToTheNextDescriptor) {
    // The first descriptor ends with device-specific data that, read as a descriptor, would
    // claim IRQ 9; the second claims IRQ 7 and DMA channel 3.
    winapi_sim::FullResourceDescriptor first, second;
    std::vector<BYTE> lookalike(32, 0);
    lookalike[12] = 1;                    // "one partial descriptor"
    lookalike[16] = 2, lookalike[20] = 9; // "an interrupt at level 9"
    first.partials = {winapi_sim::PortResource(0x378, 8), winapi_sim::DeviceSpecificResource(32)};
    first.deviceSpecific = lookalike;
    second.partials = {winapi_sim::InterruptResource(7), winapi_sim::DmaResource(3)};
    std::vector<BYTE> list = winapi_sim::ResourceListBytes({first, second});
    ExpectMatches(list, {{7, -1, TRUE, CONFLICT_IRQ}, {-1, 3, TRUE, CONFLICT_DMA}, {9, -1, FALSE, 0}});
    // A data size past the end of the list (0xFFFFFFF0): nothing after it is read.
    std::vector<BYTE> lying = list;
    const size_t sizeField = 4 + 16 + 16 + 4; // after the count, a header, a partial, the type word
    lying[sizeField] = 0xF0;
    for (size_t i = 1; i < 4; i++)
        lying[sizeField + i] = 0xFF;
    ExpectMatches(lying, {{7, 3, FALSE, 0}});
}

TEST(ResourceList, RawListsAreSearchedTranslatedOnesAreNot) {
    EXPECT_TRUE(IsRawResourceListName(WSTR(".Raw")));
    EXPECT_TRUE(IsRawResourceListName(WSTR("\\Device\\Parallel0.Raw")));
    EXPECT_TRUE(IsRawResourceListName(WSTR("Raw")));
    EXPECT_TRUE(IsRawResourceListName(WSTR("SerialRaw")));
    EXPECT_FALSE(IsRawResourceListName(WSTR("\\Device\\Parallel0.Translated")));
    EXPECT_FALSE(IsRawResourceListName(WSTR("aw")));
    EXPECT_FALSE(IsRawResourceListName(WSTR(".raw")));
}

} // namespace
