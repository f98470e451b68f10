// The font metrics that the modules' font tables leave open, fixed once for every device font.
// The printers' fonts are fixed-pitch bitmap cells: the design grid is one character cell, the
// whole cell lies above the baseline, and there is no kerning, slant or embedding.
#pragma once

#include <cstdint>

namespace minidriver::ifi_defaults {

inline constexpr uint8_t kCharSet = 0;    // ANSI
inline constexpr uint16_t kWeight = 400;  // regular
inline constexpr uint16_t kSelection = 0; // not italic, not bold, no underline
inline constexpr uint16_t kEmbedding = 0; // fsType
// FM_INFO_TECH_BITMAP | FM_INFO_1BPP | FM_INFO_INTEGER_WIDTH | FM_INFO_CONSTANT_WIDTH
inline constexpr uint32_t kInfoFlags = 0x0002 | 0x0020 | 0x0800 | 0x1000;
inline constexpr int16_t kLowestPpem = 1;
inline constexpr uint8_t kBreakChar = 0x20;
// Sub- and superscripts: the printers have none, so their sizes and offsets are 0.
inline constexpr int16_t kScriptMetric = 0;
// Underscore one dot thick, one dot below the baseline.
inline constexpr int16_t kUnderscoreSize = 1;
inline constexpr int16_t kUnderscorePosition = -1;
// Strike-out one dot thick at half the cell height.
inline constexpr int16_t kStrikeoutSize = 1;
inline constexpr int kStrikeoutDivisor = 2;
// x-height: half the cell; cap height: the whole cell.
inline constexpr int kXHeightDivisor = 2;
inline constexpr char kVendor[4] = {'U', 'n', 'k', 'n'};
inline constexpr uint32_t kPanoseCulture = 0; // Latin
// wcFirstChar and wcLastChar: the font's byte range taken as the same Unicode numbers; the
// driver finds the real repertoire in the glyph table.
} // namespace minidriver::ifi_defaults
