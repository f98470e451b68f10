// JXA570S read back the driver's way and compared with the receipt, slip and validation tables.
#include "module_fixture.h"

#include <cstdio>

namespace minidriver::test {
namespace {

// Checks the parsed tables of one printer module value by value against literal rows and a
// generated font list. The tests read the same const module through mod(), while two of them also
// load a GPC resource as raw bytes. The tables refer to each other by number: a model lists fonts,
// resolutions, papers and sources by one-based id, and a font names a one-based glyph table, so
// moving one entry breaks expectations in several tests. expected_fonts builds the font list from
// patterns, and the edge-case tests repeat selected results as plain literals. The last tests
// follow text through model, font and glyph table to the bytes sent.
const char *const kModule = "JXA570S";

const Module &mod() {
    return module_named(kModule);
}

// Appends the parts in the order given, without sorting or removing duplicates. The result is
// compared with a model's font list as a vector, so both order and repetition count.
std::vector<uint16_t> join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The size is checked from two sides: the header's own fileSize field and the length of the loaded
// resource must both be 2602. In the map of used entries, the second number of each pair equals
// the number of rows the later tests expect, for example 7 models, 4 resolutions and 9 paper
// sources, so adding a row means changing both places.
TEST(Jxa570s, GpcHeaderGivesVersionUnitsHeapAndSize) {
    std::vector<uint8_t> raw;
    ASSERT_TRUE(load_resource(kModule, kTypeGpc, 1, raw));
    const auto &h = mod().gpc.header;
    EXPECT_EQ(h.magic, 0x7F00);
    EXPECT_EQ(h.version, 0x0205);
    EXPECT_EQ(h.master.x, 160);
    EXPECT_EQ(h.master.y, 144);
    EXPECT_EQ(h.loHeap, 0x650u);
    EXPECT_EQ(h.fileSize, 2602u);
    EXPECT_EQ(raw.size(), 2602u);
    EXPECT_EQ(h.maxHE, 15);
    const std::map<int, std::pair<int, int>> used = {
        {HE_MODELDATA, {76, 7}},   {HE_RESOLUTION, {40, 4}},  {HE_PAPERSIZE, {32, 7}},
        {HE_PAPERSOURCE, {16, 9}}, {HE_PAGECONTROL, {36, 6}}, {HE_CURSORMOVE, {44, 3}},
        {HE_FONTSIM, {44, 1}},
    };
    expect_header_entries(h, used);
}

// Compares each model with the row at the same position, so the order of the rows is part of the
// expectation. Ids in the font, resolution, paper and source lists are one-based and are compared
// unchanged.
TEST(Jxa570s, Models) {
    struct Row {
        int16_t maxWidth;
        Point ptMax, ptMin;
        int16_t defaultFont, defaultCtt;
        std::vector<uint16_t> fonts, resolutions, paperSizes, sources;
        int16_t pageControl, cursorMove; // 1-based as in the table
    };
    // Font ids from 33 to 68 come in groups of four, one per barcode height, and the fourth of
    // each group is the 80-dot one. The loop adds only the first three of each later group: 37 to
    // 39, then 41 to 43, and so on up to 65 to 67. That leaves out 40, 44 and the other multiples
    // of four up to 68.
    std::vector<uint16_t> validationFonts = range(1, 35);
    for (uint16_t base = 37; base <= 65; base += 4)
        for (uint16_t h = 0; h < 3; ++h)
            validationFonts.push_back(uint16_t(base + h));
    validationFonts.push_back(70);
    validationFonts.push_back(72);
    // The fourth and sixth rows are identical, so those two models differ only in the sIDS value,
    // which is checked against the position in the loop.
    const Row rows[] = {
        {400,
         {400, 18572},
         {400, 144},
         73,
         7,
         join({range(72, 81), range(83, 106)}),
         {3, 4},
         {3, 4},
         {1, 3, 4},
         5,
         1},
        {400, {400, 208}, {400, 208}, 73, 7, join({range(72, 80), range(82, 106)}), {3, 4}, {7}, {9}, 6, 2},
        {450,
         {450, 18573},
         {400, 864},
         1,
         1,
         join({range(1, 69), {72}}),
         {1, 2},
         {1, 2, 3, 4},
         {1, 2, 3, 4, 5},
         1,
         1},
        {540, {540, 1553}, {540, 720}, 1, 1, join({range(1, 68), {70, 72}}), {1, 2}, {5}, {6}, 2, 2},
        {540, {540, 160}, {540, 160}, 1, 1, validationFonts, {1, 2}, {6}, {9}, 4, 2},
        {540, {540, 1553}, {540, 720}, 1, 1, join({range(1, 68), {70, 72}}), {1, 2}, {5}, {6}, 2, 2},
        {540, {540, 1553}, {540, 720}, 1, 1, join({range(1, 68), {71, 72}}), {1, 2}, {5}, {7, 8}, 3, 3},
    };
    const auto &models = mod().gpc.models;
    // This has to be an ASSERT, because the loop below indexes rows by the model count and would
    // run past the array if the module held more models.
    ASSERT_EQ(models.size(), std::size(rows));
    for (size_t i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &m = models[i];
        const auto &r = rows[i];
        EXPECT_EQ(m.sIDS, int16_t(i + 1));
        EXPECT_EQ(m.fGeneral, 0x0001);
        EXPECT_EQ(m.fText, 0x2A00);
        EXPECT_EQ(m.fLText, 0x2000);
        // One loop covers five capability words that must all be zero. A failure names only f, so
        // the trace with the model number is what helps to find it.
        for (uint16_t f : {m.fCurves, m.fLines, m.fPolygonals, m.fClip, m.fRaster})
            EXPECT_EQ(f, 0);
        EXPECT_EQ(m.sLeftMargin, 0);
        EXPECT_EQ(m.sMaxPhysWidth, r.maxWidth);
        EXPECT_EQ(m.ptMax.x, r.ptMax.x);
        EXPECT_EQ(m.ptMax.y, r.ptMax.y);
        EXPECT_EQ(m.ptMin.x, r.ptMin.x);
        EXPECT_EQ(m.ptMin.y, r.ptMin.y);
        EXPECT_EQ(m.sDefaultFontID, r.defaultFont);
        EXPECT_EQ(m.sDefaultCTT, r.defaultCtt);
        EXPECT_EQ(m.sLookAhead, 0);
        EXPECT_EQ(m.sMaxFontsPage, -1);
        EXPECT_EQ(m.sCartSlots, 0);
        EXPECT_EQ(model_fonts(m), r.fonts);
        EXPECT_EQ(m.rgoi[MD_OI_LAND_FONTS], 0);
        EXPECT_EQ(m.lists[MD_OI_RESOLUTION], r.resolutions);
        EXPECT_EQ(m.lists[MD_OI_PAPERSIZE], r.paperSizes);
        EXPECT_EQ(m.lists[MD_OI_PAPERSOURCE], r.sources);
        // The model stores page control and cursor movement as zero-based indexes, unlike the
        // one-based lists above, so the row value is lowered by one. The first row's page control
        // 5 is therefore expected as 4.
        EXPECT_EQ(m.rgi[MD_I_PAGECONTROL], r.pageControl - 1);
        EXPECT_EQ(m.rgi[MD_I_CURSORMOVE], r.cursorMove - 1);
        // Zero is a real index here, pointing at the only font simulation entry, whereas the -1
        // expected for the next two cannot index a table.
        EXPECT_EQ(m.rgi[MD_I_FONTSIM], 0);
        EXPECT_EQ(m.rgi[MD_I_RECTFILL], -1);
        EXPECT_EQ(m.rgi[MD_I_DOWNLOADINFO], -1);
    }
    // The receipt model's longest page stays one unit short of its longest paper, as characterised.
    EXPECT_EQ(models[0].ptMax.y + 1, mod().gpc.paperSizes[3].ptSize.y);
}

// The resolutions form two pairs with the same horizontal steps: the first pair works with 1 pin,
// the second with 8 pins and an end-of-block command. A nullptr in a row means that no bytes are
// expected for that command.
TEST(Jxa570s, Resolutions) {
    struct Row {
        int dpiX;
        uint16_t fDump, fCursor;
        int16_t scaleX, pins, spot;
        const char *select, *sendBlock, *endBlock;
    };
    const Row rows[] = {
        {160, 0x0140, 0x000F, 1, 1, 140, "1B 50 72 02", "1B 55 01 1B 4A 00 1D 76 30 00 25 6C 01 00", nullptr},
        {80, 0x0140, 0x000F, 2, 1, 100, "1B 50 72 02", "1B 55 01 1B 4A 00 1D 76 30 01 25 6C 01 00", nullptr},
        {160, 0, 0x0004, 1, 8, 120, nullptr, "1B 55 01 1B 2A 01 25 6C", "1B 4A 10"},
        {80, 0, 0x0004, 2, 8, 120, nullptr, "1B 55 01 1B 2A 00 25 6C", "1B 4A 10"},
    };
    const auto &res = mod().gpc.resolutions;
    const auto &h = mod().gpc.header;
    ASSERT_EQ(res.size(), std::size(rows));
    for (size_t i = 0; i < res.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &r = res[i];
        EXPECT_EQ(r.sIDS, 257);
        EXPECT_EQ(r.fDump, rows[i].fDump);
        EXPECT_EQ(r.fBlockOut, 0x0002);
        EXPECT_EQ(r.fCursor, rows[i].fCursor);
        EXPECT_EQ(r.iDitherBrush, 2);
        EXPECT_EQ(r.ptTextScale.x, rows[i].scaleX);
        EXPECT_EQ(r.ptTextScale.y, 2);
        EXPECT_EQ(r.ptScaleFac.x, 0);
        EXPECT_EQ(r.ptScaleFac.y, 0);
        // The resolution in dots per inch is not stored but derived from the master units, divided
        // by the text scale and shifted right by the scale factor. For the second row this is 160
        // / 2 = 80, shifted by 0. Vertically it is 144 / 2 = 72 for all four rows.
        EXPECT_EQ((h.master.x / r.ptTextScale.x) >> r.ptScaleFac.x, rows[i].dpiX);
        EXPECT_EQ((h.master.y / r.ptTextScale.y) >> r.ptScaleFac.y, 72);
        EXPECT_EQ(r.sNPins, rows[i].pins);
        EXPECT_EQ(r.sPinsPerPass, rows[i].pins);
        EXPECT_EQ(r.sTextYOffset, 0);
        EXPECT_EQ(r.sMinBlankSkip, 0);
        EXPECT_EQ(r.sSpotDiameter, rows[i].spot);
        EXPECT_TRUE(command_is(r.commands[RES_SELECT], rows[i].select));
        EXPECT_TRUE(command_is(r.commands[RES_BEGIN_GRAPHICS], nullptr));
        EXPECT_TRUE(command_is(r.commands[RES_END_GRAPHICS], nullptr));
        EXPECT_TRUE(command_is(r.commands[RES_SEND_BLOCK], rows[i].sendBlock));
        EXPECT_TRUE(command_is(r.commands[RES_END_BLOCK], rows[i].endBlock));
    }
    // The driver names a resolution by its format string and the two resolutions.
    const std::u16string format = load_string(kModule, UINT(res[1].sIDS));
    // snprintf cuts the text to this size and still terminates it, so an overlong format would
    // fail the comparison rather than overrun the buffer.
    char name[32];
    // The format text is narrowed one character at a time, which works only while it is plain
    // ASCII. It must take exactly two int arguments, here 80 and 72. The temporary string lives
    // until the end of the full expression, so its c_str pointer stays valid during the call.
    std::snprintf(name, sizeof name, std::string(format.begin(), format.end()).c_str(),
                  (h.master.x / res[1].ptTextScale.x) >> res[1].ptScaleFac.x,
                  (h.master.y / res[1].ptTextScale.y) >> res[1].ptScaleFac.y);
    EXPECT_STREQ(name, "80 x 72");
}

// Paper and source ids are checked by position, since the models refer to entries by position and
// not by these id fields.
TEST(Jxa570s, PaperSizesAndSources) {
    const std::tuple<int16_t, int16_t, int16_t> sizes[] = {
        {258, 450, 1683}, {259, 450, 18573}, {260, 400, 1683}, {261, 400, 18573},
        {262, 540, 1553}, {263, 540, 160},   {264, 400, 208}};
    const auto &ps = mod().gpc.paperSizes;
    ASSERT_EQ(ps.size(), std::size(sizes));
    for (size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(ps[i].sPaperSizeID, std::get<0>(sizes[i]));
        EXPECT_EQ(ps[i].ptSize.x, std::get<1>(sizes[i]));
        EXPECT_EQ(ps[i].ptSize.y, std::get<2>(sizes[i]));
        EXPECT_EQ(ps[i].fGeneral, 0x0008);
        EXPECT_EQ(ps[i].fPaperType, 0x0001);
        // Margins and both cursor origins are expected to be zero, so the eight values share one
        // check.
        for (int16_t v :
             {ps[i].rcMargins.left, ps[i].rcMargins.top, ps[i].rcMargins.right, ps[i].rcMargins.bottom,
              ps[i].ptCursorOrig.x, ps[i].ptCursorOrig.y, ps[i].ptLCursorOrig.x, ps[i].ptLCursorOrig.y})
            EXPECT_EQ(v, 0);
        EXPECT_TRUE(command_is(ps[i].select, "1B 32"));
    }

    // Id 270 occurs twice, once without a select command and once with one, so the id alone does
    // not identify a source. The models tell them apart by position: the fourth model lists source
    // 6, the last one lists 7 and 8.
    const std::pair<int16_t, const char *> sources[] = {
        {265, "1B 50 67 11"}, {266, "1B 50 67 12"}, {267, "1B 50 67 16"},
        {268, "1B 50 67 01"}, {269, "1B 50 67 02"}, {270, nullptr},
        {270, "1B 50 67 07"}, {271, "1B 50 67 17"}, {272, nullptr},
    };
    const auto &ss = mod().gpc.paperSources;
    ASSERT_EQ(ss.size(), std::size(sources));
    for (size_t i = 0; i < ss.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(ss[i].sPaperSourceID, sources[i].first);
        EXPECT_EQ(ss[i].fGeneral, 0);
        EXPECT_EQ(ss[i].fPaperType, 0x0001);
        EXPECT_EQ(ss[i].sTopMargin, 0);
        EXPECT_EQ(ss[i].sBottomMargin, 0);
        EXPECT_EQ(ss[i].sBinAdjust, 0);
        EXPECT_TRUE(command_is(ss[i].select, sources[i].second));
    }
}

// In the begin-document bytes, the value after 1B 74 is 10 in the first four rows and 02 in the
// last two. These are the same values that fonts 1 and 73 send when selected, and the models using
// the last two page controls default to font 73. Change the two together.
TEST(Jxa570s, PageControls) {
    const char *slipDoc = "1B 3D 01 1B 52 00 1B 74 10 1B 63 30 04 1B 63 31 04 1B 63 34 20 1D 50 A0 90";
    const char *slipPage = "1B 63 30 04 1B 63 31 04";
    const char *validationPage = "1B 63 30 08 1B 63 31 08";
    struct Row {
        const char *beginDoc, *beginPage, *endPage;
    };
    // Rows two and three share their begin-document and begin-page commands and differ only in
    // whether a page ends with a command.
    const Row rows[] = {
        {"1B 3D 01 1B 52 00 1B 74 10 1B 63 30 01 1B 63 31 01 1B 63 33 04 1B 63 34 00 1D 50 A0 90", nullptr,
         "1B 50 65"},
        {slipDoc, slipPage, nullptr},
        {slipDoc, slipPage, "1B 50 65"},
        {"1B 3D 01 1B 52 00 1B 74 10 1B 63 30 08 1B 63 31 08 1B 63 34 80 1D 50 A0 90", validationPage,
         nullptr},
        {"1B 3D 01 1B 52 00 1B 74 02 1B 63 30 01 1B 63 31 01 1B 63 33 04 1B 63 34 00 1B 55 01", nullptr,
         "1B 50 65"},
        {"1B 3D 01 1B 52 00 1B 74 02 1B 63 30 08 1B 63 31 08 1B 63 34 00 1B 55 01", validationPage, nullptr},
    };
    const auto &pcs = mod().gpc.pageControls;
    ASSERT_EQ(pcs.size(), std::size(rows));
    for (size_t i = 0; i < pcs.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &pc = pcs[i];
        EXPECT_EQ(pc.sMaxCopyCount, 0);
        EXPECT_EQ(pc.fGeneral, 0);
        // The order is ascending except that 8 comes before 7.
        EXPECT_EQ(pc.order, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12}));
        expect_commands(pc.commands, {{PC_BEGIN_DOC, rows[i].beginDoc},
                                      {PC_BEGIN_PAGE, rows[i].beginPage},
                                      {PC_END_PAGE, rows[i].endPage},
                                      {PC_END_DOC, "00 00 00 1D 72 01"},
                                      {PC_ABORT, "00 00 1B 40"}});
    }
}

TEST(Jxa570s, CursorMovesAndFontSimulation) {
    // The form feed is the only command expected to differ between the three cursor movement
    // entries, and only the second carries a byte after the leading 00.
    const char *formFeed[] = {"00", "00 0C", "00"};
    const auto &cms = mod().gpc.cursorMoves;
    ASSERT_EQ(cms.size(), 3u);
    for (size_t i = 0; i < cms.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &cm = cms[i];
        EXPECT_EQ(cm.fGeneral, 0);
        EXPECT_EQ(cm.fXMove, 0x0080);
        EXPECT_EQ(cm.fYMove, 0x0040);
        // CM_Y_REL is named separately because it takes a parameter: its bytes, its parameter
        // description and its rendered form are checked one by one below.
        expect_commands(cm.commands,
                        {{CM_X_ABS, "00 1B 24 25 6C"}, {CM_CR, "00 0D"}, {CM_LF, "0A"}, {CM_FF, formFeed[i]}},
                        {CM_Y_REL});
        const auto &y = cm.commands[CM_Y_REL];
        // The command is optional, so the test must stop here when it is missing, before the
        // pointer-style accesses that follow.
        ASSERT_TRUE(y);
        EXPECT_EQ(y->bytes, hex("00 1B 4A 25 63"));
        ASSERT_EQ(y->params.size(), 1u);
        EXPECT_EQ(y->params[0], (ParamDesc{0, 1, 1, 0, 0, 255, 0}));
        // 300 lies above the limit of 255 in the parameter description. Limiting gives FF, while
        // merely keeping the low byte would give 2C, so this value tells the two behaviours apart.
        const int feed[] = {300};
        EXPECT_EQ(render_command(*y, feed), hex("00 1B 4A FF")) << "a feed above 255 is sent as 255";
    }

    ASSERT_EQ(mod().gpc.fontSims.size(), 1u);
    const auto &fs = mod().gpc.fontSims[0];
    EXPECT_EQ(fs.fGeneral, 0);
    EXPECT_EQ(fs.sBoldExtra, 0);
    expect_commands(fs.commands, {{FS_BOLD_ON, "1B 45 01"},
                                  {FS_BOLD_OFF, "1B 45 00"},
                                  {FS_UNDERLINE_ON, "1B 2D 01"},
                                  {FS_UNDERLINE_OFF, "1B 2D 00"}});
}

// Holds what the Fonts test compares for one font. The initialisers below are positional, so the
// order of the members matters. An empty deselect means that the font must have no deselect
// command, which is different from one with particular bytes.
struct ExpectedFont {
    std::string face;
    int16_t width, height, lineGap, yMove;
    uint8_t last;
    uint32_t glyphTable;
    int16_t translation;
    std::vector<uint8_t> select;
    std::optional<std::vector<uint8_t>> deselect;
};

// The 106 fonts as the module's font tables describe them.
std::vector<ExpectedFont> expected_fonts() {
    // Keyed by one-based font id, so the three blocks below can fill their ranges in any order.
    // The sets supply 1 to 32, 73 to 80 and 83 to 106, the barcodes 33 to 68, and the control
    // fonts 69 to 72, 81 and 82.
    std::map<int, ExpectedFont> fonts;
    // Describes eight consecutive fonts starting at id first. They share a name suffix, the byte
    // sent after 1B 74, a glyph table and the base width of the B faces.
    struct Set {
        int first;
        std::string suffix;
        uint8_t t;
        uint32_t table;
        int bWidth;
        bool deselectWide;
    };
    const Set sets[] = {{1, "", 0x10, 0, 9, false},       {9, "[Ext.]", 0x00, 1, 9, true},
                        {17, "[254]", 0xFE, 1, 9, true},  {25, "[255]", 0xFF, 1, 9, true},
                        {73, "", 0x02, 7, 10, true},      {83, "[Ext.]", 0x00, 1, 10, true},
                        {91, "[254]", 0xFE, 1, 10, true}, {99, "[255]", 0xFF, 1, 10, true}};
    const char *order[] = {"A11", "A12", "A21", "A22", "B11", "B12", "B21", "B22"};
    for (const auto &s : sets) {
        // The name itself drives the numbers: letter, width factor, height factor. B21 in the
        // first set has i = 6 and so id 7, mode byte 0x01 + 0x20 = 0x21, width 9 * 2 = 18 and
        // height 9. A12 gets mode 0x10, height 18, line gap 6 and a yMove of 9.
        for (int i = 0; i < 8; ++i) {
            const std::string size = order[i];
            const bool b = size[0] == 'B';
            const int w = size[1] - '0';
            const int h = size[2] - '0';
            const uint8_t m = uint8_t((b ? 0x01 : 0) + (w == 2 ? 0x20 : 0) + (h == 2 ? 0x10 : 0));
            // The arithmetic is done in int, and brace initialisation rejects narrowing, so the
            // casts to int16_t are required.
            ExpectedFont f{"Font" + size + s.suffix,
                           int16_t((b ? s.bWidth : 12) * w),
                           int16_t(9 * h),
                           int16_t(3 * h),
                           int16_t(h == 2 ? 9 : 0),
                           0xFF,
                           s.table,
                           -1,
                           {0x1B, 0x74, s.t, 0x1B, 0x21, m, 0x1B, 0x55, 0x00},
                           std::nullopt};
            // Only double-width fonts in the suffixed sets get a deselect. FontA21 with id 3 has
            // none, while FontA21[Ext.] with id 11 has one.
            if (w == 2 && s.deselectWide)
                f.deselect = hex("1B 21 00");
            fonts[s.first + i] = f;
        }
    }
    // The low width and cell values apply to heights 20 and 40, the high ones to 60 and 80. The
    // code bytes end the select command. Symbologies with a two-byte code have no deselect, and
    // those with a one-byte code are expected to deselect with 00.
    struct Symbology {
        const char *face;
        const char *code;
        uint8_t wLow, wHigh;
        int16_t cellLow, cellHigh;
        uint8_t last;
        uint32_t table;
        bool deselect;
    };
    const Symbology symbologies[] = {
        {"Code39", "04", 1, 2, 20, 40, 0xFF, 0, true},
        {"Code93", "48 00", 1, 1, 18, 27, 0xBF, 2, false},
        {"Code128", "49 00", 1, 2, 22, 33, 0xBF, 2, false},
        {"UPC-A", "00", 1, 2, 16, 24, 0xFF, 0, true},
        {"UPC-E", "01", 1, 2, 16, 24, 0xFF, 0, true},
        {"JAN13 (EAN)", "02", 1, 2, 14, 21, 0xFF, 0, true},
        {"JAN8 (EAN)", "03", 1, 2, 16, 24, 0xFF, 0, true},
        {"ITF", "05", 1, 2, 20, 30, 0xFF, 0, true},
        {"Codabar", "06", 1, 2, 16, 24, 0xFF, 0, true},
    };
    // Nine symbologies with four heights each take ids 33 to 68 in table order, so inserting or
    // reordering one shifts the ids that the model lists and edge cases use. JAN8 is the seventh
    // and gets 57 to 60.
    int id = 33;
    for (const auto &s : symbologies) {
        for (int h : {20, 40, 60, 80}) {
            const bool high = h >= 60;
            // The doubled height must fit in one byte, as the byte after it is fixed at 00. The
            // tallest barcode gives 2 * 80 = 160, but a height of 128 or more would wrap.
            std::vector<uint8_t> select = {0x1B,
                                           0x74,
                                           0x10,
                                           0x1B,
                                           0x50,
                                           0x62,
                                           uint8_t(2 * h),
                                           0x00,
                                           0x1D,
                                           0x77,
                                           high ? s.wHigh : s.wLow,
                                           0x1D,
                                           0x68,
                                           uint8_t(h),
                                           0x1D,
                                           0x6B};
            for (uint8_t c : hex(s.code))
                select.push_back(c);
            // The line gap is exact for these heights: 3, 6, 9 and 12 for 20, 40, 60 and 80. The
            // height also serves as yMove.
            fonts[id] = ExpectedFont{s.face,     high ? s.cellHigh : s.cellLow,
                                     int16_t(h), int16_t(h * 3 / 20),
                                     int16_t(h), s.last,
                                     s.table,    -1,
                                     select,     s.deselect ? std::optional(hex("00")) : std::nullopt};
            ++id;
        }
    }
    // The one exception to yMove being equal to the height, which would give 60 here. It has to
    // follow the loop, which would otherwise overwrite it.
    fonts[59].yMove = 64;
    const std::tuple<int, const char *, uint32_t> controls[] = {{69, "control", 3}, {70, "control", 4},
                                                                {71, "control", 5}, {72, "controlA", 6},
                                                                {81, "control", 8}, {82, "control", 9}};
    for (const auto &[cid, face, table] : controls) {
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses. Only font 72 matches, and its table 6 holds ordinary text, while the
        // other five fonts here use the tables of control marks.
        const bool a = std::string(face) == "controlA";
        fonts[cid] = ExpectedFont{face,
                                  12,
                                  9,
                                  3,
                                  0,
                                  0x7F,
                                  table,
                                  0,
                                  a ? hex("1B 50 70") : hex("00"),
                                  a ? std::optional(hex("00")) : std::nullopt};
    }
    std::vector<ExpectedFont> out;
    for (int i = 1; i <= 106; ++i) {
        // The check must come before the subscript, which inserts an empty entry for a missing id.
        // That blank entry keeps later fonts at their right positions, so one gap does not shift
        // them all. An ASSERT is not possible in a function that returns a value.
        EXPECT_TRUE(fonts.count(i)) << i;
        out.push_back(fonts[i]);
    }
    return out;
}

// Position i holds font id i + 1 on both sides. The trace prints the id, which is the number the
// model lists use.
TEST(Jxa570s, Fonts) {
    const auto want = expected_fonts();
    const auto &fonts = mod().fonts;
    ASSERT_EQ(fonts.size(), want.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE("font " + std::to_string(i + 1));
        const auto &f = fonts[i];
        const auto &w = want[i];
        EXPECT_EQ(f.ifi.faceName, std::u16string(w.face.begin(), w.face.end()));
        EXPECT_EQ(f.ifi.familyName, f.ifi.faceName);
        EXPECT_EQ(f.xRes, 160);
        EXPECT_EQ(f.yRes, 72);
        EXPECT_EQ(f.ifi.fwdAveCharWidth, w.width);
        EXPECT_EQ(f.ifi.fwdMaxCharInc, w.width);
        EXPECT_EQ(f.ifi.fwdUnitsPerEm, w.height);
        // The ascender takes the full height and the descender is zero, so the whole character
        // cell lies above the baseline.
        EXPECT_EQ(f.ifi.fwdWinAscender, w.height);
        EXPECT_EQ(f.ifi.fwdWinDescender, 0);
        EXPECT_EQ(f.ifi.fwdMacLineGap, w.lineGap);
        // The first character is 0x20 even for the control fonts, although their glyph tables are
        // expected to start at 0x01.
        EXPECT_EQ(f.ifi.chFirstChar, 0x20);
        EXPECT_EQ(f.ifi.chLastChar, w.last);
        EXPECT_EQ(f.ifi.chDefaultChar, 0x2E);
        EXPECT_EQ(f.ifi.jWinPitchAndFamily, 0x31);
        EXPECT_EQ(f.yAdjust, 0);
        EXPECT_EQ(f.yMove, w.yMove);
        EXPECT_EQ(f.glyphTable, w.glyphTable);
        EXPECT_EQ(f.translation, w.translation);
        EXPECT_EQ(f.select.bytes, w.select);
        EXPECT_EQ(f.deselect.has_value(), w.deselect.has_value());
        // The preceding line already reports a deselect present on one side only. This guard then
        // keeps the comparison from reading an empty optional.
        if (f.deselect && w.deselect) {
            EXPECT_EQ(f.deselect->bytes, *w.deselect);
        }
    }
}

// These literals do not come from expected_fonts, so a wrong formula there cannot hide behind
// them. Subtracting 1 turns a font id into an index.
TEST(Jxa570s, FontEdgeCases) {
    const auto &fonts = mod().fonts;
    EXPECT_EQ(fonts[19 - 1].select.bytes, hex("1B 74 FE 1B 21 20 1B 55 00")) << "FontA21[254]";
    EXPECT_EQ(fonts[7 - 1].select.bytes, hex("1B 74 10 1B 21 21 1B 55 00")) << "FontB21";
    EXPECT_FALSE(fonts[3 - 1].deselect) << "FontA21";
    ASSERT_TRUE(fonts[11 - 1].deselect) << "FontA21[Ext.]";
    EXPECT_EQ(fonts[11 - 1].deselect->bytes, hex("1B 21 00"));
    EXPECT_EQ(fonts[59 - 1].yMove, 64) << "JAN8 at 60 dots";
    EXPECT_EQ(fonts[58 - 1].yMove, 40);
}

// The five listed codes are those that Windows code page 1252 leaves unassigned.
GlyphMap windows1252_text() {
    return windows1252_map(0x20, {0x81, 0x8D, 0x8F, 0x90, 0x9D});
}

TEST(Jxa570s, TextAndBarcodeTables) {
    ASSERT_EQ(mod().glyphTables.size(), 9u);
    // Tables 1 and 6 must have the same content, so font 72 sends the same bytes for text as font
    // 1.
    for (size_t id : {1, 6}) {
        SCOPED_TRACE(id);
        const auto &t = mod().glyphTables[id - 1];
        EXPECT_EQ(t.type, kGlyphsDirect);
        EXPECT_EQ(t.glyphs, 224u);
        EXPECT_EQ(t.runs.size(), 22u);
        expect_glyphs(t, windows1252_text());
    }
    // Table 2 differs from plain text in 32 characters: U+00A0 to U+00BF send the bytes 00 to 1F,
    // so U+00A5 sends 05. It serves the Code93 and Code128 fonts, whose last character is 0xBF for
    // that reason.
    GlyphMap barcode = windows1252_text();
    for (char16_t u = 0xA0; u <= 0xBF; ++u)
        barcode[u].bytes = {uint8_t(u - 0xA0)};
    const auto &t2 = mod().glyphTables[1];
    EXPECT_EQ(t2.type, kGlyphsDirect);
    EXPECT_EQ(t2.firstChar, 0x20);
    EXPECT_EQ(t2.lastChar, 0x2122);
    expect_glyphs(t2, barcode);
}

// Keeps the character set of the Windows text map but replaces the bytes. Characters in the two
// ranges below take their code page 850 value, for example U+00E9 becomes 82, and the rest fall
// back to FE.
TEST(Jxa570s, Codepage850Table) {
    GlyphMap want = windows1252_text();
    for (auto &[u, g] : want) {
        if ((u >= 0x20 && u <= 0x7E) || (u >= 0xA1 && u <= 0xFF)) {
            // A negative result would turn into an ordinary-looking byte in the cast below, so the
            // test stops first.
            ASSERT_GE(cp850(u), 0) << int(u);
            g.bytes = {uint8_t(cp850(u))};
        } else {
            g.bytes = {0xFE};
        }
    }
    // These two overrides must follow the loop, which has just given both characters FE. The
    // no-break space becomes a normal space.
    want[0x00A0].bytes = {0x20};
    // The quote is sent with the value after 1B 74 changed to 00, and the sequence ends by setting
    // 02 again, the value fonts 73 to 80 select, so the text after it is not affected.
    want[0x2019].bytes = hex("1B 74 00 27 1B 74 02");
    const auto &t = mod().glyphTables[6];
    EXPECT_EQ(t.type, kGlyphsOffset);
    EXPECT_EQ(t.firstChar, 0x20);
    EXPECT_EQ(t.lastChar, 0x2122);
    EXPECT_EQ(t.runs.size(), 22u);
    expect_glyphs(t, want);
    // The R218 models print in font 73 through this table by default.
    EXPECT_EQ(text_bytes(mod(), 0, 73, u"\u00E9\u00A0\u0192"), hex("82 20 FE"));
}

TEST(Jxa570s, ControlTables) {
    // character -> (bytes, the tables that send them)
    struct Mark {
        // Character i is paired with byte string i, so both lists must have the same length.
        std::u16string chars;
        std::vector<std::vector<uint8_t>> bytes;
        std::set<size_t> tables;
    };
    const Mark marks[] = {
        {u"4", {hex("0C")}, {5, 9}},
        {u"567", {hex("09"), hex("0A"), hex("0D")}, {3, 4, 5, 8, 9}},
        {u"ABCDE",
         {hex("1B 70 00 19 FF"), hex("1B 70 00 32 FF"), hex("1B 70 00 4B FF"), hex("1B 70 00 64 FF"),
          hex("1B 70 00 7D FF")},
         {3, 4, 5, 8, 9}},
        {u"abcde",
         {hex("1B 70 01 19 FF"), hex("1B 70 01 32 FF"), hex("1B 70 01 4B FF"), hex("1B 70 01 64 FF"),
          hex("1B 70 01 7D FF")},
         {3, 4, 5, 8, 9}},
        {u"F", {hex("0A 1D 56 41 00")}, {8}},
        {u"GHIJK",
         {hex("1C 70 01 00"), hex("1C 70 02 00"), hex("1C 70 03 00"), hex("1C 70 04 00"), hex("1C 70 05 00")},
         {3, 4, 5, 8}},
        {u"P", {hex("0A 1D 56 42 00")}, {3, 8}},
        {u"g", {hex("0A 1D 56 01")}, {3}},
        {u"p", {hex("1D 48 00")}, {3, 4, 5}},
        {u"qrst",
         {hex("1D 48 01 1D 66 00"), hex("1D 48 02 1D 66 00"), hex("1D 48 01 1D 66 01"),
          hex("1D 48 02 1D 66 01")},
         {3, 4, 5}},
        {u"wxy", {hex("1B 61 00"), hex("1B 61 01"), hex("1B 61 02")}, {3, 4, 5, 8, 9}},
    };
    // Each table starts from the same base, and the marks that name it are laid over that.
    for (size_t id : {3, 4, 5, 8, 9}) {
        SCOPED_TRACE(id);
        // This map starts at 0x01 and not at 0x20. Codes from 0x80 upwards keep their Windows
        // bytes, and the lower ones are reset to FE in the next step.
        GlyphMap want = windows1252_map(0x01, {0x81, 0x8D, 0x8F, 0x90, 0x9D});
        for (auto &[u, g] : want)
            if (u < 0x80)
                g.bytes = {0xFE};
        // Must run after the reset to FE, or the marks would be lost. A mark that does not name
        // the table keeps FE: G sends 1C 70 01 00 in table 8 but FE in table 9.
        for (const auto &m : marks)
            if (m.tables.count(id))
                for (size_t i = 0; i < m.chars.size(); ++i)
                    want[m.chars[i]].bytes = m.bytes[i];
        const auto &t = mod().glyphTables[id - 1];
        EXPECT_EQ(t.type, kGlyphsOffset);
        EXPECT_EQ(t.firstChar, 0x01);
        EXPECT_EQ(t.lastChar, 0x2122);
        EXPECT_EQ(t.glyphs, 256u);
        EXPECT_EQ(t.runs.size(), 22u);
        expect_glyphs(t, want);
    }
}

TEST(Jxa570s, ModelEdgeCases) {
    const auto &models = mod().gpc.models;
    // The R218 models default to font 73 and table 7; the others to font 1 and table 1.
    EXPECT_EQ(models[0].sDefaultFontID, 73);
    // The font carries the one-based number of its glyph table, so this 7 is the table at index 6
    // in the code page test.
    EXPECT_EQ(mod().fonts[73 - 1].glyphTable, 7u);
    EXPECT_EQ(models[2].sDefaultFontID, 1);
    EXPECT_EQ(text_bytes(mod(), 2, 1, u"\u20AC"), hex("80"));
    // The R570 validation model: no 80-dot barcode, no font 69 or 71.
    const auto validation = model_fonts(models[4]);
    // The multiples of four from 36 to 68 are the 80-dot barcodes, and 69 and 71 are control
    // fonts.
    for (uint16_t absent : {36, 40, 44, 48, 52, 56, 60, 64, 68, 69, 71})
        EXPECT_EQ(std::count(validation.begin(), validation.end(), absent), 0) << absent;
    // The model argument is a zero-based index, while the font is a one-based id. Font 69 uses
    // table 3, which has a mark for P. Font 70 uses table 4, which has none, so the same letter
    // gives FE.
    EXPECT_EQ(text_bytes(mod(), 2, 69, u"P"), hex("0A 1D 56 42 00"));
    EXPECT_EQ(text_bytes(mod(), 3, 70, u"P"), hex("FE"));
}

// Compares the whole second GPC resource, so a change in its length fails as well as a changed
// byte.
TEST(Jxa570s, NoPerModelExtension) {
    std::vector<uint8_t> raw;
    ASSERT_TRUE(load_resource(kModule, kTypeGpc, 2, raw));
    EXPECT_EQ(raw, hex("3E 6E 74 3C 01 00 00 00 00 01 00 00"));
}

} // namespace
} // namespace minidriver::test
