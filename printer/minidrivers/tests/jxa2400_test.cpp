// JXA2400 read back the driver's way and compared with the slip printer module's tables.
#include "module_fixture.h"

namespace minidriver::test {
namespace {

const char *const kModule = "JXA2400";

// The parsed module. Tests that compare raw bytes load the resource themselves.
const Module &mod() {
    return module_named(kModule);
}

TEST(Jxa2400, GpcHeaderGivesVersionUnitsHeapAndSize) {
    std::vector<uint8_t> raw;
    // Stops here on failure, since the range built at the end of the test would run outside an
    // empty buffer.
    ASSERT_TRUE(load_resource(kModule, kTypeGpc, 1, raw));
    const auto &h = mod().gpc.header;
    EXPECT_EQ(h.magic, 0x7F00);
    EXPECT_EQ(h.version, 0x0203);
    EXPECT_EQ(h.master.x, 160);
    EXPECT_EQ(h.master.y, 120);
    EXPECT_EQ(h.loHeap, 0x200u);
    EXPECT_EQ(h.fileSize, 782u);
    EXPECT_EQ(raw.size(), 782u);
    EXPECT_EQ(h.maxHE, 15);
    const std::map<int, std::pair<int, int>> used = {
        {HE_MODELDATA, {76, 1}},   {HE_RESOLUTION, {40, 2}},  {HE_PAPERSIZE, {32, 1}},
        {HE_PAPERSOURCE, {16, 2}}, {HE_PAGECONTROL, {36, 1}}, {HE_CURSORMOVE, {44, 1}},
        {HE_FONTSIM, {44, 1}},
    };
    // Header and entry table end at 164; the records add 76 + 80 + 32 + 32 + 36 + 44 + 44 = 344
    // bytes, which gives 508, or 0x1FC.
    const size_t recordsEnd = expect_header_entries(h, used);
    // The records end 4 bytes short of the heap; the gap is zero.
    EXPECT_EQ(recordsEnd, 0x1FCu);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 0x1FC, raw.begin() + 0x200), hex("00 00 00 00"));
}

TEST(Jxa2400, Model) {
    ASSERT_EQ(mod().gpc.models.size(), 1u);
    const auto &m = mod().gpc.models[0];
    EXPECT_EQ(m.sIDS, 1);
    EXPECT_EQ(m.fGeneral, 0x0001);
    EXPECT_EQ(m.fText, 0x2200);
    EXPECT_EQ(m.fLText, 0x2000);
    for (uint16_t f : {m.fCurves, m.fLines, m.fPolygonals, m.fClip, m.fRaster})
        EXPECT_EQ(f, 0);
    EXPECT_EQ(m.sLeftMargin, 0);
    // 421 units at 160 per inch are 66.8 mm, and the 1148 below, at 120 per inch, 243 mm.
    EXPECT_EQ(m.sMaxPhysWidth, 421);
    EXPECT_EQ(m.ptMax.x, 421);
    EXPECT_EQ(m.ptMax.y, 1148);
    EXPECT_EQ(m.ptMin.x, 421);
    EXPECT_EQ(m.ptMin.y, 68);
    EXPECT_EQ(m.sDefaultFontID, 1);
    EXPECT_EQ(m.sLookAhead, 0);
    EXPECT_EQ(m.sMaxFontsPage, -1);
    EXPECT_EQ(m.sCartSlots, 0);
    EXPECT_EQ(m.sDefaultCTT, 1);
    EXPECT_EQ(model_fonts(m), range(1, 26));
    // The list keeps the two ends of the range; model_fonts, checked above, expands them to 26
    // ids.
    EXPECT_EQ(m.lists[MD_OI_PORT_FONTS], (std::vector<uint16_t>{1, 26}));
    EXPECT_EQ(m.rgoi[MD_OI_LAND_FONTS], 0);
    EXPECT_EQ(m.lists[MD_OI_RESOLUTION], (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(m.lists[MD_OI_PAPERSIZE], std::vector<uint16_t>{1});
    EXPECT_EQ(m.lists[MD_OI_PAPERSOURCE], (std::vector<uint16_t>{1, 2}));
    // Page control, cursor move and font simulation each point at record 0, which is a real
    // record; -1 means none.
    EXPECT_EQ(m.rgi, (std::array<int16_t, MD_I_COUNT>{0, 0, 0, -1, -1}));
}

TEST(Jxa2400, Resolutions) {
    // Dots per inch across, the text scale that yields them, and the block command.
    const std::tuple<int, int16_t, const char *> rows[] = {{160, 1, "1B 2A 01 25 6C"},
                                                           {80, 2, "1B 2A 00 25 6C"}};
    const auto &res = mod().gpc.resolutions;
    ASSERT_EQ(res.size(), std::size(rows));
    for (size_t i = 0; i < res.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto &r = res[i];
        EXPECT_EQ(r.sIDS, 257);
        EXPECT_EQ(r.fDump, 0x0100);
        EXPECT_EQ(r.fBlockOut, 0x0002);
        EXPECT_EQ(r.fCursor, 0);
        EXPECT_EQ(r.iDitherBrush, 2);
        EXPECT_EQ(r.ptTextScale.x, std::get<1>(rows[i]));
        EXPECT_EQ(r.ptTextScale.y, 2);
        // ptTextScale is a divisor and ptScaleFac a shift count: (160 / 2) >> 0 = 80 for the
        // second row.
        EXPECT_EQ((160 / r.ptTextScale.x) >> r.ptScaleFac.x, std::get<0>(rows[i]));
        EXPECT_EQ((120 / r.ptTextScale.y) >> r.ptScaleFac.y, 60);
        EXPECT_EQ(r.sNPins, 8);
        EXPECT_EQ(r.sPinsPerPass, 8);
        EXPECT_EQ(r.sTextYOffset, 0);
        EXPECT_EQ(r.sMinBlankSkip, 0);
        EXPECT_EQ(r.sSpotDiameter, 100);
        // The remaining four slots must be empty: graphics go out through the send-block command
        // alone.
        for (int c : {RES_SELECT, RES_BEGIN_GRAPHICS, RES_END_GRAPHICS, RES_END_BLOCK})
            EXPECT_TRUE(command_is(r.commands[size_t(c)], nullptr)) << c;
        EXPECT_TRUE(command_is(r.commands[RES_SEND_BLOCK], std::get<2>(rows[i])));
    }
}

TEST(Jxa2400, PaperSizeAndSources) {
    ASSERT_EQ(mod().gpc.paperSizes.size(), 1u);
    const auto &p = mod().gpc.paperSizes[0];
    EXPECT_EQ(p.sPaperSizeID, 258);
    EXPECT_EQ(p.fGeneral, 0x0008);
    EXPECT_EQ(p.fPaperType, 0x0001);
    EXPECT_EQ(p.ptSize.x, 421);
    EXPECT_EQ(p.ptSize.y, 1148);
    EXPECT_TRUE(command_is(p.select, "1B 32"));

    // Name id, bottom margin and selection command; the two commands differ in their last byte.
    const std::tuple<int16_t, int16_t, const char *> rows[] = {{259, 96, "1B 63 34 00"},
                                                               {260, 152, "1B 63 34 20"}};
    const auto &s = mod().gpc.paperSources;
    ASSERT_EQ(s.size(), std::size(rows));
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(s[i].sPaperSourceID, std::get<0>(rows[i]));
        EXPECT_EQ(s[i].fGeneral, 0);
        EXPECT_EQ(s[i].fPaperType, 0x0001);
        EXPECT_EQ(s[i].sTopMargin, 0);
        EXPECT_EQ(s[i].sBottomMargin, std::get<1>(rows[i]));
        EXPECT_EQ(s[i].sBinAdjust, 0);
        EXPECT_TRUE(command_is(s[i].select, std::get<2>(rows[i])));
    }
    // Source 2 leaves about 32 mm at the bottom.
    EXPECT_NEAR(s[1].sBottomMargin * 25.4 / 120, 32.2, 0.1);
}

TEST(Jxa2400, PageControlCursorMoveAndFontSimulation) {
    ASSERT_EQ(mod().gpc.pageControls.size(), 1u);
    const auto &pc = mod().gpc.pageControls[0];
    EXPECT_EQ(pc.sMaxCopyCount, 0);
    EXPECT_EQ(pc.fGeneral, 0);
    // 8 stands before 7; a sorted list would fail here.
    EXPECT_EQ(pc.order, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12}));
    expect_commands(pc.commands,
                    {{PC_BEGIN_DOC, "1B 3D 01 1B 52 00 1B 74 10 1B 63 30 04 1B 63 31 04 1D 50 A0 78"},
                     {PC_BEGIN_PAGE, "1B 63 30 04 1B 63 31 04"},
                     {PC_END_DOC, "00 00 00 1D 72 01"},
                     {PC_ABORT, "00 00 1B 40"}});

    ASSERT_EQ(mod().gpc.cursorMoves.size(), 1u);
    const auto &cm = mod().gpc.cursorMoves[0];
    EXPECT_EQ(cm.fGeneral, 0);
    EXPECT_EQ(cm.fXMove, 0x0080);
    EXPECT_EQ(cm.fYMove, 0x0040);
    // The relative feed is named apart from the list because it carries a parameter descriptor,
    // which is compared field by field below.
    expect_commands(cm.commands,
                    {{CM_X_ABS, "00 1B 24 25 6C"}, {CM_CR, "00 0D"}, {CM_LF, "0A"}, {CM_FF, "00 0C"}},
                    {CM_Y_REL});
    const auto &y = cm.commands[CM_Y_REL];
    ASSERT_TRUE(y);
    EXPECT_EQ(y->fType, 1);
    EXPECT_EQ(y->bytes, hex("00 1B 4A 25 63"));
    ASSERT_EQ(y->params.size(), 1u);
    // In struct order: mode 0, divisor 2, multiplier 2, no additions, maximum 255, minimum 0.
    EXPECT_EQ(y->params[0], (ParamDesc{0, 2, 2, 0, 0, 255, 0}));
    const int feed[] = {7};
    // 7 / 2 = 3 in whole numbers, then 3 * 2 = 6. Multiplying first would give 14 / 2 = 7 and lose
    // the rounding to even steps.
    EXPECT_EQ(render_command(*y, feed), hex("00 1B 4A 06")) << "feeds go in even steps";

    const auto &fs = mod().gpc.fontSims.at(0);
    expect_commands(fs.commands, {{FS_BOLD_ON, "1B 45 01"},
                                  {FS_BOLD_OFF, "1B 45 00"},
                                  {FS_UNDERLINE_ON, "1B 2D 01"},
                                  {FS_UNDERLINE_OFF, "1B 2D 00"}});
}

TEST(Jxa2400, Fonts) {
    const auto &fonts = mod().fonts;
    ASSERT_EQ(fonts.size(), 26u);
    // Suffix of the face name and the byte sent after 1B 74. Three sets of eight sizes give fonts
    // 1 to 24.
    const std::pair<const char *, uint8_t> sets[] = {{"", 0x10}, {"[Ext.]", 0x00}, {"[255]", 0xFF}};
    // Letter, width factor, height factor. The order matters, since a font id is its position + 1.
    const char *order[] = {"A11", "A12", "A21", "A22", "B11", "B12", "B21", "B22"};
    for (size_t s = 0; s < 3; ++s) {
        for (size_t i = 0; i < 8; ++i) {
            const auto &f = fonts[s * 8 + i];
            SCOPED_TRACE("font " + std::to_string(s * 8 + i + 1));
            const std::string size = order[i];
            const bool b = size[0] == 'B';
            // For B21, w = 2 and h = 1: characters 10 * 2 = 20 wide, 14 high, with a line gap of
            // 6.
            const int w = size[1] - '0', h = size[2] - '0';
            const std::string face = "Font" + size + sets[s].first;
            EXPECT_EQ(f.ifi.faceName, std::u16string(face.begin(), face.end()));
            EXPECT_EQ(f.ifi.fwdAveCharWidth, (b ? 10 : 12) * w);
            EXPECT_EQ(f.ifi.fwdUnitsPerEm, 14 * h);
            EXPECT_EQ(f.ifi.fwdMacLineGap, 6 * h);
            EXPECT_EQ(f.ifi.chFirstChar, 0x20);
            EXPECT_EQ(f.ifi.chLastChar, 0xFF);
            EXPECT_EQ(f.ifi.jWinPitchAndFamily, 0x31);
            EXPECT_EQ(f.glyphTable, 0u);
            EXPECT_EQ(f.translation, -1);
            // One bit per property: B22 gives 0x01 + 0x20 + 0x10 = 0x31, B11 gives 0x01 and A11
            // gives 0.
            const uint8_t m = uint8_t((b ? 0x01 : 0) + (w == 2 ? 0x20 : 0) + (h == 2 ? 0x10 : 0));
            EXPECT_EQ(f.select.bytes, (std::vector<uint8_t>{0x1B, 0x74, sets[s].second, 0x1B, 0x21, m}));
            EXPECT_FALSE(f.deselect);
        }
    }
    // Fonts 25 and 26: face, glyph table, pitch and family, selection, deselection. A null
    // deselection means the font must have none.
    const std::tuple<const char *, uint32_t, uint8_t, const char *, const char *> controls[] = {
        {"control", 2, 0x31, "00", nullptr}, {"controlA", 3, 0x11, "1B 50 70", "00"}};
    for (size_t i = 0; i < 2; ++i) {
        const auto &f = fonts[24 + i];
        SCOPED_TRACE("font " + std::to_string(25 + i));
        const std::string face = std::get<0>(controls[i]);
        EXPECT_EQ(f.ifi.faceName, std::u16string(face.begin(), face.end()));
        EXPECT_EQ(f.glyphTable, std::get<1>(controls[i]));
        EXPECT_EQ(f.ifi.jWinPitchAndFamily, std::get<2>(controls[i]));
        EXPECT_EQ(f.ifi.fwdAveCharWidth, 12);
        EXPECT_EQ(f.ifi.fwdUnitsPerEm, 14);
        EXPECT_EQ(f.ifi.fwdMacLineGap, 6);
        EXPECT_EQ(f.ifi.chLastChar, 0x7F);
        // The text fonts above have -1 here.
        EXPECT_EQ(f.translation, 0);
        EXPECT_EQ(f.select.bytes, hex(std::get<3>(controls[i])));
        EXPECT_EQ(f.deselect.has_value(), std::get<4>(controls[i]) != nullptr);
    }
    for (const auto &f : fonts) {
        EXPECT_EQ(f.xRes, 160);
        EXPECT_EQ(f.yRes, 120);
        EXPECT_EQ(f.yAdjust, 0);
        EXPECT_EQ(f.yMove, 0);
        EXPECT_EQ(f.ifi.chDefaultChar, 0x2E);
    }
}

TEST(Jxa2400, GlyphTables) {
    // Bytes that map to the C1 control character of the same value. Besides the five undefined
    // ones these are 0x80, 0x8E and 0x9E, so the euro sign and the two z-caron letters are missing
    // from the tables.
    const std::set<uint8_t> fromC1 = {0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};
    ASSERT_EQ(mod().glyphTables.size(), 3u);
    for (size_t id : {1, 3}) {
        SCOPED_TRACE(id);
        const auto &t = mod().glyphTables[id - 1];
        EXPECT_EQ(t.type, kGlyphsDirect);
        EXPECT_EQ(t.firstChar, 0x20);
        EXPECT_EQ(t.lastChar, 0x2122);
        EXPECT_EQ(t.glyphs, 224u);
        // U+0020 to U+0081 is one run, since 0x80 and 0x81 continue it; 8D-90, 9D-9E and A0-FF
        // make three more, and the characters from U+0152 up form 14.
        EXPECT_EQ(t.runs.size(), 18u);
        expect_glyphs(t, windows1252_map(0x20, fromC1));
    }
    GlyphMap control = windows1252_map(0x01, fromC1);
    // The filler goes in before the single assignments below; afterwards it would overwrite them.
    for (auto &[u, g] : control)
        if (u < 0x80)
            g.bytes = {0xFE};
    control[u'5'].bytes = {0x09};
    control[u'6'].bytes = {0x0A};
    control[u'7'].bytes = {0x0D};
    const uint8_t n[] = {0x19, 0x32, 0x4B, 0x64, 0x7D};
    for (int i = 0; i < 5; ++i) {
        // i = 2 gives C the bytes 1B 70 00 4B FF, and c the same with 01 in third place.
        control[char16_t(u'A' + i)].bytes = {0x1B, 0x70, 0x00, n[i], 0xFF};
        control[char16_t(u'a' + i)].bytes = {0x1B, 0x70, 0x01, n[i], 0xFF};
    }
    // These three come on top of the characters that the control tables share.
    control[u'w'].bytes = hex("1B 61 00");
    control[u'x'].bytes = hex("1B 61 01");
    control[u'y'].bytes = hex("1B 61 02");
    const auto &t = mod().glyphTables[1];
    EXPECT_EQ(t.type, kGlyphsOffset);
    EXPECT_EQ(t.firstChar, 0x01);
    // 255 characters from U+0001 on, declared as 256.
    EXPECT_EQ(t.glyphs, 256u);
    EXPECT_EQ(t.runs.size(), 18u);
    expect_glyphs(t, control);
}

TEST(Jxa2400, TextEdgeCases) {
    // The numbers are the model's position, from 0, and the font id, from 1.
    EXPECT_EQ(text_bytes(mod(), 0, 1, u"\u00EB"), hex("EB"));
    EXPECT_EQ(text_bytes(mod(), 0, 1, u"\u00E8"), hex("E8"));
    // 0x80 belongs to U+0080 here, so U+20AC has no glyph in the three tables.
    for (const auto &t : mod().glyphTables)
        EXPECT_FALSE(glyph_bytes(t, 0x20AC)) << "no euro sign";
    EXPECT_EQ(text_bytes(mod(), 0, 25, u"w"), hex("1B 61 00"));
}

TEST(Jxa2400, NoPerModelExtension) {
    std::vector<uint8_t> raw;
    ASSERT_TRUE(load_resource(kModule, kTypeGpc, 2, raw));
    // Identifier, version 1 and flags 0x0100, then the end: neither a model count nor record
    // references follow.
    EXPECT_EQ(raw, hex("3E 6E 74 3C 01 00 00 00 00 01 00 00"));
}

} // namespace
} // namespace minidriver::test
