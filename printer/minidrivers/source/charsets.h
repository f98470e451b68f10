// The character sets behind the modules' glyph tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "module_source.h"

namespace minidriver {

// The Unicode character of a Windows-1252 byte; 0 for the five values the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char16_t windows1252_to_unicode(uint8_t byte);

// The code page 850 byte of a Unicode character; 0 when the code page lacks it.
uint8_t unicode_to_cp850(char16_t unicode);

// Every byte value from firstByte to 0xFF under its Windows-1252 character, sending itself,
// in Unicode order. The byte values in fromC1 are reached from the C1 code point of the same
// value instead (U+0081 for 0x81), which is how the tables cover the undefined values.
std::vector<GlyphEntry> windows1252_entries(uint8_t firstByte, std::initializer_list<uint8_t> fromC1);

// The entry of one Unicode character; the table must hold it.
GlyphEntry &entry_for(std::vector<GlyphEntry> &entries, char16_t unicode);

} // namespace minidriver
