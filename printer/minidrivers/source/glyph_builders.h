// Building blocks of the modules' glyph translation tables.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "charsets.h"
#include "module_source.h"

namespace minidriver {

// The Windows-1252 byte values without a character of their own.
inline constexpr std::initializer_list<uint8_t> kUndefined1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

using GlyphOverrides = std::vector<std::pair<char16_t, std::vector<uint8_t>>>;

// A table in which every character from firstByte up sends its own Windows-1252 byte.
GlyphTableSource windows1252_table(GlyphForm form, uint8_t firstByte, std::initializer_list<uint8_t> fromC1,
                                   uint32_t declaredGlyphs);

// A control table: U+0001 to U+007F send the inert byte 0xFE unless overridden, the rest sends
// its Windows-1252 byte. The tables declare 256 glyphs for their 255 characters.
GlyphTableSource control_table(std::initializer_list<uint8_t> fromC1, const GlyphOverrides &overrides);

// Replaces what the given characters send.
void override_glyphs(GlyphTableSource &table, const GlyphOverrides &overrides);

// The cash-drawer pulses on A-E (drawer 1) and a-e (drawer 2), the tab, line feed and carriage
// return on 5, 6, 7: the characters every control table shares.
GlyphOverrides common_control_glyphs();

} // namespace minidriver
