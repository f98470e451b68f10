// The GPC table as the driver walks it: header, the record arrays by their header entries, and
// through the records the heap's lists and command descriptors.
#include <algorithm>

#include "byte_reader.h"
#include "module_reader.h"

namespace minidriver {

namespace {

// Holds the state of one parse. `heap_` and `end_` stay 0 until parse() has validated the header,
// and the list and command readers depend on them, so no record may be read earlier.
class GpcParser {
  public:
    GpcParser(std::span<const uint8_t> data, std::string &error) : data_(data), r_(data), error_(error) {}

    bool parse(Gpc &g) {
        if (data_.size() < kDataHeaderSize)
            return fail("GPC table shorter than its header");
        auto &h = g.header;
        h.magic = r_.i16(0);
        h.version = r_.u16(2);
        h.master = {r_.i16(4), r_.i16(6)};
        h.loHeap = r_.u32(8);
        h.fileSize = r_.u32(12);
        h.fTechnology = r_.u16(16);
        h.fGeneral = r_.u16(18);
        h.maxHE = r_.i16(30);
        // Every slot is read whatever maxHE says; records() later ignores the kinds at or above
        // it.
        for (int i = 0; i < kHeaderEntrySlots; ++i) {
            const size_t at = kHeaderEntriesOffset + kHeaderEntrySize * size_t(i);
            h.entries[size_t(i)] = {r_.u16(at), r_.i16(at + 2), r_.i16(at + 4)};
        }
        if (h.magic != kGpcMagic)
            return fail("not a GPC table (magic)");
        // The table may be shorter than the resource. From here on its declared size, not the
        // resource length, is the limit.
        if (h.fileSize > data_.size() || h.fileSize < kDataHeaderSize)
            return fail("GPC file size beyond the resource");
        if (h.loHeap > h.fileSize || h.loHeap < kDataHeaderSize)
            return fail("GPC heap outside the table");
        if (h.maxHE < 0 || h.maxHE > kHeaderEntrySlots)
            return fail("GPC header entry count out of range");
        heap_ = h.loHeap;
        end_ = h.fileSize;

        // Stops at the first array that fails, leaving the earlier ones filled in `g`.
        return records(g, HE_MODELDATA, kModelDataSize, g.models, &GpcParser::model) &&
               records(g, HE_RESOLUTION, kResolutionSize, g.resolutions, &GpcParser::resolution) &&
               records(g, HE_PAPERSIZE, kPaperSizeSize, g.paperSizes, &GpcParser::paper_size) &&
               records(g, HE_PAPERSOURCE, kPaperSourceSize, g.paperSources, &GpcParser::paper_source) &&
               records(g, HE_PAGECONTROL, kPageControlSize, g.pageControls, &GpcParser::page_control) &&
               records(g, HE_CURSORMOVE, kCursorMoveSize, g.cursorMoves, &GpcParser::cursor_move) &&
               records(g, HE_FONTSIM, kFontSimSize, g.fontSims, &GpcParser::font_sim);
    }

  private:
    bool fail(const std::string &why) {
        error_ = why;
        return false;
    }

    // Walks one record array and hands each record's position to the member function `one`. A kind
    // beyond maxHE or with count 0 is simply absent, which is success with `out` left empty.
    template <typename T>
    bool records(const Gpc &g, HeaderEntry kind, size_t minSize, std::vector<T> &out,
                 bool (GpcParser::*one)(size_t, T &)) {
        if (kind >= g.header.maxHE)
            return true;
        const auto &e = g.header.entries[kind];
        if (e.count == 0)
            return true;
        // Negative values must be refused before the casts to size_t below, which would turn them
        // into huge numbers. A record larger than minSize is accepted.
        if (e.count < 0 || e.size < 0 || size_t(e.size) < minSize)
            return fail("record array entry out of range");
        // Array offsets count from the start of the table, not the heap. Offset 100 with 3 records
        // of 40 bytes ends at 220, which may equal `end_` but not pass it.
        if (size_t(e.offset) + size_t(e.size) * size_t(e.count) > end_)
            return fail("record array beyond the table");
        out.resize(size_t(e.count));
        // Steps by the file's record size, so the tail of a longer record is skipped.
        for (size_t i = 0; i < out.size(); ++i)
            if (!(this->*one)(e.offset + size_t(e.size) * i, out[i]))
                return false;
        return true;
    }

    // Offset 0 means no list, so it gives the same empty vector as a list holding just its
    // terminator. Other offsets count from the heap start.
    bool list(uint16_t offset, std::vector<uint16_t> &out) {
        out.clear();
        if (offset == 0)
            return true;
        for (size_t at = heap_ + offset;; at += 2) {
            if (at + 2 > end_)
                return fail("heap list runs off the table");
            const uint16_t v = r_.u16(at);
            if (v == 0)
                return true;
            out.push_back(v);
        }
    }

    // Unlike in list(), offset 0 is an ordinary heap position here; only kNoCommand leaves `out`
    // as nullopt.
    bool command(uint16_t offset, CommandRef &out) {
        out.reset();
        if (offset == kNoCommand)
            return true;
        CommandDescriptor cd;
        // Cutting the span at `end_` makes a descriptor that runs past the declared table size
        // fail, even when the resource has more bytes.
        if (heap_ + offset >= end_ || !read_command(data_.first(end_), heap_ + offset, cd, error_))
            return fail("command descriptor at heap offset " + std::to_string(offset) + ": " + error_);
        out = std::move(cd);
        return true;
    }

    // The slots are consecutive 16-bit heap offsets, and a slot's position is its index in the
    // command enums.
    template <size_t N> bool commands(size_t at, std::array<CommandRef, N> &out) {
        for (size_t i = 0; i < N; ++i)
            if (!command(r_.u16(at + 2 * i), out[i]))
                return false;
        return true;
    }

    bool model(size_t at, GpcModel &m) {
        m.cbSize = r_.i16(at);
        m.sIDS = r_.i16(at + 2);
        // The pointers stand in file order, two bytes apart from offset 4, so their order must not
        // change.
        uint16_t *flags[] = {&m.fGeneral, &m.fCurves, &m.fLines,  &m.fPolygonals,
                             &m.fText,    &m.fClip,   &m.fRaster, &m.fLText};
        for (size_t i = 0; i < 8; ++i)
            *flags[i] = r_.u16(at + 4 + 2 * i);
        m.sLeftMargin = r_.i16(at + 20);
        m.sMaxPhysWidth = r_.i16(at + 22);
        m.ptMax = {r_.i16(at + 24), r_.i16(at + 26)};
        m.ptMin = {r_.i16(at + 28), r_.i16(at + 30)};
        m.sDefaultFontID = r_.i16(at + 32);
        m.sLookAhead = r_.i16(at + 34);
        m.sMaxFontsPage = r_.i16(at + 36);
        m.sCartSlots = r_.i16(at + 38);
        m.sDefaultCTT = r_.i16(at + 40);
        for (size_t i = 0; i < MD_OI_COUNT; ++i) {
            // Both the raw offset and the list it leads to are kept, under the same index.
            m.rgoi[i] = r_.u16(at + 42 + 2 * i);
            if (!list(m.rgoi[i], m.lists[i]))
                return false;
        }
        for (size_t i = 0; i < MD_I_COUNT; ++i)
            m.rgi[i] = r_.i16(at + 66 + 2 * i);
        return true;
    }

    bool resolution(size_t at, GpcResolution &r) {
        r.cbSize = r_.i16(at);
        r.sIDS = r_.i16(at + 2);
        r.fDump = r_.u16(at + 4);
        r.fBlockOut = r_.u16(at + 6);
        r.fCursor = r_.u16(at + 8);
        r.iDitherBrush = r_.i16(at + 10);
        r.ptTextScale = {r_.i16(at + 12), r_.i16(at + 14)};
        r.ptScaleFac = {r_.i16(at + 16), r_.i16(at + 18)};
        r.sNPins = r_.i16(at + 20);
        r.sPinsPerPass = r_.i16(at + 22);
        r.sTextYOffset = r_.i16(at + 24);
        r.sMinBlankSkip = r_.i16(at + 26);
        r.sSpotDiameter = r_.i16(at + 28);
        return commands(at + 30, r.commands);
    }

    bool paper_size(size_t at, GpcPaperSize &p) {
        p.cbSize = r_.i16(at);
        p.sPaperSizeID = r_.i16(at + 2);
        p.fGeneral = r_.u16(at + 4);
        p.fPaperType = r_.u16(at + 6);
        p.ptSize = {r_.i16(at + 8), r_.i16(at + 10)};
        p.rcMargins = {r_.i16(at + 12), r_.i16(at + 14), r_.i16(at + 16), r_.i16(at + 18)};
        p.ptCursorOrig = {r_.i16(at + 20), r_.i16(at + 22)};
        p.ptLCursorOrig = {r_.i16(at + 24), r_.i16(at + 26)};
        p.reserved = r_.u16(at + 30);
        // The command offset at 28 precedes the reserved word at 30; it is followed last, as it is
        // the one step here that can fail.
        return command(r_.u16(at + 28), p.select);
    }

    bool paper_source(size_t at, GpcPaperSource &s) {
        s.cbSize = r_.i16(at);
        s.sPaperSourceID = r_.i16(at + 2);
        s.fGeneral = r_.u16(at + 4);
        s.fPaperType = r_.u16(at + 6);
        s.sTopMargin = r_.i16(at + 8);
        s.sBottomMargin = r_.i16(at + 10);
        s.sBinAdjust = r_.i16(at + 12);
        return command(r_.u16(at + 14), s.select);
    }

    bool page_control(size_t at, GpcPageControl &p) {
        p.cbSize = r_.i16(at);
        p.sMaxCopyCount = r_.i16(at + 2);
        p.fGeneral = r_.u16(at + 4);
        p.orgwOrder = r_.u16(at + 6);
        return list(p.orgwOrder, p.order) && commands(at + 8, p.commands);
    }

    bool cursor_move(size_t at, GpcCursorMove &c) {
        c.cbSize = r_.i16(at);
        c.reserved = r_.u16(at + 2);
        c.fGeneral = r_.u16(at + 4);
        c.fXMove = r_.u16(at + 6);
        c.fYMove = r_.u16(at + 8);
        return commands(at + 10, c.commands);
    }

    bool font_sim(size_t at, GpcFontSim &f) {
        f.cbSize = r_.i16(at);
        f.reserved = r_.u16(at + 2);
        f.fGeneral = r_.u16(at + 4);
        f.sBoldExtra = r_.i16(at + 6);
        f.sItalicExtra = r_.i16(at + 8);
        f.sBoldItalicExtra = r_.i16(at + 10);
        return commands(at + 12, f.commands);
    }

    std::span<const uint8_t> data_;
    ByteReader r_;
    std::string &error_;
    size_t heap_ = 0;
    size_t end_ = 0;
};

} // namespace

// `out` is reset first, so nothing from an earlier read survives, but after a failure it may be
// partly filled.
bool read_gpc(std::span<const uint8_t> data, Gpc &out, std::string &error) {
    out = Gpc{};
    return GpcParser(data, error).parse(out);
}

// Layout is a header, the command bytes, then the parameter descriptors directly behind them
// without padding. `at` counts from the start of `data`, so heap callers add the heap base
// themselves.
bool read_command(std::span<const uint8_t> data, size_t at, CommandDescriptor &out, std::string &error) {
    ByteReader r(data);
    out.fType = r.u8(at);
    out.cbId = r.u8(at + 1);
    const uint16_t count = r.u16(at + 2);
    const uint16_t length = r.u16(at + 4);
    if (!r.ok()) {
        error = "command header beyond the data";
        return false;
    }
    out.bytes = r.bytes(at + kCommandHeaderSize, length);
    const size_t params = at + kCommandHeaderSize + length;
    if (!r.ok() || !r.has(params, kParamDescSize * size_t(count))) {
        error = "command bytes or parameters beyond the data";
        return false;
    }
    out.params.clear();
    for (size_t i = 0; i < count; ++i) {
        const size_t p = params + kParamDescSize * i;
        // Fields are filled by position, so this order has to match the member order of ParamDesc.
        out.params.push_back(ParamDesc{r.i16(p), r.i16(p + 2), r.i16(p + 4), r.i16(p + 6), r.i16(p + 8),
                                       r.i16(p + 10), r.i16(p + 12)});
    }
    return true;
}

// Copies the command bytes and replaces each escape pair by the next parameter's value. A missing
// parameter counts as 0, one without a descriptor goes out unscaled, and surplus parameters are
// ignored.
std::vector<uint8_t> render_command(const CommandDescriptor &command, std::span<const int> params) {
    std::vector<uint8_t> out;
    size_t next = 0;
    const auto &b = command.bytes;
    for (size_t i = 0; i < b.size(); ++i) {
        // An escape byte at the end, or before any other byte, is sent as plain data.
        const bool escape =
            b[i] == kParamEscape && i + 1 < b.size() && (b[i + 1] == kParamByte || b[i + 1] == kParamWord);
        if (!escape) {
            out.push_back(b[i]);
            continue;
        }
        int64_t v = next < params.size() ? params[next] : 0;
        if (next < command.params.size()) {
            const ParamDesc &p = command.params[next];
            // Master units to the command's units: pre-add, divide, multiply, add.
            v += p.sPreAdd;
            // Dividing first drops the remainder. For 600 with pre-add 2, divisor 4, multiplier 3
            // and add 1: 602 / 4 = 150, then 451. A divisor of 0 skips the step.
            if (p.sUnitDiv != 0)
                v /= p.sUnitDiv;
            v = v * p.sUnitMult + p.sUnitAdd;
            // Equal bounds, such as 0 and 0, mean no limit. With bounds 0 and 400, the 451 above
            // becomes 400.
            if (p.sMax > p.sMin)
                v = std::clamp<int64_t>(v, p.sMin, p.sMax);
        }
        ++next;
        // Low byte first: 400 is sent as 0x90 0x01 in the word form and as 0x90 alone in the byte
        // form.
        out.push_back(uint8_t(v));
        if (b[i + 1] == kParamWord)
            out.push_back(uint8_t(v >> 8));
        // Skips the byte after the escape; the loop's own step then moves past the pair.
        ++i;
    }
    return out;
}

// The list {1, 3, 7, 9} gives 1, 2, 3, 7, 9. Fewer than two entries hold no range and give no ids;
// a first id above the last gives an empty range.
std::vector<uint16_t> expand_font_list(const std::vector<uint16_t> &list) {
    std::vector<uint16_t> ids;
    if (list.size() < 2)
        return ids;
    // `unsigned` lets the loop end when the last id is 0xFFFF; a 16-bit counter would wrap to 0
    // and never stop.
    for (unsigned id = list[0]; id <= list[1]; ++id)
        ids.push_back(uint16_t(id));
    ids.insert(ids.end(), list.begin() + 2, list.end());
    return ids;
}

} // namespace minidriver
