// The fixed numbers of the description module's resource formats, shared by the serialiser
// and the reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace minidriver {

// Resource types and the language every resource is stored under (U.S. English).
inline constexpr uint16_t kTypeGpc = 257;    // id 1: the GPC table, id 2: the NT extension block
inline constexpr uint16_t kTypeFont = 258;   // ids 1..fonts
inline constexpr uint16_t kTypeGlyphs = 259; // ids 1..tables
inline constexpr uint16_t kLanguage = 1033;

// GPC table.
inline constexpr int16_t kGpcMagic = 0x7F00;
inline constexpr size_t kDataHeaderSize = 164;
inline constexpr size_t kHeaderEntriesOffset = 32;
inline constexpr size_t kHeaderEntrySize = 6;
inline constexpr int kHeaderEntrySlots = 22;
inline constexpr int16_t kHeaderEntriesUsed = 15;
inline constexpr size_t kHeapLeadingZeros = 4;
inline constexpr uint16_t kNoCommand = 0xFFFF;

// The record kinds in the order of the header entries and of the record arrays.
enum HeaderEntry : int {
    HE_MODELDATA,
    HE_RESOLUTION,
    HE_PAPERSIZE,
    HE_PAPERQUALITY,
    HE_PAPERSOURCE,
    HE_PAPERDEST,
    HE_TEXTQUAL,
    HE_COMPRESSION,
    HE_FONTCART,
    HE_PAGECONTROL,
    HE_CURSORMOVE,
    HE_FONTSIM,
    HE_COLOR,
    HE_RECTFILL,
    HE_DOWNLOADINFO,
};

inline constexpr size_t kModelDataSize = 76;
inline constexpr size_t kResolutionSize = 40;
inline constexpr size_t kPaperSizeSize = 32;
inline constexpr size_t kPaperSourceSize = 16;
inline constexpr size_t kPageControlSize = 36;
inline constexpr size_t kCursorMoveSize = 44;
inline constexpr size_t kFontSimSize = 44;

// The lists a model names by heap offset (rgoi), in this order.
enum ModelList : int {
    MD_OI_PORT_FONTS,
    MD_OI_LAND_FONTS,
    MD_OI_RESOLUTION,
    MD_OI_PAPERSIZE,
    MD_OI_PAPERQUALITY,
    MD_OI_PAPERSOURCE,
    MD_OI_PAPERDEST,
    MD_OI_TEXTQUAL,
    MD_OI_COMPRESSION,
    MD_OI_FONTCART,
    MD_OI_COLOR,
    MD_OI_MEMCONFIG,
    MD_OI_COUNT,
};

// The records a model names by number (rgi), in this order.
enum ModelRecord : int {
    MD_I_PAGECONTROL,
    MD_I_CURSORMOVE,
    MD_I_FONTSIM,
    MD_I_RECTFILL,
    MD_I_DOWNLOADINFO,
    MD_I_COUNT,
};

inline constexpr int kResolutionCommands = 5;
inline constexpr int kPageControlCommands = 14;
inline constexpr int kCursorMoveCommands = 17;
inline constexpr int kFontSimCommands = 16;

// Command descriptor: fType, bCmdCbId, wCount, wLength, then the bytes and the parameter records.
inline constexpr size_t kCommandHeaderSize = 6;
inline constexpr size_t kParamDescSize = 14;
inline constexpr uint8_t kParamEscape = 0x25;
inline constexpr uint8_t kParamByte = 0x63; // '%c'
inline constexpr uint8_t kParamWord = 0x6C; // '%l'

// NT extension block.
inline constexpr uint8_t kNtExtensionId[4] = {0x3E, 0x6E, 0x74, 0x3C};
inline constexpr uint32_t kNtExtensionVersion = 1;
inline constexpr uint32_t kNtExtensionPerModel = 0x110;
inline constexpr uint32_t kNtExtensionPlain = 0x100;
inline constexpr uint16_t kNtEntriesPerModel = 4;
inline constexpr uint16_t kColourRecordSize = 124;
inline constexpr uint16_t kHalftoneRecordSize = 12;

// Device font.
inline constexpr uint32_t kFontHeaderSize = 60;
inline constexpr uint32_t kIfiMetricsSize = 184;

// Glyph translation table.
inline constexpr uint16_t kGlyphsDirect = 10;
inline constexpr uint16_t kGlyphsOffset = 13;
inline constexpr uint16_t kGlyphMagic = 0x78FE;
inline constexpr size_t kGlyphHeaderSize = 12;
inline constexpr size_t kGlyphSetHeaderSize = 16;
inline constexpr size_t kGlyphRunSize = 8;

} // namespace minidriver
