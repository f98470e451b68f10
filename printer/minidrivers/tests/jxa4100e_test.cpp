// JXA4100E read back the driver's way and compared with the endorsement module's tables.
#include "module_fixture.h"

namespace minidriver::test {
namespace {

const char *const kModule = "JXA4100E";

const Module &mod() {
    return module_named(kModule);
}

TEST(Jxa4100e, GpcHeaderGivesVersionUnitsHeapAndSize) {
    std::vector<uint8_t> raw;
    ASSERT_TRUE(load_resource(kModule, kTypeGpc, 1, raw));
    const auto &h = mod().gpc.header;
    EXPECT_EQ(h.magic, 0x7F00);
    EXPECT_EQ(h.version, 0x0204);
    EXPECT_EQ(h.master.x, 127);
    EXPECT_EQ(h.master.y, 144);
    // The records fill the space up to the heap exactly: 164 bytes of header and entry table, then
    // 152 + 40 + 32 + 48 + 72 + 88 + 44 = 476, together 640 or 0x280.
    EXPECT_EQ(h.loHeap, 0x280u);
    EXPECT_EQ(h.fileSize, 948u);
    EXPECT_EQ(raw.size(), 948u);
    EXPECT_EQ(h.fTechnology, 0);
    EXPECT_EQ(h.fGeneral, 0);
    EXPECT_EQ(h.maxHE, 15);

    // kind -> (record size, count); every other entry all zero.
    const std::map<int, std::pair<int, int>> used = {
        {HE_MODELDATA, {76, 2}},   {HE_RESOLUTION, {40, 1}},  {HE_PAPERSIZE, {32, 1}},
        {HE_PAPERSOURCE, {16, 3}}, {HE_PAGECONTROL, {36, 2}}, {HE_CURSORMOVE, {44, 2}},
        {HE_FONTSIM, {44, 1}},
    };
    expect_header_entries(h, used);
}

// Two models share the module. They agree in size, resolution and paper, and differ in fonts,
// sources, page control and cursor move; the rows hold those differences.
TEST(Jxa4100e, ModelsOfferTheirFontsSourcesAndRecords) {
    struct Row {
        int16_t nameId;
        std::vector<uint16_t> fonts;
        std::vector<uint16_t> sources;
        int16_t pageControl, cursorMove;
    };
    // Font and source ids count from 1, record references from 0. Model 2 leaves out font 4 and
    // takes 6: both have the face control, so a model offers one font of that name.
    const Row rows[] = {
        {1, {1, 2, 3, 4, 5}, {1}, 0, 0},
        {2, {1, 2, 3, 5, 6}, {2, 3}, 1, 1},
    };
    const auto &models = mod().gpc.models;
    ASSERT_EQ(models.size(), std::size(rows));
    for (size_t i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &m = models[i];
        EXPECT_EQ(m.cbSize, 76);
        EXPECT_EQ(m.sIDS, rows[i].nameId);
        EXPECT_EQ(m.fGeneral, 0x0001);
        EXPECT_EQ(m.fText, 0x2200);
        EXPECT_EQ(m.fLText, 0x2000);
        for (uint16_t f : {m.fCurves, m.fLines, m.fPolygonals, m.fClip, m.fRaster})
            EXPECT_EQ(f, 0);
        EXPECT_EQ(m.sLeftMargin, 0);
        EXPECT_EQ(m.sMaxPhysWidth, 240);
        EXPECT_EQ(m.ptMax.x, 240);
        EXPECT_EQ(m.ptMax.y, 1553);
        EXPECT_EQ(m.ptMin.x, 240);
        EXPECT_EQ(m.ptMin.y, 718);
        EXPECT_EQ(m.sDefaultFontID, 1);
        EXPECT_EQ(m.sLookAhead, 0);
        EXPECT_EQ(m.sMaxFontsPage, -1);
        EXPECT_EQ(m.sCartSlots, 0);
        EXPECT_EQ(m.sDefaultCTT, 1);
        // 1, 2, 3, 5, 6 has a gap, so a single range cannot hold it; model_fonts joins the range
        // and the single ids.
        EXPECT_EQ(model_fonts(m), rows[i].fonts);
        EXPECT_EQ(m.rgoi[MD_OI_LAND_FONTS], 0);
        EXPECT_EQ(m.lists[MD_OI_RESOLUTION], std::vector<uint16_t>{1});
        EXPECT_EQ(m.lists[MD_OI_PAPERSIZE], std::vector<uint16_t>{1});
        EXPECT_EQ(m.lists[MD_OI_PAPERSOURCE], rows[i].sources);
        // An offset of 0 means the model has no such list.
        for (int l : {MD_OI_PAPERQUALITY, MD_OI_PAPERDEST, MD_OI_TEXTQUAL, MD_OI_COMPRESSION, MD_OI_FONTCART,
                      MD_OI_COLOR, MD_OI_MEMCONFIG})
            EXPECT_EQ(m.rgoi[size_t(l)], 0) << l;
        EXPECT_EQ(m.rgi[MD_I_PAGECONTROL], rows[i].pageControl);
        EXPECT_EQ(m.rgi[MD_I_CURSORMOVE], rows[i].cursorMove);
        EXPECT_EQ(m.rgi[MD_I_FONTSIM], 0);
        // -1 rather than 0, because 0 is a valid record number here.
        EXPECT_EQ(m.rgi[MD_I_RECTFILL], -1);
        EXPECT_EQ(m.rgi[MD_I_DOWNLOADINFO], -1);
    }
}

TEST(Jxa4100e, ResolutionIs127By72WithTheBlockCommandOnly) {
    ASSERT_EQ(mod().gpc.resolutions.size(), 1u);
    const auto &r = mod().gpc.resolutions[0];
    EXPECT_EQ(r.cbSize, 40);
    EXPECT_EQ(r.sIDS, 257);
    EXPECT_EQ(r.fDump, 0x0100);
    EXPECT_EQ(r.fBlockOut, 0x0002);
    EXPECT_EQ(r.fCursor, 0);
    EXPECT_EQ(r.iDitherBrush, 2);
    EXPECT_EQ(r.ptTextScale.x, 1);
    // The vertical unit is 1/144 inch but the dots are 72 per inch, hence the divisor 2.
    EXPECT_EQ(r.ptTextScale.y, 2);
    EXPECT_EQ(r.ptScaleFac.x, 0);
    EXPECT_EQ(r.ptScaleFac.y, 0);
    EXPECT_EQ(r.sNPins, 8);
    EXPECT_EQ(r.sPinsPerPass, 8);
    EXPECT_EQ(r.sTextYOffset, 0);
    EXPECT_EQ(r.sMinBlankSkip, 0);
    EXPECT_EQ(r.sSpotDiameter, 140);
    const auto &h = mod().gpc.header;
    EXPECT_EQ((h.master.x / r.ptTextScale.x) >> r.ptScaleFac.x, 127);
    EXPECT_EQ((h.master.y / r.ptTextScale.y) >> r.ptScaleFac.y, 72);
    // A null expectation stands for an absent command.
    EXPECT_TRUE(command_is(r.commands[RES_SELECT], nullptr));
    EXPECT_TRUE(command_is(r.commands[RES_BEGIN_GRAPHICS], nullptr));
    EXPECT_TRUE(command_is(r.commands[RES_END_GRAPHICS], nullptr));
    EXPECT_TRUE(command_is(r.commands[RES_SEND_BLOCK], "1B 2A 00 25 6C"));
    EXPECT_TRUE(command_is(r.commands[RES_END_BLOCK], nullptr));
    // 291 has different low and high bytes, so a swapped byte order would show: 25 6C becomes 23
    // 01, low byte first.
    const int count[] = {0x0123};
    EXPECT_EQ(render_command(*r.commands[RES_SEND_BLOCK], count), hex("1B 2A 00 23 01"));
}

TEST(Jxa4100e, PaperSizeIs48By274Millimetres) {
    ASSERT_EQ(mod().gpc.paperSizes.size(), 1u);
    const auto &p = mod().gpc.paperSizes[0];
    EXPECT_EQ(p.cbSize, 32);
    EXPECT_EQ(p.sPaperSizeID, 258);
    EXPECT_EQ(p.fGeneral, 0x0008);
    EXPECT_EQ(p.fPaperType, 0x0001);
    EXPECT_EQ(p.ptSize.x, 240);
    EXPECT_EQ(p.ptSize.y, 1553);
    // 127 units per inch make exactly 5 per millimetre, so 240 are 48.0 mm; 1553 / 144 * 25.4 =
    // 273.93.
    EXPECT_NEAR(p.ptSize.x * 25.4 / 127, 48.0, 0.05);
    EXPECT_NEAR(p.ptSize.y * 25.4 / 144, 273.9, 0.05);
    for (int16_t v : {p.rcMargins.left, p.rcMargins.top, p.rcMargins.right, p.rcMargins.bottom,
                      p.ptCursorOrig.x, p.ptCursorOrig.y, p.ptLCursorOrig.x, p.ptLCursorOrig.y})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(p.reserved, 0);
    EXPECT_TRUE(command_is(p.select, "1B 32"));
}

TEST(Jxa4100e, PaperSources) {
    // Sources 1 and 2 share the name id 259, but the first has no command. Model 1 offers source 1
    // and model 2 the other two, so neither shows the name twice.
    const std::pair<int16_t, const char *> rows[] = {
        {259, nullptr}, {259, "1B 50 67 07"}, {260, "1B 50 67 17"}};
    const auto &s = mod().gpc.paperSources;
    ASSERT_EQ(s.size(), std::size(rows));
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(s[i].cbSize, 16);
        EXPECT_EQ(s[i].sPaperSourceID, rows[i].first);
        EXPECT_EQ(s[i].fGeneral, 0);
        EXPECT_EQ(s[i].fPaperType, 0x0001);
        EXPECT_EQ(s[i].sTopMargin, 0);
        EXPECT_EQ(s[i].sBottomMargin, 0);
        EXPECT_EQ(s[i].sBinAdjust, 0);
        EXPECT_TRUE(command_is(s[i].select, rows[i].second));
    }
}

TEST(Jxa4100e, PageControlRecordsDifferOnlyInEndPage) {
    const char *beginDoc = "1B 3D 01 1B 52 00 1B 74 10 1B 63 30 04 1B 63 31 04 1B 63 34 20";
    const char *beginPage = "1B 63 30 04 1B 63 31 04 1D 28 47 02 00 30 44 1D 28 47 02 00 54 01";
    // Indexed by record: model 1 uses the first, model 2 the second.
    const char *endPage[] = {"0D", "1B 50 65"};
    const auto &pcs = mod().gpc.pageControls;
    ASSERT_EQ(pcs.size(), 2u);
    for (size_t i = 0; i < pcs.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &pc = pcs[i];
        EXPECT_EQ(pc.cbSize, 36);
        EXPECT_EQ(pc.sMaxCopyCount, 0);
        EXPECT_EQ(pc.fGeneral, 0);
        EXPECT_EQ(pc.order, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12}));
        expect_commands(pc.commands, {{PC_BEGIN_DOC, beginDoc},
                                      {PC_BEGIN_PAGE, beginPage},
                                      {PC_END_PAGE, endPage[i]},
                                      {PC_END_DOC, "00 00 00 1D 72 01"},
                                      {PC_ABORT, "00 00 1B 40"}});
    }
}

TEST(Jxa4100e, CursorMovesDifferOnlyInFormFeed) {
    // The second entry is one zero byte, which still counts as a command. It is not the same as an
    // absent one, which has no bytes.
    const char *formFeed[] = {"00 0C", "00"};
    const auto &cms = mod().gpc.cursorMoves;
    ASSERT_EQ(cms.size(), 2u);
    for (size_t i = 0; i < cms.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &cm = cms[i];
        EXPECT_EQ(cm.cbSize, 44);
        EXPECT_EQ(cm.reserved, 0);
        EXPECT_EQ(cm.fGeneral, 0);
        EXPECT_EQ(cm.fXMove, 0x0080);
        EXPECT_EQ(cm.fYMove, 0x0040);
        // Carriage return is the absolute move with its parameter set to zero: 00 00 in place of
        // 25 6C. The relative feed is checked below because it carries a parameter descriptor.
        expect_commands(
            cm.commands,
            {{CM_X_ABS, "00 1B 24 25 6C"}, {CM_CR, "00 1B 24 00 00"}, {CM_LF, "0A"}, {CM_FF, formFeed[i]}},
            {CM_Y_REL});
        const auto &y = cm.commands[CM_Y_REL];
        ASSERT_TRUE(y);
        EXPECT_EQ(y->fType, 1);
        EXPECT_EQ(y->bytes, hex("00 1B 4A 25 63"));
        ASSERT_EQ(y->params.size(), 1u);
        // Divisor and multiplier are 1, so feeds pass through unscaled. The maximum of 255 matches
        // 25 63, a parameter of one byte.
        EXPECT_EQ(y->params[0], (ParamDesc{0, 1, 1, 0, 0, 255, 0}));
    }
}

// The record must exist even though it is empty, because both models refer to font simulation 0.
TEST(Jxa4100e, FontSimulationHasNoCommands) {
    ASSERT_EQ(mod().gpc.fontSims.size(), 1u);
    const auto &fs = mod().gpc.fontSims[0];
    EXPECT_EQ(fs.cbSize, 44);
    EXPECT_EQ(fs.fGeneral, 0);
    EXPECT_EQ(fs.sBoldExtra, 0);
    EXPECT_EQ(fs.sItalicExtra, 0);
    EXPECT_EQ(fs.sBoldItalicExtra, 0);
    for (const auto &c : fs.commands)
        EXPECT_TRUE(command_is(c, nullptr));
}

TEST(Jxa4100e, Fonts) {
    // last is the last character, and glyphTable 0 the model's default table. Rows stand in font
    // id order, from 1.
    struct Row {
        const char *face;
        uint8_t last;
        uint32_t glyphTable;
        int16_t translation;
        const char *select;
        const char *deselect;
    };
    // Fonts 1 and 3 reach table 1 through the default, font 2 names it. Fonts 4 and 6 differ just
    // in their table, 2 against 4.
    const Row rows[] = {
        {"FontA11", 0xFF, 0, -1, "1B 74 10 1B 21 00", nullptr},
        {"FontA11[Ext.]", 0xFF, 1, -1, "1B 74 00 1B 21 00", nullptr},
        {"FontA11[255]", 0xFF, 0, -1, "1B 74 FF 1B 21 00", nullptr},
        {"control", 0x7F, 2, 0, "00", nullptr},
        {"controlA", 0x7F, 3, 0, "1B 50 70", "00"},
        {"control", 0x7F, 4, 0, "00", nullptr},
    };
    const auto &fonts = mod().fonts;
    ASSERT_EQ(fonts.size(), std::size(rows));
    for (size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &f = fonts[i];
        const auto &r = rows[i];
        EXPECT_EQ(f.glyphTable, r.glyphTable);
        EXPECT_EQ(f.translation, r.translation);
        EXPECT_EQ(f.xRes, 127);
        // The font counts in printed dots, so this is 72 and not the 144 of the master units.
        EXPECT_EQ(f.yRes, 72);
        EXPECT_EQ(f.yAdjust, 0);
        EXPECT_EQ(f.yMove, 0);
        EXPECT_EQ(f.widthTableOffset, 0u);
        EXPECT_EQ(f.ifi.chFirstChar, 0x20);
        EXPECT_EQ(f.ifi.chLastChar, r.last);
        EXPECT_EQ(f.ifi.chDefaultChar, 0x2E);
        // 7 dots of character and 5 of gap make lines of 12 dots, which at 72 per inch is 6 lines
        // per inch.
        EXPECT_EQ(f.ifi.fwdUnitsPerEm, 7);
        EXPECT_EQ(f.ifi.fwdWinAscender, 7);
        EXPECT_EQ(f.ifi.fwdWinDescender, 0);
        EXPECT_EQ(f.ifi.fwdMacLineGap, 5);
        EXPECT_EQ(f.ifi.fwdTypoLineGap, 5);
        EXPECT_EQ(f.ifi.fwdAveCharWidth, 6);
        EXPECT_EQ(f.ifi.fwdMaxCharInc, 6);
        EXPECT_EQ(f.ifi.jWinPitchAndFamily, 0x31);
        EXPECT_EQ(f.ifi.aspectX, 127);
        EXPECT_EQ(f.ifi.aspectY, 72);
        const std::string face = r.face;
        EXPECT_EQ(f.ifi.faceName, std::u16string(face.begin(), face.end()));
        // The unique name puts the lower-case module name in front, e.g. jxa4100e FontA11. Fonts 4
        // and 6 therefore get the same one.
        const std::string unique = "jxa4100e " + face;
        EXPECT_EQ(f.ifi.uniqueName, std::u16string(unique.begin(), unique.end()));
        EXPECT_EQ(f.select.bytes, hex(r.select));
        EXPECT_EQ(f.select.fType, 0);
        if (r.deselect) {
            // Stops before the dereference below if the command is missing.
            ASSERT_TRUE(f.deselect);
            EXPECT_EQ(f.deselect->bytes, hex(r.deselect));
        } else {
            EXPECT_FALSE(f.deselect);
        }
    }
}

TEST(Jxa4100e, TextTablesMapWindows1252) {
    ASSERT_EQ(mod().glyphTables.size(), 4u);
    // Table 1 is the default; table 3 has the same content and serves font 5.
    for (size_t id : {1, 3}) {
        SCOPED_TRACE(id);
        const auto &t = mod().glyphTables[id - 1];
        EXPECT_EQ(t.type, kGlyphsDirect);
        EXPECT_EQ(t.firstChar, 0x0020);
        EXPECT_EQ(t.lastChar, 0x2122);
        EXPECT_EQ(t.glyphs, 224u);
        // One run for U+0020 to U+007F, four for the five C1 bytes (8F and 90 adjoin), one for A0
        // to FF, and 16 from U+0152 up: 22.
        EXPECT_EQ(t.runs.size(), 22u);
        expect_glyphs(t, windows1252_map(0x20, {0x81, 0x8D, 0x8F, 0x90, 0x9D}));
    }
}

TEST(Jxa4100e, ControlTablesSendPrinterCommands) {
    // Table 2 serves font 4 of model 1, table 4 font 6 of model 2.
    for (size_t id : {2, 4}) {
        SCOPED_TRACE(id);
        const auto &t = mod().glyphTables[id - 1];
        EXPECT_EQ(t.type, kGlyphsOffset);
        EXPECT_EQ(t.firstChar, 0x0001);
        EXPECT_EQ(t.lastChar, 0x2122);
        EXPECT_EQ(t.glyphs, 256u);
        EXPECT_EQ(t.runs.size(), 22u);
        GlyphMap want = windows1252_map(0x01, {0x81, 0x8D, 0x8F, 0x90, 0x9D});
        // Characters from 0x80 up keep their own byte. The loop runs first so that the assignments
        // after it survive.
        for (auto &[u, g] : want)
            if (u < 0x80)
                g.bytes = {0xFE};
        // The two tables differ here alone: 4 sends 0x0C in table 4 and the filler 0xFE in table
        // 2.
        if (id == 4)
            want[u'4'].bytes = {0x0C};
        want[u'5'].bytes = {0x09};
        want[u'6'].bytes = {0x0A};
        want[u'7'].bytes = {0x0D};
        const uint8_t n[] = {0x19, 0x32, 0x4B, 0x64, 0x7D};
        for (int i = 0; i < 5; ++i) {
            want[char16_t(u'A' + i)].bytes = {0x1B, 0x70, 0x00, n[i], 0xFF};
            want[char16_t(u'a' + i)].bytes = {0x1B, 0x70, 0x01, n[i], 0xFF};
        }
        expect_glyphs(t, want);
    }
}

TEST(Jxa4100e, PrintingThroughTheControlFonts) {
    EXPECT_EQ(text_bytes(mod(), 0, 4, u"A"), hex("1B 70 00 19 FF"));
    // 4 has no command in the first model's table, so it sends the filler; the next line, through
    // font 6, sends 0C.
    EXPECT_EQ(text_bytes(mod(), 0, 4, u"4"), hex("FE"));
    EXPECT_EQ(text_bytes(mod(), 1, 6, u"4"), hex("0C"));
    // Font 1 names no table and so prints through the model's default, table 1.
    EXPECT_EQ(text_bytes(mod(), 0, 1, u"\u20AC\u2122"), hex("80 99"));
}

TEST(Jxa4100e, EachModelHasItsOwnColourAndHalftoneRecords) {
    const auto &nt = mod().nt;
    EXPECT_EQ(nt.id, (std::array<uint8_t, 4>{0x3E, 0x6E, 0x74, 0x3C}));
    EXPECT_EQ(nt.version, 1u);
    EXPECT_EQ(nt.flags, 0x110u);
    EXPECT_EQ(nt.headerSize, 36);
    EXPECT_EQ(nt.models, 2);
    EXPECT_EQ(nt.entriesPerModel, 4);
    // In units of 1/10000, so 10000 is 1.0. Thirty values of 4 bytes behind a 4-byte head make the
    // 124 of colourSize.
    const std::array<int32_t, 30> colour = {6810,  3050,  2897,  2260,  6550, 6056, 1810, 500,  1047, 2000,
                                            2450,  6912,  5210,  2100,  3732, 4750, 5100, 9120, 3324, 3474,
                                            10000, 10000, 10000, 10000, 1422, 952,  787,  495,  324,  248};
    ASSERT_EQ(nt.perModel.size(), 2u);
    // The contents are equal, so comparing offsets is what shows that the models do not share one
    // record.
    EXPECT_NE(nt.perModel[0].offsets[0], nt.perModel[1].offsets[0]);
    EXPECT_NE(nt.perModel[0].offsets[1], nt.perModel[1].offsets[1]);
    for (const auto &m : nt.perModel) {
        // Of the four references per model, two are in use and the others are 0.
        EXPECT_EQ(m.offsets[2], 0);
        EXPECT_EQ(m.offsets[3], 0);
        EXPECT_EQ(m.colourSize, 124);
        EXPECT_EQ(m.colourVersion, 1);
        EXPECT_EQ(m.colorInfo, colour);
        EXPECT_EQ(m.halftoneSize, 12);
        EXPECT_EQ(m.halftoneVersion, 1);
        EXPECT_EQ(m.devicePelSize, 0u);
        EXPECT_EQ(m.patternSize, 5u);
    }
}

} // namespace
} // namespace minidriver::test
