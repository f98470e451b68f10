// JXA570S: receipt and validation of the JX-R218; receipt, slip and validation of the JX-R570;
// the slip station of the JX-K4100 and JX-K4100II.
#include "glyph_builders.h"
#include "module_source.h"

namespace minidriver {

namespace {

// Each page control copies this one list. 8 stands before 7 in it, so a plain run from ids() can't
// replace it.
const std::vector<uint16_t> kJobOrder = {1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12};

// One row per printer station. The numbers in a row count from 1, by position in the vectors that
// build() fills, so inserting a font, paper, source or resolution anywhere but at the end shifts
// those behind it and the rows must follow. Only pageControl and cursorMove are turned into
// 0-based indexes, in model(); the lists pass through as written.
struct ModelRow {
    int16_t nameId;
    int16_t maxWidth;
    Point ptMax;
    Point ptMin;
    int16_t defaultFont;
    int16_t defaultCtt;
    FontList fonts;
    std::vector<uint16_t> resolutions;
    std::vector<uint16_t> paperSizes;
    std::vector<uint16_t> sources;
    int16_t pageControl; // 1-based, as the rows are read
    int16_t cursorMove;  // 1-based
};

// Holds what is the same for every station and takes the rest from the row. A row's page control 5
// becomes index 4, the fifth record of m.pageControls. fontSim is already 0-based: 0 is the single
// simulation record that build() makes.
ModelSource model(const ModelRow &r) {
    return ModelSource{
        .nameId = r.nameId,
        .fGeneral = 0x0001,
        .fText = 0x2A00,
        .fLText = 0x2000,
        .maxPhysWidth = r.maxWidth,
        .ptMax = r.ptMax,
        .ptMin = r.ptMin,
        .defaultFont = r.defaultFont,
        .defaultCtt = r.defaultCtt,
        .portraitFonts = r.fonts,
        .resolutions = r.resolutions,
        .paperSizes = r.paperSizes,
        .paperSources = r.sources,
        .pageControl = int16_t(r.pageControl - 1),
        .cursorMove = int16_t(r.cursorMove - 1),
        .fontSim = 0,
    };
}

// Both ends are included, so ids(83, 106) gives 24 numbers; first above last gives an empty list.
// last must stay below 65535, because the 16-bit counter would wrap to 0 without ever passing it.
std::vector<uint16_t> ids(uint16_t first, uint16_t last) {
    std::vector<uint16_t> v;
    for (uint16_t i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// The validation station prints no barcode 80 dots high: of each symbology from Code93 on
// (fonts 37-68, four heights each) only the first three heights.
std::vector<uint16_t> validation_fonts() {
    std::vector<uint16_t> v;
    // The bases 37, 41 and so on to 65 are the 20-dot fonts of eight symbologies. This yields 37,
    // 38, 39, then 41, 42, 43, up to 67, and skips 40, 44 and each later fourth height. Code39 is
    // left to the model row, whose range 1 to 35 stops just before its 80-dot font, 36.
    for (uint16_t base = 37; base <= 65; base += 4)
        for (uint16_t i = 0; i < 3; ++i)
            v.push_back(uint16_t(base + i));
    // The same two control fonts that the JX-R570 slip row adds to its range.
    v.push_back(70);
    v.push_back(72);
    return v;
}

// Graphics sent one dot row at a time, hence one pin per pass and no end-of-block command. The
// 0x25 0x6C pair in sendBlock is a word parameter filled in for each block. xScale and mode go
// together: scale 1 is paired with mode 0, scale 2 with mode 1.
ResolutionSource raster_resolution(int16_t xScale, int16_t spot, uint8_t mode) {
    return ResolutionSource{
        .nameId = 257,
        .fDump = 0x0140,
        .fBlockOut = 0x0002,
        .fCursor = 0x000F,
        .ditherBrush = 2,
        .textScale = {xScale, 2},
        .pins = 1,
        .pinsPerPass = 1,
        .spotDiameter = spot,
        .select = cmd({0x1B, 0x50, 0x72, 0x02}),
        .sendBlock =
            cmd({0x1B, 0x55, 0x01, 0x1B, 0x4A, 0x00, 0x1D, 0x76, 0x30, mode, 0x25, 0x6C, 0x01, 0x00}),
    };
}

// Graphics sent in bands eight dots high. endBlock is the relative vertical move of cursor_move()
// with a fixed 0x10: eight pins at a vertical scale of 2 make 16 units. The density byte runs
// opposite to the raster mode: scale 1 takes density 1, scale 2 takes density 0.
ResolutionSource column_resolution(int16_t xScale, uint8_t density) {
    return ResolutionSource{
        .nameId = 257,
        .fDump = 0,
        .fBlockOut = 0x0002,
        .fCursor = 0x0004,
        .ditherBrush = 2,
        .textScale = {xScale, 2},
        .pins = 8,
        .pinsPerPass = 8,
        .spotDiameter = 120,
        .sendBlock = cmd({0x1B, 0x55, 0x01, 0x1B, 0x2A, density, 0x25, 0x6C}),
        .endBlock = cmd({0x1B, 0x4A, 0x10}),
    };
}

// Sizes are in the master units set in build(), 160 to the inch across and 144 down. For example
// 540 x 160 is 540/160 x 25.4 = 85.7 mm by 160/144 x 25.4 = 28.2 mm, as string 263 says. The
// receipt sizes are narrower than their names: 400 units is 63.5 mm under the name 76 mm.
PaperSizeSource paper(int16_t nameId, int16_t x, int16_t y) {
    return PaperSizeSource{.nameId = nameId,
                           .fGeneral = 0x0008,
                           .fPaperType = 0x0001,
                           .size = {x, y},
                           .select = cmd({0x1B, 0x32})};
}

PaperSourceSource source(int16_t nameId, Command select) {
    return PaperSourceSource{.nameId = nameId, .fPaperType = 0x0001, .select = std::move(select)};
}

// Stations differ in how a document and a page begin and in how a page ends; the order list,
// document end and abort are shared, so a change to those reaches every station.
PageControlSource page_control(Command beginDoc, Command beginPage, Command endPage) {
    return PageControlSource{
        .order = kJobOrder,
        .beginDoc = std::move(beginDoc),
        .beginPage = std::move(beginPage),
        .endDoc = cmd({0x00, 0x00, 0x00, 0x1D, 0x72, 0x01}),
        .endPage = std::move(endPage),
        .abort = cmd({0x00, 0x00, 0x1B, 0x40}),
    };
}

// 0x25 0x6C is a word parameter and 0x25 0x63 a byte parameter. The vertical move carries a single
// byte, which is why its range is declared as 0 to 255. The form feed is the only part that varies
// by station.
CursorMoveSource cursor_move(Command formFeed) {
    return CursorMoveSource{
        .fXMove = 0x0080,
        .fYMove = 0x0040,
        .xAbsolute = cmd({0x00, 0x1B, 0x24, 0x25, 0x6C}),
        .yRelative = cmd({0x00, 0x1B, 0x4A, 0x25, 0x63}, ParamDesc{.sMax = 255, .sMin = 0}),
        .carriageReturn = cmd({0x00, 0x0D}),
        .lineFeed = cmd({0x0A}),
        .formFeed = std::move(formFeed),
    };
}

// One set of eight character fonts: A11, A12, A21, A22, B11, B12, B21, B22.
struct CharacterSet {
    const char *suffix;
    uint8_t codeTable;
    uint32_t glyphTable;
    int16_t fontBWidth;
    bool deselectWide;
};

// Appends eight fonts in the order listed above. Font numbers are positions in the vector, so the
// order of the bits in i is part of the numbering. With i = 5 the result is FontB12: normal width,
// double height, mode 0x11, a cell 9 wide and 18 high and a line gap of 6.
void add_character_fonts(std::vector<FontSource> &fonts, const CharacterSet &set) {
    for (int i = 0; i < 8; ++i) {
        const bool fontB = i >= 4;
        const int w = (i & 2) ? 2 : 1;
        const int h = (i & 1) ? 2 : 1;
        const uint8_t mode = uint8_t((fontB ? 0x01 : 0) | (w == 2 ? 0x20 : 0) | (h == 2 ? 0x10 : 0));
        FontSource f;
        f.face = std::string("Font") + (fontB ? "B" : "A") + char('0' + w) + char('0' + h) + set.suffix;
        f.xRes = 160;
        f.yRes = 72;
        f.cellWidth = int16_t((fontB ? set.fontBWidth : 12) * w);
        f.cellHeight = int16_t(9 * h);
        f.lineGap = int16_t(f.cellHeight / 3);
        f.glyphTable = set.glyphTable;
        // Only the double-height fonts report an advance of their own, 9, which is half their cell
        // height.
        f.yMove = h == 2 ? 9 : 0;
        f.translation = -1;
        f.select = cmd({0x1B, 0x74, set.codeTable, 0x1B, 0x21, mode, 0x1B, 0x55, 0x00});
        // Of the eight fonts just the four double-width ones get a deselect command, and only in
        // sets that ask for it; it sends the mode byte of FontA11.
        if (w == 2 && set.deselectWide)
            f.deselect = cmd({0x1B, 0x21, 0x00});
        fonts.push_back(f);
    }
}

// What differs between symbologies. Each entry grows into four fonts, and the low and high members
// split those into two pairs by height.
struct Symbology {
    const char *face;
    std::vector<uint8_t> code;
    uint8_t narrowLow;  // module width for heights 20 and 40
    uint8_t narrowHigh; // for heights 60 and 80
    int16_t cellLow;
    int16_t cellHigh;
    uint8_t lastChar;
    uint32_t glyphTable;
    bool deselect;
};

// Appends the heights 20, 40, 60 and 80 in that order, so each symbology takes four consecutive
// font numbers; validation_fonts() relies on that spacing.
void add_barcode_fonts(std::vector<FontSource> &fonts, const Symbology &s) {
    for (int16_t h : {20, 40, 60, 80}) {
        const bool high = h >= 60;
        FontSource f;
        f.face = s.face;
        f.xRes = 160;
        f.yRes = 72;
        f.cellWidth = high ? s.cellHigh : s.cellLow;
        f.cellHeight = h;
        // Gives 3, 6, 9 and 12 for the four heights. The product is taken before the division,
        // since 3 / 20 alone would be 0 in integers.
        f.lineGap = int16_t(h * 3 / 20);
        f.lastChar = s.lastChar;
        f.glyphTable = s.glyphTable;
        f.yMove = h;
        f.translation = -1;
        // The height goes in twice, once doubled and once plain. Doubled, 80 becomes 160 and still
        // fits the byte; a height above 127 would be cut off. The symbology's own code bytes must
        // stay last, because the text to encode follows the select command.
        f.select.bytes = {0x1B,
                          0x74,
                          0x10,
                          0x1B,
                          0x50,
                          0x62,
                          uint8_t(2 * h),
                          0x00,
                          0x1D,
                          0x77,
                          high ? s.narrowHigh : s.narrowLow,
                          0x1D,
                          0x68,
                          uint8_t(h),
                          0x1D,
                          0x6B};
        f.select.bytes.insert(f.select.bytes.end(), s.code.begin(), s.code.end());
        // The symbologies with a one-byte code have a zero byte sent after the text; Code93 and
        // Code128, with two-byte codes, do not.
        if (s.deselect)
            f.deselect = cmd({0x00});
        fonts.push_back(f);
    }
}

// These fonts print no text of their own: their characters are mapped to printer commands by the
// glyph table named here. They stop at 0x7F, and unlike the character and barcode fonts they use
// translation 0 rather than -1.
FontSource control_font(const char *face, uint32_t glyphTable, Command select, Command deselect = none) {
    return FontSource{
        .face = face,
        .xRes = 160,
        .yRes = 72,
        .cellWidth = 12,
        .cellHeight = 9,
        .lineGap = 3,
        .lastChar = 0x7F,
        .glyphTable = glyphTable,
        .translation = 0,
        .select = std::move(select),
        .deselect = std::move(deselect),
    };
}

// Builds the fonts in numbering order: 1-32 character sets, 33-68 barcodes, 69-72 control fonts,
// 73-80 the JX-R218 text set, 81-82 its control fonts, 83-106 its extended sets. The model rows,
// validation_fonts() and the JAN8 correction below all use these numbers, so new fonts belong at
// the end.
std::vector<FontSource> fonts() {
    std::vector<FontSource> f;
    add_character_fonts(f, {"", 0x10, 0, 9, false});
    add_character_fonts(f, {"[Ext.]", 0x00, 1, 9, true});
    add_character_fonts(f, {"[254]", 0xFE, 1, 9, true});
    add_character_fonts(f, {"[255]", 0xFF, 1, 9, true});
    // Font numbers start at 33 for Code39 and rise by four per row, so Code93 starts at 37 and
    // JAN8 at 57, which makes its 60-dot font number 59. Code93 and Code128 end at 0xBF because
    // glyph table 2 remaps the range up to that character.
    const Symbology symbologies[] = {
        {"Code39", {0x04}, 1, 2, 20, 40, 0xFF, 0, true},
        {"Code93", {0x48, 0x00}, 1, 1, 18, 27, 0xBF, 2, false},
        {"Code128", {0x49, 0x00}, 1, 2, 22, 33, 0xBF, 2, false},
        {"UPC-A", {0x00}, 1, 2, 16, 24, 0xFF, 0, true},
        {"UPC-E", {0x01}, 1, 2, 16, 24, 0xFF, 0, true},
        {"JAN13 (EAN)", {0x02}, 1, 2, 14, 21, 0xFF, 0, true},
        {"JAN8 (EAN)", {0x03}, 1, 2, 16, 24, 0xFF, 0, true},
        {"ITF", {0x05}, 1, 2, 20, 30, 0xFF, 0, true},
        {"Codabar", {0x06}, 1, 2, 16, 24, 0xFF, 0, true},
    };
    for (const auto &s : symbologies)
        add_barcode_fonts(f, s);
    // The printer advances JAN8 at 60 dots by 64: kept as the printer was characterised.
    f[59 - 1].yMove = 64;
    // One control font per set of station abilities: 69 for the JX-R570 receipt, 70 for its slip
    // and validation and the JX-K4100, 71 for the JX-K4100II. 72 is listed by all the models.
    f.push_back(control_font("control", 3, cmd({0x00})));
    f.push_back(control_font("control", 4, cmd({0x00})));
    f.push_back(control_font("control", 5, cmd({0x00})));
    f.push_back(control_font("controlA", 6, cmd({0x1B, 0x50, 0x70}), cmd({0x00})));
    // The JX-R218 sets repeat the earlier ones with a Font B cell 10 wide instead of 9, and the
    // plain set uses code table 2 with glyph table 7.
    add_character_fonts(f, {"", 0x02, 7, 10, true});
    f.push_back(control_font("control", 8, cmd({0x00})));
    f.push_back(control_font("control", 9, cmd({0x00})));
    add_character_fonts(f, {"[Ext.]", 0x00, 1, 10, true});
    add_character_fonts(f, {"[254]", 0xFE, 1, 10, true});
    add_character_fonts(f, {"[255]", 0xFF, 1, 10, true});
    return f;
}

// The JX-R218 text table: code page 850 under code table 2. Characters the code page lacks
// print the inert byte, except the right quote, which borrows code table 0 for one character.
GlyphTableSource cp850_table() {
    GlyphTableSource t = windows1252_table(GlyphForm::Offset, 0x20, kUndefined1252, 224);
    for (auto &e : t.entries) {
        const bool mapped =
            (e.unicode >= 0x20 && e.unicode <= 0x7E) || (e.unicode >= 0xA1 && e.unicode <= 0xFF);
        e.send = {mapped ? unicode_to_cp850(e.unicode) : uint8_t(0xFE)};
    }
    // Has to come after the loop, which gives both characters 0xFE. The quote's sequence ends by
    // going back to code table 2, the one its fonts select; otherwise the text after it would
    // print from table 0.
    override_glyphs(t, {{0x00A0, {0x20}}, {0x2019, {0x1B, 0x74, 0x00, 0x27, 0x1B, 0x74, 0x02}}});
    return t;
}

// The control tables differ in which paper-cut, logo, barcode-text and feed characters they add.
GlyphOverrides control_glyphs(bool formFeed, bool fullCut, bool logos, bool partialCut, bool plainCut,
                              bool hri) {
    // Starts from the glyphs common to all control tables and adds only what the flags allow, so a
    // character for a missing ability gets no command here.
    GlyphOverrides o = common_control_glyphs();
    if (formFeed)
        o.push_back({u'4', {0x0C}});
    if (fullCut)
        o.push_back({u'F', {0x0A, 0x1D, 0x56, 0x41, 0x00}});
    // The characters G to K stand for n = 1 to 5; n = 5 gives K.
    if (logos)
        for (uint8_t n = 1; n <= 5; ++n)
            o.push_back({char16_t(u'G' + n - 1), {0x1C, 0x70, n, 0x00}});
    if (partialCut)
        o.push_back({u'P', {0x0A, 0x1D, 0x56, 0x42, 0x00}});
    if (plainCut)
        o.push_back({u'g', {0x0A, 0x1D, 0x56, 0x01}});
    if (hri) {
        // p sends only the first of the two commands. q to t combine its values 1 and 2 with the
        // values 0 and 1 of the second.
        o.push_back({u'p', {0x1D, 0x48, 0x00}});
        o.push_back({u'q', {0x1D, 0x48, 0x01, 0x1D, 0x66, 0x00}});
        o.push_back({u'r', {0x1D, 0x48, 0x02, 0x1D, 0x66, 0x00}});
        o.push_back({u's', {0x1D, 0x48, 0x01, 0x1D, 0x66, 0x01}});
        o.push_back({u't', {0x1D, 0x48, 0x02, 0x1D, 0x66, 0x01}});
    }
    // Added without a flag, so w, x and y work in every control table.
    o.push_back({u'w', {0x1B, 0x61, 0x00}});
    o.push_back({u'x', {0x1B, 0x61, 0x01}});
    o.push_back({u'y', {0x1B, 0x61, 0x02}});
    return o;
}

std::vector<GlyphTableSource> glyph_tables() {
    const auto text = windows1252_table(GlyphForm::Direct, 0x20, kUndefined1252, 224);
    // Characters 0xA0 to 0xBF become the bytes 0x00 to 0x1F, so text can carry control codes into
    // Code93 and Code128: 0xA5 sends 0x05. The other characters send the same as in the text
    // table.
    auto barcode = text;
    for (auto &e : barcode.entries)
        if (e.unicode >= 0xA0 && e.unicode <= 0xBF)
            e.send = {uint8_t(e.unicode - 0xA0)};
    //                        form feed, full cut, logos, partial cut, plain cut, barcode text position
    return {
        text,
        barcode,
        control_table(kUndefined1252, control_glyphs(false, false, true, true, true, true)),
        control_table(kUndefined1252, control_glyphs(false, false, true, false, false, true)),
        control_table(kUndefined1252, control_glyphs(true, false, true, false, false, true)),
        text,
        cp850_table(),
        control_table(kUndefined1252, control_glyphs(false, true, true, true, false, false)),
        control_table(kUndefined1252, control_glyphs(true, false, false, false, false, false)),
    };
}

// Puts the module together. The records refer to each other by number alone, so the fonts, tables,
// papers, sources and rows have to be changed in step.
ModuleSource build() {
    ModuleSource m;
    m.name = "JXA570S";
    m.gpcVersion = 0x0205;
    m.master = {160, 144};
    m.loHeap = 0x650;

    // The two stations share the character sets but not the control font: the receipt takes 81
    // through its range and skips 82, the validation takes 82 and skips 81.
    std::vector<uint16_t> r218Receipt = ids(83, 106);
    std::vector<uint16_t> r218Validation = ids(82, 106);
    // A font list is a range followed by single numbers, so {1, 69, {72}} is fonts 1 to 69 and 72.
    // The page control and cursor move of a row are chosen together: where the page ends with the
    // eject command the form feed is a lone zero byte, and where the page end is empty the form
    // feed sends 0x0C.
    const ModelRow rows[] = {
        {1, 400, {400, 18572}, {400, 144}, 73, 7, {72, 81, r218Receipt}, {3, 4}, {3, 4}, {1, 3, 4}, 5, 1},
        {2, 400, {400, 208}, {400, 208}, 73, 7, {72, 80, r218Validation}, {3, 4}, {7}, {9}, 6, 2},
        {3, 450, {450, 18573}, {400, 864}, 1, 1, {1, 69, {72}}, {1, 2}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}, 1, 1},
        {4, 540, {540, 1553}, {540, 720}, 1, 1, {1, 68, {70, 72}}, {1, 2}, {5}, {6}, 2, 2},
        {5, 540, {540, 160}, {540, 160}, 1, 1, {1, 35, validation_fonts()}, {1, 2}, {6}, {9}, 4, 2},
        {6, 540, {540, 1553}, {540, 720}, 1, 1, {1, 68, {70, 72}}, {1, 2}, {5}, {6}, 2, 2},
        {7, 540, {540, 1553}, {540, 720}, 1, 1, {1, 68, {71, 72}}, {1, 2}, {5}, {7, 8}, 3, 3},
    };
    for (const auto &r : rows)
        m.models.push_back(model(r));

    // Resolutions 1 and 2 serve the JX-R570 and JX-K4100 rows, 3 and 4 the JX-R218 rows.
    m.resolutions = {raster_resolution(1, 140, 0x00), raster_resolution(2, 100, 0x01),
                     column_resolution(1, 0x01), column_resolution(2, 0x00)};

    m.paperSizes = {paper(258, 450, 1683),  paper(259, 450, 18573), paper(260, 400, 1683),
                    paper(261, 400, 18573), paper(262, 540, 1553),  paper(263, 540, 160),
                    paper(264, 400, 208)};

    // Sources 6 and 7 share the name "Slip" but not the command: 6 selects nothing, while 7 is for
    // the JX-K4100II. The rows must therefore go by position, not by name.
    m.paperSources = {
        source(265, cmd({0x1B, 0x50, 0x67, 0x11})),
        source(266, cmd({0x1B, 0x50, 0x67, 0x12})),
        source(267, cmd({0x1B, 0x50, 0x67, 0x16})),
        source(268, cmd({0x1B, 0x50, 0x67, 0x01})),
        source(269, cmd({0x1B, 0x50, 0x67, 0x02})),
        source(270, none),
        source(270, cmd({0x1B, 0x50, 0x67, 0x07})),
        source(271, cmd({0x1B, 0x50, 0x67, 0x17})),
        source(272, none),
    };

    const Command eject = cmd({0x1B, 0x50, 0x65});
    // Repeats a part of slipDoc at the start of every page; validationPage does the same for the
    // validation documents. The receipts send nothing at the start of a page.
    const Command slipPage = cmd({0x1B, 0x63, 0x30, 0x04, 0x1B, 0x63, 0x31, 0x04});
    const Command validationPage = cmd({0x1B, 0x63, 0x30, 0x08, 0x1B, 0x63, 0x31, 0x08});
    const Command slipDoc = cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x10, 0x1B, 0x63, 0x30, 0x04,
                                 0x1B, 0x63, 0x31, 0x04, 0x1B, 0x63, 0x34, 0x20, 0x1D, 0x50, 0xA0, 0x90});
    m.pageControls = {
        page_control(
            cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x10, 0x1B, 0x63, 0x30, 0x01, 0x1B, 0x63,
                 0x31, 0x01, 0x1B, 0x63, 0x33, 0x04, 0x1B, 0x63, 0x34, 0x00, 0x1D, 0x50, 0xA0, 0x90}),
            none, eject),
        page_control(slipDoc, slipPage, none),
        page_control(slipDoc, slipPage, eject),
        page_control(cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x10, 0x1B, 0x63, 0x30, 0x08,
                          0x1B, 0x63, 0x31, 0x08, 0x1B, 0x63, 0x34, 0x80, 0x1D, 0x50, 0xA0, 0x90}),
                     validationPage, none),
        page_control(
            cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x02, 0x1B, 0x63, 0x30, 0x01, 0x1B,
                 0x63, 0x31, 0x01, 0x1B, 0x63, 0x33, 0x04, 0x1B, 0x63, 0x34, 0x00, 0x1B, 0x55, 0x01}),
            none, eject),
        page_control(cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x02, 0x1B, 0x63, 0x30,
                          0x08, 0x1B, 0x63, 0x31, 0x08, 0x1B, 0x63, 0x34, 0x00, 0x1B, 0x55, 0x01}),
                     validationPage, none),
    };

    m.cursorMoves = {cursor_move(cmd({0x00})), cursor_move(cmd({0x00, 0x0C})), cursor_move(cmd({0x00}))};
    m.fontSims = {FontSimSource{
        .boldOn = cmd({0x1B, 0x45, 0x01}),
        .boldOff = cmd({0x1B, 0x45, 0x00}),
        .underlineOn = cmd({0x1B, 0x2D, 0x01}),
        .underlineOff = cmd({0x1B, 0x2D, 0x00}),
    }};

    m.fonts = fonts();
    m.glyphTables = glyph_tables();

    // Ids 1 to 7 are the model names, and 257 to 272 name the resolutions, papers and sources. All
    // four resolutions share 257.
    m.strings = {
        {1, "VORTA JX-R218 Receipt"},
        {2, "VORTA JX-R218 Validation"},
        {3, "VORTA JX-R570 Receipt"},
        {4, "VORTA JX-R570 Slip"},
        {5, "VORTA JX-R570 Validation"},
        {6, "VORTA JX-K4100 Slip"},
        {7, "VORTA JX-K4100II Slip"},
        {257, "%d x %d"},
        {258, "82.5 x 297 mm"},
        {259, "82.5 x 3276 mm"},
        {260, "76 x 297 mm"},
        {261, "76 x 3276 mm"},
        {262, "85.7 x 274 mm"},
        {263, "85.7 x 28.2 mm"},
        {264, "63.5 x 36.7 mm"},
        {265, "Report[No cut]"},
        {266, "Report[Partial cut]"},
        {267, "Report[No feed]"},
        {268, "Form[No cut]"},
        {269, "Form[Partial cut]"},
        {270, "Slip"},
        {271, "Slip[No feed]"},
        {272, "Validation"},
    };
    m.version = {
        {2, 5, 1, 0},
        "2.05.01",
        "VORTA JX-R218, JX-R570, JX-K4100 and JX-K4100II receipt, slip and validation printer description"};
    return m;
}

} // namespace

const ModuleSource &jxa570s() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const ModuleSource module = build();
    return module;
}

} // namespace minidriver
