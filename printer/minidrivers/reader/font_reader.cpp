// Device fonts and the NT extension block.
#include "byte_reader.h"
#include "module_reader.h"

namespace minidriver {

namespace {

// A 0-terminated UTF-16 string at `at`, which must end before `end`.
bool wide_string(ByteReader &r, size_t at, size_t end, std::u16string &out) {
    // Collects 16-bit units up to the 0, which is consumed but not stored. Meeting `end` first
    // returns false and leaves the units read so far in `out`.
    out.clear();
    for (;; at += 2) {
        // The whole unit must fit, so a name without its 0 cannot run on into the data behind the
        // metrics. With `end` at 20, a unit at 18 is read and one at 19 is refused.
        if (at + 2 > end)
            return false;
        const uint16_t c = r.u16(at);
        if (c == 0)
            return true;
        out.push_back(char16_t(c));
    }
}

} // namespace

// Reads the fixed header, then the metrics block it points to, then the commands. Offsets in the
// header count from the start of the font, but name offsets count from the start of the metrics.
// On failure `f` keeps what was read so far.
bool read_device_font(std::span<const uint8_t> data, DeviceFont &f, std::string &error) {
    f = DeviceFont{};
    ByteReader r(data);
    if (data.size() < kFontHeaderSize) {
        error = "font shorter than its header";
        return false;
    }
    f.headerSize = r.u32(0);
    f.capabilities = r.u16(4);
    f.fontType = r.u16(6);
    f.ifiOffset = r.u32(8);
    f.selectOffset = r.u32(12);
    f.deselectOffset = r.u32(16);
    f.widthTableOffset = r.u32(20);
    f.reserved = r.u32(24);
    f.glyphTable = r.u32(28);
    f.xRes = r.u16(32);
    f.yRes = r.u16(34);
    f.yAdjust = r.i16(36);
    f.yMove = r.i16(38);
    f.reserved2 = r.u16(40);
    f.translation = r.i16(42);
    f.trailingZeros = true;
    // A nonzero byte is only recorded in the flag; it does not reject the font.
    for (size_t i = 44; i < kFontHeaderSize; ++i)
        f.trailingZeros = f.trailingZeros && r.u8(i) == 0;

    const size_t ifi = f.ifiOffset;
    // The fixed part has to be present before its own size field, cjThis, can be read and checked
    // in turn.
    if (!r.has(ifi, kIfiMetricsSize)) {
        error = "font metrics beyond the font";
        return false;
    }
    IfiMetrics &m = f.ifi;
    m.cjThis = r.u32(ifi);
    m.cjIfiExtra = r.u32(ifi + 4);
    if (m.cjThis < kIfiMetricsSize || !r.has(ifi, m.cjThis)) {
        error = "font metrics size out of range";
        return false;
    }
    const size_t ifiEnd = ifi + m.cjThis;
    std::u16string *names[] = {&m.familyName, &m.styleName, &m.faceName, &m.uniqueName};
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t at = r.u32(ifi + 8 + 4 * i);
        // With metrics at 100 and cjThis 300, an offset of 200 starts the name at 300, and its 0
        // must come before 400.
        if (at > m.cjThis || !wide_string(r, ifi + at, ifiEnd, *names[i])) {
            error = "font name outside the font metrics";
            return false;
        }
    }
    m.jWinCharSet = r.u8(ifi + 44);
    m.jWinPitchAndFamily = r.u8(ifi + 45);
    m.usWinWeight = r.u16(ifi + 46);
    m.flInfo = r.u32(ifi + 48);
    m.fsSelection = r.u16(ifi + 52);
    m.fsType = r.u16(ifi + 54);
    // Array order is file order: entry i comes from 56 + 2 * i, so moving an entry would swap
    // fields. The 14 entries end at 84, where the scripts begin.
    int16_t *fwd[] = {&m.fwdUnitsPerEm,    &m.fwdLowestPPEm,   &m.fwdWinAscender,  &m.fwdWinDescender,
                      &m.fwdMacAscender,   &m.fwdMacDescender, &m.fwdMacLineGap,   &m.fwdTypoAscender,
                      &m.fwdTypoDescender, &m.fwdTypoLineGap,  &m.fwdAveCharWidth, &m.fwdMaxCharInc,
                      &m.fwdCapHeight,     &m.fwdXHeight};
    for (size_t i = 0; i < std::size(fwd); ++i)
        *fwd[i] = r.i16(ifi + 56 + 2 * i);
    for (size_t i = 0; i < m.scripts.size(); ++i)
        m.scripts[i] = r.i16(ifi + 84 + 2 * i);
    m.fwdUnderscoreSize = r.i16(ifi + 100);
    m.fwdUnderscorePosition = r.i16(ifi + 102);
    m.fwdStrikeoutSize = r.i16(ifi + 104);
    m.fwdStrikeoutPosition = r.i16(ifi + 106);
    m.chFirstChar = r.u8(ifi + 108);
    m.chLastChar = r.u8(ifi + 109);
    m.chDefaultChar = r.u8(ifi + 110);
    m.chBreakChar = r.u8(ifi + 111);
    m.wcFirstChar = r.u16(ifi + 112);
    m.wcLastChar = r.u16(ifi + 114);
    m.wcDefaultChar = r.u16(ifi + 116);
    m.wcBreakChar = r.u16(ifi + 118);
    m.aspectX = r.i32(ifi + 128);
    m.aspectY = r.i32(ifi + 132);
    for (size_t i = 0; i < 4; ++i)
        m.fontBox[i] = r.i32(ifi + 144 + 4 * i);
    // Zero bytes are kept too, so the string is 4 long.
    for (size_t i = 0; i < 4; ++i)
        m.vendor.push_back(char(r.u8(ifi + 160 + i)));

    if (f.selectOffset == 0 || !read_command(data, f.selectOffset, f.select, error)) {
        error = "font selection command: " + error;
        return false;
    }
    // Deselection is optional and 0 means none, whereas a selection offset of 0 is an error.
    if (f.deselectOffset != 0) {
        CommandDescriptor cd;
        if (!read_command(data, f.deselectOffset, cd, error)) {
            error = "font deselection command: " + error;
            return false;
        }
        f.deselect = std::move(cd);
    }
    return r.ok();
}

bool read_nt_extension(std::span<const uint8_t> data, NtExtension &nt, std::string &error) {
    nt = NtExtension{};
    ByteReader r(data);
    if (data.size() < 12) {
        error = "NT extension shorter than 12 bytes";
        return false;
    }
    for (size_t i = 0; i < 4; ++i)
        nt.id[i] = r.u8(i);
    nt.version = r.u32(4);
    nt.flags = r.u32(8);
    // With other flags the block ends here for the reader: success, with `perModel` empty.
    if (nt.flags != kNtExtensionPerModel)
        return true;
    nt.headerSize = r.u16(12);
    nt.models = r.u16(14);
    nt.entriesPerModel = r.u16(16);
    // In a block of only 12 bytes the three reads above yield 0, so the entry count test rejects
    // it. At least two entries are needed for the colour and halftone offsets.
    if (nt.entriesPerModel < 2 || !r.has(18, size_t(nt.models) * nt.entriesPerModel * 2)) {
        error = "NT extension model table out of range";
        return false;
    }
    for (size_t m = 0; m < nt.models; ++m) {
        NtModelData d;
        // The stride is the block's own entry count, so extra entries are skipped and absent ones
        // stay 0. With 4 entries per model, model 1 starts at 18 + 2 * 4 = 26.
        for (size_t e = 0; e < d.offsets.size() && e < nt.entriesPerModel; ++e)
            d.offsets[e] = r.u16(18 + 2 * (m * nt.entriesPerModel + e));
        const size_t colour = d.offsets[0];
        const size_t halftone = d.offsets[1];
        if (colour != 0) {
            d.colourSize = r.u16(colour);
            d.colourVersion = r.u16(colour + 2);
            for (size_t i = 0; i < d.colorInfo.size(); ++i)
                d.colorInfo[i] = r.i32(colour + 4 + 4 * i);
        }
        if (halftone != 0) {
            d.halftoneSize = r.u16(halftone);
            d.halftoneVersion = r.u16(halftone + 2);
            d.devicePelSize = r.u32(halftone + 4);
            d.patternSize = r.u32(halftone + 8);
        }
        // One check covers the reads of both records, because an outside read yields 0 and marks
        // the reader failed.
        if (!r.ok()) {
            error = "NT extension record beyond the block";
            return false;
        }
        nt.perModel.push_back(d);
    }
    return true;
}

} // namespace minidriver
