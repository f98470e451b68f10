// A glyph translation table: its own header, GDI's FD_GLYPHSET with the runs of consecutive
// characters, one handle per character, and for the offset form the byte strings longer than
// two bytes. Offsets count from byte 0 of the resource; the strings are packed without padding.
#include "byte_buffer.h"
#include "gpc_format.h"
#include "serialise.h"

namespace minidriver {

// Makes two passes over the entries. The first finds the runs, whose number fixes where handles
// and strings start; the second builds the handles, which may need those offsets.
Bytes serialise_glyph_table(const GlyphTableSource &t) {
    struct Run {
        char16_t first;
        uint16_t count;
        size_t firstEntry;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const char16_t u = t.entries[i].unicode;
        // A run grows only when the next character is exactly one higher; a gap, a repeat or a
        // step back opens a new one. Characters 0x20, 0x21, 0x22, 0x40 give runs {0x20, 3, 0} and
        // {0x40, 1, 3}.
        if (!runs.empty() && runs.back().first + runs.back().count == u)
            ++runs.back().count;
        else
            runs.push_back(Run{u, 1, i});
    }

    const size_t runsAt = kGlyphHeaderSize + kGlyphSetHeaderSize;
    const size_t handlesAt = runsAt + kGlyphRunSize * runs.size();
    const size_t stringsAt = handlesAt + 4 * t.entries.size();

    ByteBuffer strings;
    std::vector<uint32_t> handles;
    for (const auto &e : t.entries) {
        // The mask confines the index to bits 16 to 23 of the handle, leaving the top byte for a
        // length. Codes below firstChar are rejected next.
        const uint32_t index = uint32_t(e.codeByte - t.firstChar) & 0xFF;
        if (e.codeByte < t.firstChar)
            throw std::logic_error("glyph below the table's first character");
        uint32_t handle = index << 16;
        if (t.form == GlyphForm::Direct) {
            if (e.send.empty() || e.send.size() > 2)
                throw std::logic_error("a direct glyph sends one or two bytes");
            // The first byte sent goes in the low byte. Code 0x41 in a table starting at 0x20,
            // sending itself, gives 0x00210041.
            handle |= e.send[0] | (e.send.size() == 2 ? uint32_t(e.send[1]) << 8 : 0);
        } else {
            // The length has to fit the handle's top byte, hence the limit of 255.
            if (e.send.empty() || e.send.size() > 255)
                throw std::logic_error("glyph byte string out of range");
            handle |= uint32_t(e.send.size()) << 24;
            if (e.send.size() <= 2) {
                // Short strings sit inside the handle: index 5 sending 0x1B 0x41 gives 0x0205411B.
                handle |= e.send[0] | (e.send.size() == 2 ? uint32_t(e.send[1]) << 8 : 0);
            } else {
                const size_t at = stringsAt + strings.size();
                // The string's start has to fit the low 16 bits, or it would spill into the index.
                if (at > 0xFFFF)
                    throw std::logic_error("glyph byte string beyond 64 KB");
                handle |= uint32_t(at);
                strings.bytes(e.send);
            }
        }
        handles.push_back(handle);
    }

    ByteBuffer b;
    b.u16(uint16_t(t.form));
    b.u16(kGlyphMagic);
    b.u32(uint32_t(stringsAt + strings.size()));
    b.u16(t.firstChar);
    b.u16(t.lastChar);
    // This size covers the set header and its runs, not the handles or strings.
    b.u32(uint32_t(kGlyphSetHeaderSize + kGlyphRunSize * runs.size())); // cjThis
    b.u32(0);                                                           // flAccel
    b.u32(t.declaredGlyphs);
    b.u32(uint32_t(runs.size()));
    for (const auto &r : runs) {
        b.u16(r.first);
        b.u16(r.count);
        // Points at the handle of the run's first character: a run starting at entry 3 lies 12
        // bytes past handlesAt.
        b.u32(uint32_t(handlesAt + 4 * r.firstEntry));
    }
    for (uint32_t h : handles)
        b.u32(h);
    b.bytes(strings.data());
    return b.data();
}

} // namespace minidriver
