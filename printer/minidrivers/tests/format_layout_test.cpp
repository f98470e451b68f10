// The resource layouts at the byte level, where the readers' named fields could hide a field
// put at the wrong offset on both sides.
#include "module_fixture.h"

namespace minidriver::test {
namespace {

// A failed load is recorded without stopping the test, because a fatal ASSERT cannot be used in a
// function that returns a value. The caller goes on with whatever raw holds.
std::vector<uint8_t> resource(const char *module, uint16_t type, uint16_t id) {
    std::vector<uint8_t> raw;
    EXPECT_TRUE(load_resource(module, type, id, raw)) << module << " " << type << "/" << id;
    return raw;
}

std::vector<uint8_t> slice(const std::vector<uint8_t> &v, size_t at, size_t n) {
    // Subtracting after the first check keeps a huge n from overflowing at + n. A range past the
    // end gives no bytes, so the comparison fails instead of reading outside the buffer.
    if (at > v.size() || n > v.size() - at)
        return {};
    return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

// Low byte first: A4 00 reads as 164. at() throws past the end.
uint16_t word(const std::vector<uint8_t> &v, size_t at) {
    return uint16_t(v.at(at) | v.at(at + 1) << 8);
}
uint32_t dword(const std::vector<uint8_t> &v, size_t at) {
    // The cast comes before the shift so that a high word of 0x8000 or more does not shift into
    // the sign of an int.
    return word(v, at) | uint32_t(word(v, at + 2)) << 16;
}

TEST(MinidriverLayout, GpcHeaderBytes) {
    const auto gpc = resource("JXA4100E", kTypeGpc, 1);
    EXPECT_EQ(slice(gpc, 0, 16), hex("00 7F 04 02 7F 00 90 00 80 02 00 00 B4 03 00 00"));
    EXPECT_EQ(slice(gpc, 16, 14), std::vector<uint8_t>(14, 0));
    // Fifteen entries of 6 bytes follow, then room for seven more, zeroed: 32 + 22 * 6 = 164, the
    // 0xA4 where the models start.
    EXPECT_EQ(slice(gpc, 30, 2), hex("0F 00"));
    // The first entry points right behind the header at two 76-byte models.
    EXPECT_EQ(slice(gpc, 32, 6), hex("A4 00 4C 00 02 00"));
    EXPECT_EQ(slice(gpc, 32 + 15 * 6, 7 * 6), std::vector<uint8_t>(7 * 6, 0));
    EXPECT_EQ(slice(gpc, 0x280, 4), hex("00 00 00 00")) << "the heap opens with four zero bytes";
}

// Records are found through the 6-byte header entries, whose first word is an offset from the
// start of the resource. Lists and commands are stored apart, and their references count from the
// heap.
TEST(MinidriverLayout, RecordFieldsAtTheirOffsets) {
    const auto gpc = resource("JXA2400", kTypeGpc, 1);
    const size_t heap = dword(gpc, 8);
    const size_t model = word(gpc, 32);
    EXPECT_EQ(word(gpc, model + 2), 1);       // sIDS
    EXPECT_EQ(word(gpc, model + 12), 0x2200); // fText
    EXPECT_EQ(word(gpc, model + 18), 0x2000); // fLText
    EXPECT_EQ(word(gpc, model + 22), 421);    // sMaxPhysWidth
    EXPECT_EQ(word(gpc, model + 26), 1148);   // ptMax.y
    EXPECT_EQ(word(gpc, model + 30), 68);     // ptMin.y
    EXPECT_EQ(word(gpc, model + 36), 0xFFFF); // sMaxFontsPage
    EXPECT_EQ(word(gpc, model + 40), 1);      // sDefaultCTT
    const size_t fonts = heap + word(gpc, model + 42);
    // Range 1 to 26 (0x1A), then a zero that ends the empty list of single ids.
    EXPECT_EQ(slice(gpc, fonts, 6), hex("01 00 1A 00 00 00"));
    EXPECT_EQ(slice(gpc, model + 66, 10), hex("00 00 00 00 00 00 FF FF FF FF")); // rgi

    const size_t resolution = word(gpc, 32 + 6);
    EXPECT_EQ(word(gpc, resolution + 12), 1);   // ptTextScale.x
    EXPECT_EQ(word(gpc, resolution + 28), 100); // sSpotDiameter
    // Command slots start at byte 30, so the fourth one, send block, is at 30 + 3 * 2.
    const size_t sendBlock = heap + word(gpc, resolution + 36);
    // A 6-byte descriptor whose last word, 5, is the number of command bytes after it.
    EXPECT_EQ(slice(gpc, sendBlock, 11), hex("00 00 00 00 05 00 1B 2A 01 25 6C"));

    const size_t source = word(gpc, 32 + 4 * 6);
    EXPECT_EQ(word(gpc, source + 16 + 10), 152); // second source's sBottomMargin
    EXPECT_EQ(slice(gpc, heap + word(gpc, source + 16 + 14), 10), hex("00 00 00 00 04 00 1B 63 34 20"));

    const size_t cursor = word(gpc, 32 + 10 * 6);
    const size_t yRelative = heap + word(gpc, cursor + 10 + 2 * CM_Y_REL);
    // Six bytes of descriptor, five of command, seven parameter words: 25 bytes. The parameters
    // begin at the odd offset 11 with no padding, so they are not aligned words.
    EXPECT_EQ(slice(gpc, yRelative, 25),
              hex("01 00 01 00 05 00 00 1B 4A 25 63 00 00 02 00 02 00 00 00 00 00 FF 00 00 00"));
}

// Walks the command references of three modules. First slot plus two bytes per slot gives the
// record size, e.g. 10 + 17 * 2 = 44 for a cursor move; the paper size has two more bytes behind
// its slot.
TEST(MinidriverLayout, CommandDescriptorsStartOnWords) {
    // kind -> (first command slot, number of slots) inside its record
    const std::map<int, std::pair<size_t, size_t>> slots = {
        {HE_RESOLUTION, {30, 5}},  {HE_PAPERSIZE, {28, 1}},   {HE_PAPERSOURCE, {14, 1}},
        {HE_PAGECONTROL, {8, 14}}, {HE_CURSORMOVE, {10, 17}}, {HE_FONTSIM, {12, 16}},
    };
    for (const char *name : {"JXA4100E", "JXA570S", "JXA2400"}) {
        const auto gpc = resource(name, kTypeGpc, 1);
        const auto &header = module_named(name).gpc.header;
        size_t commands = 0;
        for (const auto &[kind, slot] : slots) {
            const auto &e = header.entries[size_t(kind)];
            for (int i = 0; i < e.count; ++i) {
                for (size_t c = 0; c < slot.second; ++c) {
                    const uint16_t at = word(gpc, e.offset + size_t(e.size) * size_t(i) + slot.first + 2 * c);
                    if (at == kNoCommand)
                        continue;
                    ++commands;
                    EXPECT_EQ(at % 2, 0) << name << " kind " << kind;
                    EXPECT_GE(at, kHeapLeadingZeros) << name;
                    EXPECT_LT(header.loHeap + at, gpc.size()) << name;
                }
            }
        }
        // Without this count a module whose slots all read as kNoCommand would pass unchecked.
        EXPECT_GT(commands, 10u) << name;
    }
}

TEST(MinidriverLayout, DeviceFontBytes) {
    // Font ids start at 1, so resource 59 is fonts[58] below.
    const auto font = resource("JXA570S", kTypeFont, 59);
    EXPECT_EQ(slice(font, 0, 12), hex("3C 00 00 00 00 00 00 00 3C 00 00 00"));
    EXPECT_EQ(dword(font, 20), 0u); // width table
    EXPECT_EQ(dword(font, 28), 0u); // glyph table: the model's default
    EXPECT_EQ(slice(font, 32, 12), hex("A0 00 48 00 00 00 40 00 00 00 FF FF"));
    EXPECT_EQ(slice(font, 44, 16), std::vector<uint8_t>(16, 0));
    const size_t ifi = 60;
    const uint32_t cjThis = dword(font, ifi);
    EXPECT_EQ(dword(font, 12), ifi + cjThis) << "the selection follows the metrics";
    EXPECT_EQ(slice(font, ifi + 44, 4), hex("00 31 90 01"));  // charset, pitch and family, weight 400
    EXPECT_EQ(slice(font, ifi + 160, 4), hex("55 6E 6B 6E")); // "Unkn"
    EXPECT_EQ(slice(font, ifi + 128, 8), hex("A0 00 00 00 48 00 00 00")); // aspect 160 x 72
    const auto &f = module_named("JXA570S").fonts[58];
    EXPECT_EQ(f.ifi.uniqueName, u"jxa570s JAN8 (EAN)");
    EXPECT_EQ(f.ifi.familyName, u"JAN8 (EAN)");
    EXPECT_EQ(f.ifi.styleName, u"");
    EXPECT_EQ(f.ifi.vendor, "Unkn");
    EXPECT_EQ(f.ifi.usWinWeight, 400);
    EXPECT_EQ(f.ifi.jWinCharSet, 0);
    EXPECT_EQ(f.ifi.cjThis, cjThis);
    EXPECT_GT(cjThis, kIfiMetricsSize);
}

TEST(MinidriverLayout, GlyphTableBytes) {
    const auto t = resource("JXA4100E", kTypeGlyphs, 2);
    EXPECT_EQ(slice(t, 0, 4), hex("0D 00 FE 78"));
    EXPECT_EQ(dword(t, 4), t.size());
    EXPECT_EQ(slice(t, 8, 4), hex("01 00 22 21"));
    // The size stored at byte 12 takes in 16 bytes of head and 22 runs of 8: 192, ending at byte
    // 204, where the handles start.
    EXPECT_EQ(dword(t, 12), 16u + 8u * 22u);
    EXPECT_EQ(dword(t, 16), 0u);
    EXPECT_EQ(dword(t, 20), 256u);
    EXPECT_EQ(dword(t, 24), 22u);
    const size_t runs = 28;
    EXPECT_EQ(slice(t, runs, 4), hex("01 00 7F 00")); // U+0001, 127 characters
    const size_t handles = dword(t, runs + 4);
    EXPECT_EQ(handles, runs + 8 * 22);
    EXPECT_EQ(dword(t, handles), 0x010000FEu) << "U+0001: index 0, one byte FE";
    // A handle packs length, glyph index and value. A single byte sits in the handle itself; for A
    // the length is 5, the index 64, and the low word an offset to the bytes.
    const uint32_t a = dword(t, handles + 4 * (u'A' - 1));
    EXPECT_EQ(a >> 24, 5u);
    EXPECT_EQ((a >> 16) & 0xFF, uint32_t(u'A' - 1));
    EXPECT_EQ(slice(t, a & 0xFFFF, 5), hex("1B 70 00 19 FF")) << "offset from byte 0 of the resource";
    // The byte strings are packed: ten 5-byte drawer pulses after the 255 handles.
    EXPECT_EQ(t.size(), handles + 4 * 255 + 10 * 5);

    const auto direct = resource("JXA4100E", kTypeGlyphs, 1);
    EXPECT_EQ(slice(direct, 0, 4), hex("0A 00 FE 78"));
    const size_t directHandles = dword(direct, runs + 4);
    // The direct form has no length: index 0x21 (0x41 - 0x20) in the high word, the byte 0x41 in
    // the low.
    EXPECT_EQ(dword(direct, directHandles + 4 * (u'A' - 0x20)), 0x00210041u);
}

TEST(MinidriverLayout, NtExtensionBytes) {
    const auto nt = resource("JXA4100E", kTypeGpc, 2);
    EXPECT_EQ(slice(nt, 0, 18), hex("3E 6E 74 3C 01 00 00 00 10 01 00 00 24 00 02 00 04 00"));
    // The references end at 18 + 2 models * 4 * 2 bytes = 34; two zero bytes fill the header to
    // 36.
    EXPECT_EQ(slice(nt, 34, 2), hex("00 00"));
    const size_t colour = word(nt, 18);
    EXPECT_EQ(colour, 36u);
    EXPECT_EQ(slice(nt, colour, 8), hex("7C 00 01 00 9A 1A 00 00")); // 124, 1, 6810
    const size_t halftone = word(nt, 20);
    EXPECT_EQ(slice(nt, halftone, 12), hex("0C 00 01 00 00 00 00 00 05 00 00 00"));
    EXPECT_EQ(nt.size(), 36u + 2 * (124 + 12));
}

} // namespace
} // namespace minidriver::test
