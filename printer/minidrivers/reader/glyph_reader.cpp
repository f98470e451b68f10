// Glyph translation tables: runs of characters, one handle each, and the byte strings.
#include "byte_reader.h"
#include "module_reader.h"

namespace minidriver {

// Flattens the handles of the runs into one array, in run order, which is what lets find_handle
// compute an index from the run counts alone.
bool read_glyph_table(std::span<const uint8_t> data, GlyphTable &t, std::string &error) {
    t = GlyphTable{};
    ByteReader r(data);
    if (data.size() < kGlyphHeaderSize + kGlyphSetHeaderSize) {
        error = "glyph table shorter than its headers";
        return false;
    }
    t.type = r.u16(0);
    t.magic = r.u16(2);
    t.size = r.u32(4);
    t.firstChar = char16_t(r.u16(8));
    t.lastChar = char16_t(r.u16(10));
    t.cjThis = r.u32(12);
    t.flAccel = r.u32(16);
    t.glyphs = r.u32(20);
    const uint32_t runs = r.u32(24);
    if (t.type != kGlyphsDirect && t.type != kGlyphsOffset) {
        error = "unknown glyph table form";
        return false;
    }
    if (t.size > data.size()) {
        error = "glyph table size beyond the resource";
        return false;
    }
    const size_t runsAt = kGlyphHeaderSize + kGlyphSetHeaderSize;
    // Checked before the loop, so a huge run count fails here and not after many iterations.
    if (!r.has(runsAt, size_t(runs) * kGlyphRunSize)) {
        error = "glyph runs beyond the table";
        return false;
    }
    for (size_t i = 0; i < runs; ++i) {
        const size_t at = runsAt + kGlyphRunSize * i;
        GlyphRun run{char16_t(r.u16(at)), r.u16(at + 2), r.u32(at + 4)};
        // Handle offsets count from the start of the resource, not from the run.
        if (!r.has(run.handlesOffset, size_t(run.count) * 4)) {
            error = "glyph handles beyond the table";
            return false;
        }
        for (size_t k = 0; k < run.count; ++k)
            t.handles.push_back(r.u32(run.handlesOffset + 4 * k));
        t.runs.push_back(run);
    }
    // Only the declared size is kept, so glyph_bytes bounds its strings by that and not by the
    // resource length.
    t.raw.assign(data.begin(), data.begin() + std::ptrdiff_t(t.size));
    return true;
}

namespace {

const uint32_t *find_handle(const GlyphTable &t, char16_t unicode) {
    size_t base = 0;
    for (const auto &run : t.runs) {
        // The first comparison keeps the subtraction from going negative. With runs of 3 from 'A'
        // and 2 from 'a', 'b' has base 3 and gives handle 4.
        if (unicode >= run.first && unicode - run.first < run.count) {
            const size_t i = base + (unicode - run.first);
            return i < t.handles.size() ? &t.handles[i] : nullptr;
        }
        base += run.count;
    }
    return nullptr;
}

} // namespace

std::optional<uint8_t> glyph_index(const GlyphTable &t, char16_t unicode) {
    const uint32_t *h = find_handle(t, unicode);
    if (!h)
        return std::nullopt;
    return uint8_t(*h >> 16);
}

std::optional<std::vector<uint8_t>> glyph_bytes(const GlyphTable &t, char16_t unicode) {
    const uint32_t *h = find_handle(t, unicode);
    if (!h)
        return std::nullopt;
    const uint8_t lo = uint8_t(*h);
    const uint8_t hi = uint8_t(*h >> 8);
    // In the direct form the handle holds the bytes themselves, low byte first; a zero high byte
    // means a single byte.
    if (t.type == kGlyphsDirect) {
        if (hi != 0)
            return std::vector<uint8_t>{lo, hi};
        return std::vector<uint8_t>{lo};
    }
    // In the offset form the top byte is the length. Up to two bytes sit in the handle itself, and
    // length 0 gives an empty string, not nullopt.
    const size_t length = *h >> 24;
    if (length <= 2) {
        std::vector<uint8_t> bytes = {lo, hi};
        bytes.resize(length);
        return bytes;
    }
    // Longer strings lie in `raw`: handle 0x03410120 means 3 bytes at 0x120, with glyph index
    // 0x41.
    const size_t at = *h & 0xFFFF;
    if (at > t.raw.size() || length > t.raw.size() - at)
        return std::nullopt;
    return std::vector<uint8_t>(t.raw.begin() + std::ptrdiff_t(at),
                                t.raw.begin() + std::ptrdiff_t(at + length));
}

} // namespace minidriver
