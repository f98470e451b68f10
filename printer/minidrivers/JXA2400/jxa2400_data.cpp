// JXA2400: the slip station of the JX-K2400(R).
#include "glyph_builders.h"
#include "module_source.h"

namespace minidriver {

namespace {

// This printer has no euro sign, Z caron or z caron: their byte values are reached from the
// C1 code points like the undefined ones.
constexpr std::initializer_list<uint8_t> kFromC1 = {0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};

ResolutionSource resolution(int16_t xScale, uint8_t density) {
    return ResolutionSource{
        .nameId = 257,
        .fDump = 0x0100,
        .fBlockOut = 0x0002,
        .fCursor = 0,
        .ditherBrush = 2,
        .textScale = {xScale, 2},
        .pins = 8,
        .pinsPerPass = 8,
        .spotDiameter = 100,
        .sendBlock = cmd({0x1B, 0x2A, density, 0x25, 0x6C}),
    };
}

void add_character_fonts(std::vector<FontSource> &fonts, const char *suffix, uint8_t codeTable) {
    for (int i = 0; i < 8; ++i) {
        const bool fontB = i >= 4;
        const int w = (i & 2) ? 2 : 1;
        const int h = (i & 1) ? 2 : 1;
        const uint8_t mode = uint8_t((fontB ? 0x01 : 0) | (w == 2 ? 0x20 : 0) | (h == 2 ? 0x10 : 0));
        FontSource f;
        f.face = std::string("Font") + (fontB ? "B" : "A") + char('0' + w) + char('0' + h) + suffix;
        f.xRes = 160;
        f.yRes = 120;
        f.cellWidth = int16_t((fontB ? 10 : 12) * w);
        f.cellHeight = int16_t(14 * h);
        f.lineGap = int16_t(6 * h);
        f.glyphTable = 0;
        f.translation = -1;
        f.select = cmd({0x1B, 0x74, codeTable, 0x1B, 0x21, mode});
        fonts.push_back(f);
    }
}

FontSource control_font(const char *face, uint32_t glyphTable, uint8_t pitchAndFamily, Command select,
                        Command deselect = none) {
    return FontSource{
        .face = face,
        .xRes = 160,
        .yRes = 120,
        .cellWidth = 12,
        .cellHeight = 14,
        .lineGap = 6,
        .lastChar = 0x7F,
        .pitchAndFamily = pitchAndFamily,
        .glyphTable = glyphTable,
        .translation = 0,
        .select = std::move(select),
        .deselect = std::move(deselect),
    };
}

ModuleSource build() {
    ModuleSource m;
    m.name = "JXA2400";
    m.gpcVersion = 0x0203;
    m.master = {160, 120};
    m.loHeap = 0x200;

    m.models = {ModelSource{
        .nameId = 1,
        .fGeneral = 0x0001,
        .fText = 0x2200,
        .fLText = 0x2000,
        .maxPhysWidth = 421,
        .ptMax = {421, 1148},
        .ptMin = {421, 68},
        .defaultFont = 1,
        .defaultCtt = 1,
        .portraitFonts = {1, 26, {}},
        .resolutions = {1, 2},
        .paperSizes = {1},
        .paperSources = {1, 2},
        .pageControl = 0,
        .cursorMove = 0,
        .fontSim = 0,
    }};

    m.resolutions = {resolution(1, 0x01), resolution(2, 0x00)};
    m.paperSizes = {PaperSizeSource{
        .nameId = 258,
        .fGeneral = 0x0008,
        .fPaperType = 0x0001,
        .size = {421, 1148},
        .select = cmd({0x1B, 0x32}),
    }};
    m.paperSources = {
        PaperSourceSource{
            .nameId = 259, .fPaperType = 0x0001, .bottomMargin = 96, .select = cmd({0x1B, 0x63, 0x34, 0x00})},
        PaperSourceSource{.nameId = 260,
                          .fPaperType = 0x0001,
                          .bottomMargin = 152,
                          .select = cmd({0x1B, 0x63, 0x34, 0x20})},
    };
    m.pageControls = {PageControlSource{
        .order = {1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12},
        .beginDoc = cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x10, 0x1B, 0x63,
                         0x30, 0x04, 0x1B, 0x63, 0x31, 0x04, 0x1D, 0x50, 0xA0, 0x78}),
        .beginPage = cmd({0x1B, 0x63, 0x30, 0x04, 0x1B, 0x63, 0x31, 0x04}),
        .endDoc = cmd({0x00, 0x00, 0x00, 0x1D, 0x72, 0x01}),
        .abort = cmd({0x00, 0x00, 0x1B, 0x40}),
    }};
    m.cursorMoves = {CursorMoveSource{
        .fXMove = 0x0080,
        .fYMove = 0x0040,
        .xAbsolute = cmd({0x00, 0x1B, 0x24, 0x25, 0x6C}),
        .yRelative = cmd({0x00, 0x1B, 0x4A, 0x25, 0x63},
                         ParamDesc{.sUnitDiv = 2, .sUnitMult = 2, .sMax = 255, .sMin = 0}),
        .carriageReturn = cmd({0x00, 0x0D}),
        .lineFeed = cmd({0x0A}),
        .formFeed = cmd({0x00, 0x0C}),
    }};
    m.fontSims = {FontSimSource{
        .boldOn = cmd({0x1B, 0x45, 0x01}),
        .boldOff = cmd({0x1B, 0x45, 0x00}),
        .underlineOn = cmd({0x1B, 0x2D, 0x01}),
        .underlineOff = cmd({0x1B, 0x2D, 0x00}),
    }};

    add_character_fonts(m.fonts, "", 0x10);
    add_character_fonts(m.fonts, "[Ext.]", 0x00);
    add_character_fonts(m.fonts, "[255]", 0xFF);
    m.fonts.push_back(control_font("control", 2, 0x31, cmd({0x00})));
    m.fonts.push_back(control_font("controlA", 3, 0x11, cmd({0x1B, 0x50, 0x70}), cmd({0x00})));

    const auto text = windows1252_table(GlyphForm::Direct, 0x20, kFromC1, 224);
    GlyphOverrides control = common_control_glyphs();
    control.push_back({u'w', {0x1B, 0x61, 0x00}});
    control.push_back({u'x', {0x1B, 0x61, 0x01}});
    control.push_back({u'y', {0x1B, 0x61, 0x02}});
    m.glyphTables = {text, control_table(kFromC1, control), text};

    m.strings = {
        {1, "VORTA JX-K2400(R) Slip"},
        {257, "%d x %d"},
        {258, "66.8 x 243 mm"},
        {259, "Slip"},
        {260, "Slip(BOF)"},
    };
    m.version = {{2, 3, 0, 0}, "2.03", "VORTA JX-K2400(R) slip printer description"};
    return m;
}

} // namespace

const ModuleSource &jxa2400() {
    static const ModuleSource module = build();
    return module;
}

} // namespace minidriver
