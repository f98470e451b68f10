// A device font resource: the 60-byte font header, the IFIMETRICS with its names, then the
// selection and deselection command descriptors.
#include <algorithm>

#include "byte_buffer.h"
#include "gpc_format.h"
#include "ifimetrics_defaults.h"
#include "serialise.h"

namespace minidriver {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Works out all string offsets first, since the fixed part that stores them precedes the strings.
// The utf16z calls at the end must keep the order used here: family, face, unique, style.
Bytes ifimetrics(const ModuleSource &module, const FontSource &f) {
    namespace d = ifi_defaults;
    const std::string family = f.face;
    const std::string face = f.face;
    const std::string unique = lower(module.name) + " " + f.face;
    // Left empty, but still written as a lone two-byte terminator, so styleAt points at a real,
    // empty string.
    const std::string style;

    const uint32_t familyAt = kIfiMetricsSize;
    // Each name takes two bytes per character plus a two-byte terminator. A face of 7 characters
    // puts faceAt 16 bytes after familyAt.
    const uint32_t faceAt = familyAt + 2 * uint32_t(family.size() + 1);
    const uint32_t uniqueAt = faceAt + 2 * uint32_t(face.size() + 1);
    const uint32_t styleAt = uniqueAt + 2 * uint32_t(unique.size() + 1);
    const uint32_t total = styleAt + 2 * uint32_t(style.size() + 1);

    ByteBuffer b;
    b.u32(total);    // cjThis
    b.u32(0);        // cjIfiExtra
    b.u32(familyAt); // dpwszFamilyName
    b.u32(styleAt);  // dpwszStyleName
    b.u32(faceAt);   // dpwszFaceName
    b.u32(uniqueAt); // dpwszUniqueName
    b.u32(0);        // dpFontSim
    b.i32(0);        // lEmbedId
    b.i32(0);        // lItalicAngle
    b.i32(0);        // lCharBias
    b.u32(0);        // dpCharSets
    b.u8(d::kCharSet);
    b.u8(f.pitchAndFamily);
    b.u16(d::kWeight);
    b.u32(d::kInfoFlags);
    b.u16(d::kSelection);
    b.u16(d::kEmbedding);
    b.i16(f.cellHeight); // fwdUnitsPerEm
    b.i16(d::kLowestPpem);
    b.i16(f.cellHeight); // fwdWinAscender
    b.i16(0);            // fwdWinDescender
    b.i16(f.cellHeight); // fwdMacAscender
    b.i16(0);            // fwdMacDescender
    b.i16(f.lineGap);    // fwdMacLineGap
    b.i16(f.cellHeight); // fwdTypoAscender
    b.i16(0);            // fwdTypoDescender
    b.i16(f.lineGap);    // fwdTypoLineGap
    b.i16(f.cellWidth);  // fwdAveCharWidth
    b.i16(f.cellWidth);  // fwdMaxCharInc
    b.i16(f.cellHeight); // fwdCapHeight
    // Integer division drops the remainder: with the divisor of 2, a cell 25 high gives 12. The
    // strike-out position below rounds the same way.
    b.i16(int16_t(f.cellHeight / d::kXHeightDivisor));
    for (int i = 0; i < 8; ++i)
        b.i16(d::kScriptMetric); // sub- and superscript sizes and offsets
    b.i16(d::kUnderscoreSize);
    b.i16(d::kUnderscorePosition);
    b.i16(d::kStrikeoutSize);
    b.i16(int16_t(f.cellHeight / d::kStrikeoutDivisor));
    b.u8(f.firstChar);
    b.u8(f.lastChar);
    b.u8(f.defaultChar);
    b.u8(d::kBreakChar);
    // The byte values above are repeated here widened to 16 bits, with no code page conversion.
    b.u16(f.firstChar);   // wcFirstChar
    b.u16(f.lastChar);    // wcLastChar
    b.u16(f.defaultChar); // wcDefaultChar
    b.u16(d::kBreakChar); // wcBreakChar
    b.i32(1);             // ptlBaseline
    b.i32(0);
    b.i32(f.xRes); // ptlAspect
    b.i32(f.yRes);
    b.i32(0); // ptlCaret
    b.i32(1);
    // Top is the cell height and bottom is 0, because y grows upwards from the baseline in these
    // metrics.
    b.i32(0); // rclFontBox: left, top, right, bottom
    b.i32(f.cellHeight);
    b.i32(f.cellWidth);
    b.i32(0);
    // The array holds exactly four characters and no terminator, so this adds four bytes.
    for (char c : d::kVendor)
        b.u8(uint8_t(c));
    b.u32(0); // cKerningPairs
    b.u32(d::kPanoseCulture);
    b.zeros(10); // PANOSE: any
    // Makes familyAt true: the first string has to begin exactly at kIfiMetricsSize. If the fields
    // above grow past that size, this throws instead of shifting every string.
    b.pad_to(kIfiMetricsSize);
    b.utf16z(family);
    b.utf16z(face);
    b.utf16z(unique);
    b.utf16z(style);
    return b.data();
}

} // namespace

// Encodes the three parts before the header, because the header stores offsets that depend on
// their lengths. The parts are then appended in the order those offsets assume.
Bytes serialise_font(const ModuleSource &module, const FontSource &f) {
    const Bytes ifi = ifimetrics(module, f);
    const Bytes select = encode_command(f.select);
    // An absent command becomes an empty vector, which later yields offset 0 and appends nothing.
    // A present one encodes to at least six bytes, so emptiness reliably means absent.
    const Bytes deselect = f.deselect.present() ? encode_command(f.deselect) : Bytes{};
    const uint32_t ifiAt = kFontHeaderSize;
    const uint32_t selectAt = ifiAt + uint32_t(ifi.size());
    const uint32_t deselectAt = deselect.empty() ? 0 : selectAt + uint32_t(select.size());

    ByteBuffer b;
    b.u32(kFontHeaderSize);
    b.u16(0); // capability flags
    b.u16(0); // font type
    b.u32(ifiAt);
    b.u32(selectAt);
    b.u32(deselectAt);
    b.u32(0); // width table: fixed pitch
    b.u32(0);
    b.u32(f.glyphTable);
    b.u16(f.xRes);
    b.u16(f.yRes);
    b.i16(f.yAdjust);
    b.i16(f.yMove);
    b.u16(0);
    b.i16(f.translation);
    b.zeros(16);
    // The fields above already add up to 60 bytes. The call keeps ifiAt honest: a field added
    // without enlarging the header throws here.
    b.pad_to(kFontHeaderSize);
    b.bytes(ifi);
    b.bytes(select);
    b.bytes(deselect);
    return b.data();
}

} // namespace minidriver
