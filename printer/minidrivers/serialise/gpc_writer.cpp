// The GPC table: header, record arrays, then the heap at the module's fixed offset.
//
// Heap layout: four zero bytes (so that offset 0 means "none"); the index lists of each model
// in its own copy, in list order; the job order list of each page control record; then every
// distinct command descriptor once, word-aligned, in the order the records name them.
#include <map>

#include "byte_buffer.h"
#include "gpc_format.h"
#include "serialise.h"

namespace minidriver {

namespace {

// Collects variable-length data and hands back 16-bit offsets, counted from the heap's own start,
// for the records to store. Data lands in call order, so the sequence of calls in serialise_gpc
// decides the layout.
class Heap {
  public:
    Heap() { buf_.zeros(kHeapLeadingZeros); }

    uint16_t list(const std::vector<uint16_t> &entries) {
        // An empty list takes no space and shares the "none" offset.
        if (entries.empty())
            return 0;
        const uint16_t at = offset();
        for (uint16_t e : entries)
            buf_.u16(e);
        // The zero word closes the list: {3, 5} is stored as 3, 5, 0, six bytes, which also keeps
        // the heap length even.
        buf_.u16(0);
        return at;
    }

    // The range ends come first and the single fonts after them. Those two words are present even
    // without singles, so a font list always takes space and never returns 0.
    uint16_t font_list(const FontList &fonts) {
        std::vector<uint16_t> entries = {fonts.first, fonts.last};
        entries.insert(entries.end(), fonts.singles.begin(), fonts.singles.end());
        return list(entries);
    }

    // Looks the command up by its encoded bytes, so two commands share one copy only if both their
    // bytes and their parameters match. An absent command returns kNoCommand, whereas an absent
    // list returns 0.
    uint16_t command(const Command &c) {
        if (!c.present())
            return kNoCommand;
        const Bytes encoded = encode_command(c);
        auto it = commands_.find(encoded);
        if (it != commands_.end())
            return it->second;
        const uint16_t at = offset();
        buf_.bytes(encoded);
        commands_.emplace(encoded, at);
        return at;
    }

    const Bytes &bytes() const { return buf_.data(); }

  private:
    // Called before each append to get the start of the new data. The limit is kNoCommand itself,
    // because data placed at that offset would be taken for an absent command.
    uint16_t offset() const {
        if (buf_.size() >= kNoCommand)
            throw std::logic_error("GPC heap exceeds 64 KB");
        return uint16_t(buf_.size());
    }

    ByteBuffer buf_;
    std::map<Bytes, uint16_t> commands_;
};

// Where one kind of record starts in the resource, the size of one record and how many there are.
// The zero defaults stand for a kind the module does not have.
struct Entry {
    uint16_t offset = 0;
    int16_t size = 0;
    int16_t count = 0;
};

void point(ByteBuffer &b, Point p) {
    b.i16(p.x);
    b.i16(p.y);
}

} // namespace

// Fills the heap and the record buffer side by side and writes the header last, although it comes
// first in the output, because it needs the heap size and every array's offset.
Bytes serialise_gpc(const ModuleSource &m) {
    Heap heap;

    // Lists first, each model its own copy, then the job order lists.
    struct ModelLists {
        // Zero-initialised, so slots not set below stay at "none".
        std::array<uint16_t, MD_OI_COUNT> oi{};
    };
    std::vector<ModelLists> modelLists;
    // These lists have to enter the heap before any record is written, since writing records adds
    // commands behind them. The offsets are kept by model index for the record loop to pick up.
    for (const auto &model : m.models) {
        ModelLists l;
        l.oi[MD_OI_PORT_FONTS] = heap.font_list(model.portraitFonts);
        l.oi[MD_OI_RESOLUTION] = heap.list(model.resolutions);
        l.oi[MD_OI_PAPERSIZE] = heap.list(model.paperSizes);
        l.oi[MD_OI_PAPERSOURCE] = heap.list(model.paperSources);
        modelLists.push_back(l);
    }
    std::vector<uint16_t> orderLists;
    for (const auto &pc : m.pageControls)
        orderLists.push_back(heap.list(pc.order));

    ByteBuffer records;
    std::array<Entry, kHeaderEntriesUsed> entries{};
    // Counts from the start of the whole resource, not of the records buffer, so it begins after
    // the header.
    size_t next = kDataHeaderSize;
    // Called after a kind's records have been written, in the same order as the arrays, since it
    // hands out consecutive offsets. With next at 200, three records of 20 bytes give the entry
    // {200, 20, 3} and move next to 260. An empty kind leaves its entry zero and next unchanged.
    auto begin_kind = [&](HeaderEntry kind, size_t recordSize, size_t count) {
        if (count == 0)
            return;
        entries[kind] = Entry{uint16_t(next), int16_t(recordSize), int16_t(count)};
        next += recordSize * count;
    };

    for (size_t i = 0; i < m.models.size(); ++i) {
        const auto &md = m.models[i];
        // Each record opens with its own size, and the same constant goes to begin_kind. A field
        // added to a record therefore needs the constant changed too.
        records.u16(kModelDataSize);
        records.i16(md.nameId);
        for (uint16_t f :
             {md.fGeneral, md.fCurves, md.fLines, md.fPolygonals, md.fText, md.fClip, md.fRaster, md.fLText})
            records.u16(f);
        records.i16(md.leftMargin);
        records.i16(md.maxPhysWidth);
        point(records, md.ptMax);
        point(records, md.ptMin);
        for (int16_t v : {md.defaultFont, md.lookAhead, md.maxFontsPage, md.cartSlots, md.defaultCtt})
            records.i16(v);
        // Writes all MD_OI_COUNT slots, in index order, including those left at 0.
        for (uint16_t oi : modelLists[i].oi)
            records.u16(oi);
        for (int16_t v : {md.pageControl, md.cursorMove, md.fontSim, md.rectFill, md.downloadInfo})
            records.i16(v);
    }
    begin_kind(HE_MODELDATA, kModelDataSize, m.models.size());

    for (const auto &r : m.resolutions) {
        records.u16(kResolutionSize);
        records.i16(r.nameId);
        records.u16(r.fDump);
        records.u16(r.fBlockOut);
        records.u16(r.fCursor);
        records.i16(r.ditherBrush);
        point(records, r.textScale);
        point(records, r.scaleFac);
        for (int16_t v : {r.pins, r.pinsPerPass, r.textYOffset, r.minBlankSkip, r.spotDiameter})
            records.i16(v);
        // The order here sets both the field order in the record and, for commands not seen
        // before, their place in the heap. Reordering the list changes both.
        for (const Command *c : {&r.select, &r.beginGraphics, &r.endGraphics, &r.sendBlock, &r.endBlock})
            records.u16(heap.command(*c));
    }
    begin_kind(HE_RESOLUTION, kResolutionSize, m.resolutions.size());

    for (const auto &p : m.paperSizes) {
        records.u16(kPaperSizeSize);
        records.i16(p.nameId);
        records.u16(p.fGeneral);
        records.u16(p.fPaperType);
        point(records, p.size);
        for (int16_t v : {p.margins.left, p.margins.top, p.margins.right, p.margins.bottom})
            records.i16(v);
        point(records, p.cursorOrig);
        point(records, p.landscapeCursorOrig);
        records.u16(heap.command(p.select));
        // A fixed zero word that counts towards the record size.
        records.u16(0);
    }
    begin_kind(HE_PAPERSIZE, kPaperSizeSize, m.paperSizes.size());

    for (const auto &s : m.paperSources) {
        records.u16(kPaperSourceSize);
        records.i16(s.nameId);
        records.u16(s.fGeneral);
        records.u16(s.fPaperType);
        records.i16(s.topMargin);
        records.i16(s.bottomMargin);
        records.i16(s.binAdjust);
        records.u16(heap.command(s.select));
    }
    begin_kind(HE_PAPERSOURCE, kPaperSourceSize, m.paperSources.size());

    for (size_t i = 0; i < m.pageControls.size(); ++i) {
        const auto &pc = m.pageControls[i];
        records.u16(kPageControlSize);
        records.i16(pc.maxCopies);
        records.u16(pc.fGeneral);
        // The list was stored in the earlier pass, so only its offset is needed; both loops walk
        // pageControls in the same order.
        records.u16(orderLists[i]);
        for (const Command *c :
             {&pc.beginDoc, &pc.beginPage, &pc.duplexOn, &pc.endDoc, &pc.endPage, &pc.duplexOff, &pc.abort,
              &pc.portrait, &pc.landscape, &pc.multipleCopies, &pc.duplexVertical, &pc.duplexHorizontal,
              &pc.printDirection, &pc.jobSeparation})
            records.u16(heap.command(*c));
    }
    begin_kind(HE_PAGECONTROL, kPageControlSize, m.pageControls.size());

    for (const auto &cm : m.cursorMoves) {
        records.u16(kCursorMoveSize);
        records.u16(0);
        records.u16(cm.fGeneral);
        records.u16(cm.fXMove);
        records.u16(cm.fYMove);
        // Every command gets a slot even when absent, filled with kNoCommand, so later fields keep
        // their positions.
        for (const Command *c :
             {&cm.xAbsolute, &cm.xRelative, &cm.xRelativeLeft, &cm.yAbsolute, &cm.yRelative, &cm.yRelativeUp,
              &cm.lineSpacing, &cm.xyRelative, &cm.xyAbsolute, &cm.carriageReturn, &cm.lineFeed, &cm.formFeed,
              &cm.backspace, &cm.unidirectionalOn, &cm.unidirectionalOff, &cm.pushPosition, &cm.popPosition})
            records.u16(heap.command(*c));
    }
    begin_kind(HE_CURSORMOVE, kCursorMoveSize, m.cursorMoves.size());

    for (const auto &fs : m.fontSims) {
        records.u16(kFontSimSize);
        records.u16(0);
        records.u16(fs.fGeneral);
        records.i16(fs.boldExtra);
        records.i16(fs.italicExtra);
        records.i16(fs.boldItalicExtra);
        for (const Command *c :
             {&fs.boldOn, &fs.boldOff, &fs.italicOn, &fs.italicOff, &fs.underlineOn, &fs.underlineOff,
              &fs.doubleUnderlineOn, &fs.doubleUnderlineOff, &fs.strikeOn, &fs.strikeOff, &fs.whiteTextOn,
              &fs.whiteTextOff, &fs.singleByte, &fs.doubleByte, &fs.verticalOn, &fs.verticalOff})
            records.u16(heap.command(*c));
    }
    begin_kind(HE_FONTSIM, kFontSimSize, m.fontSims.size());

    ByteBuffer out;
    out.i16(kGpcMagic);
    out.u16(m.gpcVersion);
    point(out, m.master);
    out.u32(m.loHeap);
    // End of the heap, which is also the length of the finished resource: a heap of 300 bytes at
    // offset 2000 ends at 2300.
    out.u32(uint32_t(m.loHeap + heap.bytes().size()));
    out.u16(0); // fTechnology
    out.u16(0); // fGeneral
    out.zeros(10);
    out.i16(kHeaderEntriesUsed);
    // Position in the array identifies the kind, so empty kinds are written as zero entries, not
    // skipped.
    for (const auto &e : entries) {
        out.u16(e.offset);
        out.i16(e.size);
        out.i16(e.count);
    }
    // The first array has to start where next began counting; a header that outgrew its size
    // throws here.
    out.pad_to(kDataHeaderSize);
    out.bytes(records.data());
    // next was predicted from the declared sizes, out.size() is what was really written. They
    // differ when the fields of a record do not add up to its size constant.
    if (out.size() != next)
        throw std::logic_error("record arrays out of step with their header entries");
    // The heap offset is fixed by the module, so records that reach beyond it throw instead of
    // pushing the heap along.
    out.pad_to(m.loHeap);
    out.bytes(heap.bytes());
    return out.data();
}

} // namespace minidriver
