/*
 * Builds glyph tables in layers: a Windows-1252 base, then a control table made from it by writing
 * 0xFE below 0x80 and laying overrides on top. Overrides come last, or the filler would wipe them
 * out.
 */
#include "glyph_builders.h"

namespace minidriver {

GlyphTableSource windows1252_table(GlyphForm form, uint8_t firstByte, std::initializer_list<uint8_t> fromC1,
                                   uint32_t declaredGlyphs) {
    GlyphTableSource table;
    table.form = form;
    table.entries = windows1252_entries(firstByte, fromC1);
    // Needs at least one entry, in Unicode order; firstByte 0x20 gives 0x20 to 0x2122.
    table.firstChar = table.entries.front().unicode;
    table.lastChar = table.entries.back().unicode;
    table.declaredGlyphs = declaredGlyphs;
    return table;
}

GlyphTableSource control_table(std::initializer_list<uint8_t> fromC1, const GlyphOverrides &overrides) {
    GlyphTableSource table = windows1252_table(GlyphForm::Offset, 0x01, fromC1, 256);
    for (auto &e : table.entries)
        if (e.unicode < 0x80)
            e.send = {0xFE};
    override_glyphs(table, overrides);
    return table;
}

void override_glyphs(GlyphTableSource &table, const GlyphOverrides &overrides) {
    for (const auto &[unicode, bytes] : overrides)
        entry_for(table.entries, unicode).send = bytes;
}

GlyphOverrides common_control_glyphs() {
    GlyphOverrides o = {{u'5', {0x09}}, {u'6', {0x0A}}, {u'7', {0x0D}}};
    const uint8_t pulse[5] = {0x19, 0x32, 0x4B, 0x64, 0x7D};
    for (int i = 0; i < 5; ++i) {
        // With i = 1, B sends 1B 70 00 32 FF and b differs only in the third byte.
        o.push_back({char16_t(u'A' + i), {0x1B, 0x70, 0x00, pulse[i], 0xFF}});
        o.push_back({char16_t(u'a' + i), {0x1B, 0x70, 0x01, pulse[i], 0xFF}});
    }
    return o;
}

} // namespace minidriver
