// The reader against damaged resources: every fault is reported, nothing is read past the data.
#include "module_fixture.h"

namespace minidriver::test {
namespace {

// Returns a fresh copy that the cases can damage. If the resource is missing, the test is marked
// failed but continues with an empty vector.
std::vector<uint8_t> resource(const char *module, uint16_t type, uint16_t id) {
    std::vector<uint8_t> raw;
    EXPECT_TRUE(load_resource(module, type, id, raw));
    return raw;
}

void put16(std::vector<uint8_t> &v, size_t at, uint16_t value) {
    // Stores the low byte first. at() throws when an offset lies outside the table, so a misplaced
    // edit cannot pass unnoticed.
    v.at(at) = uint8_t(value);
    v.at(at + 1) = uint8_t(value >> 8);
}

TEST(MinidriverReader, RejectsDamagedGpcTables) {
    const auto good = resource("JXA2400", kTypeGpc, 1);
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    };
    // Where this module's heap starts. Command and list offsets in the records count from here, so
    // the cases below add or subtract it.
    const size_t heap = 0x200;
    // Header entries start at 32 and take 6 bytes each: offset, size, count. So 32 + 4 is the
    // first entry's count and 32 + 6 + 2 the second one's size. The 22 entries end at 32 + 22 * 6
    // = 164, the base to which later cases add record sizes. These positions fit JXA2400's table
    // only.
    const Case cases[] = {
        {"cut inside the header", [](auto &v) { v.resize(100); }},
        {"cut before its stated size", [](auto &v) { v.resize(v.size() - 1); }},
        {"wrong magic", [](auto &v) { put16(v, 0, 0x7F01); }},
        {"heap beyond the file", [](auto &v) { put16(v, 8, 0x400); }},
        {"too many header entries", [](auto &v) { put16(v, 30, 23); }},
        {"record array past the end", [](auto &v) { put16(v, 32 + 4, 200); }},
        {"record size below the format's", [](auto &v) { put16(v, 32 + 6 + 2, 20); }},
        {"command offset past the end", [](auto &v) { put16(v, 164 + 76 + 36, 0x7000); }},
        {"command length past the end",
         [&](auto &v) {
             // Follows the record's stored offset to the command itself, whose length word is 4
             // bytes in.
             const uint16_t cd = uint16_t(v[164 + 76 + 36] | v[164 + 76 + 37] << 8);
             put16(v, heap + cd + 4, 0x4000);
         }},
        {"list without its terminating zero",
         [&](auto &v) {
             // Point the order list of the page control at the last word of the table.
             put16(v, 164 + 76 + 80 + 32 + 32 + 6, uint16_t(v.size() - 2 - heap));
             // A nonzero last word leaves the list without a terminator before the data ends.
             put16(v, v.size() - 2, 5);
         }},
    };
    for (const auto &c : cases) {
        // Each case starts from the intact table, so a rejection comes from its own damage alone.
        auto bad = good;
        c.damage(bad);
        Gpc gpc;
        std::string error;
        EXPECT_FALSE(read_gpc(bad, gpc, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    Gpc gpc;
    std::string error;
    // The undamaged table must still read; otherwise the rejections above would prove nothing.
    EXPECT_TRUE(read_gpc(good, gpc, error)) << error;
}

TEST(MinidriverReader, RejectsDamagedFontsAndGlyphTables) {
    const auto font = resource("JXA2400", kTypeFont, 26);
    // This font's metrics start at 60 with their own size, so 60 + 16 is a field inside them. The
    // selection offset at 12 is tried both past the end and as 0, since a font without a selection
    // command is rejected too.
    const std::pair<const char *, std::function<void(std::vector<uint8_t> &)>> fontCases[] = {
        {"cut inside the header", [](auto &v) { v.resize(40); }},
        {"metrics past the end", [](auto &v) { put16(v, 8, 0xF000); }},
        {"metrics size past the end", [](auto &v) { put16(v, 60, 0xF000); }},
        {"face name outside the metrics", [](auto &v) { put16(v, 60 + 16, 0x3000); }},
        {"selection past the end", [](auto &v) { put16(v, 12, 0xF000); }},
        {"no selection", [](auto &v) { put16(v, 12, 0); }},
        {"deselection cut short", [](auto &v) { v.resize(v.size() - 4); }},
    };
    for (const auto &[what, damage] : fontCases) {
        auto bad = font;
        damage(bad);
        DeviceFont f;
        std::string error;
        EXPECT_FALSE(read_device_font(bad, f, error)) << what;
    }

    const auto table = resource("JXA2400", kTypeGlyphs, 2);
    // Writing 1 at offset 6 sets the upper half of the size, which makes it at least 65536. The
    // runs start at 28, so 28 + 4 is the first run's handle offset.
    const std::pair<const char *, std::function<void(std::vector<uint8_t> &)>> tableCases[] = {
        {"unknown form", [](auto &v) { put16(v, 0, 11); }},
        {"size beyond the resource", [](auto &v) { put16(v, 6, 1); }},
        {"runs past the end", [](auto &v) { put16(v, 24, 0x4000); }},
        {"handles past the end", [](auto &v) { put16(v, 28 + 4, 0xFF00); }},
    };
    for (const auto &[what, damage] : tableCases) {
        auto bad = table;
        damage(bad);
        GlyphTable t;
        std::string error;
        EXPECT_FALSE(read_glyph_table(bad, t, error)) << what;
    }

    // A byte string that points past the table gives no bytes rather than foreign ones.
    auto bad = table;
    // The 18 runs of 8 bytes end at 28 + 144 = 172, where the 4-byte handles begin. Characters
    // count from U+0001, so 'A' has handle 64, at 172 + 256 = 428.
    const size_t handles = 28 + 8 * 18;
    bad.at(handles + 4 * (u'A' - 1)) = 0xF0;
    bad.at(handles + 4 * (u'A' - 1) + 1) = 0xFF;
    GlyphTable t;
    std::string error;
    // Reading still succeeds: the bad offset matters only when glyph_bytes looks up 'A', and its
    // neighbour 'B' keeps its bytes.
    ASSERT_TRUE(read_glyph_table(bad, t, error)) << error;
    EXPECT_FALSE(glyph_bytes(t, u'A'));
    EXPECT_EQ(glyph_bytes(t, u'B'), hex("1B 70 00 32 FF"));
}

TEST(MinidriverReader, ModuleWithoutGpcIsReported) {
    Module m;
    std::string error;
    // This loader finds nothing, so the very first table is already missing.
    EXPECT_FALSE(read_module([](uint16_t, uint16_t, std::vector<uint8_t> &) { return false; }, m, error));
    EXPECT_EQ(error, "no GPC table");
}

TEST(MinidriverReader, FontListsAndParameters) {
    // 1, 3, 5, 6 names fonts 1 to 3 plus 5 and 6.
    EXPECT_EQ(expand_font_list({1, 3, 5, 6}), (std::vector<uint16_t>{1, 2, 3, 5, 6}));
    EXPECT_EQ(expand_font_list({}), std::vector<uint16_t>{});
    CommandDescriptor cd;
    // 25 6C is %l and takes two bytes, low first, so 0x0201 goes out as 01 02. 25 63 is %c and
    // takes one, 33. The pair 25 25 uses no parameter and stays as it is.
    cd.bytes = hex("1B 24 25 6C 1B 4A 25 63 25 25");
    const int params[] = {0x0201, 0x33};
    EXPECT_EQ(render_command(cd, params), hex("1B 24 01 02 1B 4A 33 25 25"));
    EXPECT_EQ(render_command(cd, {}), hex("1B 24 00 00 1B 4A 00 25 25")) << "missing parameters send 0";
}

} // namespace
} // namespace minidriver::test
