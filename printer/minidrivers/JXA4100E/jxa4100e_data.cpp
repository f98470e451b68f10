// JXA4100E: the endorsement station of the JX-K4100 and JX-K4100II.
#include "glyph_builders.h"
#include "module_source.h"

namespace minidriver {

namespace {

// The driver's job set-up order, the same in every page control record.
const std::vector<uint16_t> kJobOrder = {1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12};

ModelSource model(int16_t nameId, FontList fonts, std::vector<uint16_t> sources, int16_t pageAndCursor) {
    return ModelSource{
        .nameId = nameId,
        .fGeneral = 0x0001,
        .fText = 0x2200,
        .fLText = 0x2000,
        .leftMargin = 0,
        .maxPhysWidth = 240,
        .ptMax = {240, 1553},
        .ptMin = {240, 718},
        .defaultFont = 1,
        .defaultCtt = 1,
        .portraitFonts = std::move(fonts),
        .resolutions = {1},
        .paperSizes = {1},
        .paperSources = std::move(sources),
        .pageControl = pageAndCursor,
        .cursorMove = pageAndCursor,
        .fontSim = 0,
    };
}

PageControlSource page_control(Command endPage) {
    return PageControlSource{
        .order = kJobOrder,
        .beginDoc = cmd({0x1B, 0x3D, 0x01, 0x1B, 0x52, 0x00, 0x1B, 0x74, 0x10, 0x1B, 0x63,
                         0x30, 0x04, 0x1B, 0x63, 0x31, 0x04, 0x1B, 0x63, 0x34, 0x20}),
        .beginPage = cmd({0x1B, 0x63, 0x30, 0x04, 0x1B, 0x63, 0x31, 0x04, 0x1D, 0x28, 0x47,
                          0x02, 0x00, 0x30, 0x44, 0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01}),
        .endDoc = cmd({0x00, 0x00, 0x00, 0x1D, 0x72, 0x01}),
        .endPage = std::move(endPage),
        .abort = cmd({0x00, 0x00, 0x1B, 0x40}),
    };
}

CursorMoveSource cursor_move(Command formFeed) {
    return CursorMoveSource{
        .fXMove = 0x0080,
        .fYMove = 0x0040,
        .xAbsolute = cmd({0x00, 0x1B, 0x24, 0x25, 0x6C}),
        .yRelative = cmd({0x00, 0x1B, 0x4A, 0x25, 0x63}, ParamDesc{.sMax = 255, .sMin = 0}),
        .carriageReturn = cmd({0x00, 0x1B, 0x24, 0x00, 0x00}),
        .lineFeed = cmd({0x0A}),
        .formFeed = std::move(formFeed),
    };
}

FontSource font(const char *face, uint8_t lastChar, uint32_t glyphTable, int16_t translation, Command select,
                Command deselect = none) {
    return FontSource{
        .face = face,
        .xRes = 127,
        .yRes = 72,
        .cellWidth = 6,
        .cellHeight = 7,
        .lineGap = 5,
        .firstChar = 0x20,
        .lastChar = lastChar,
        .glyphTable = glyphTable,
        .translation = translation,
        .select = std::move(select),
        .deselect = std::move(deselect),
    };
}

ModuleSource build() {
    ModuleSource m;
    m.name = "JXA4100E";
    m.gpcVersion = 0x0204;
    m.master = {127, 144};
    m.loHeap = 0x280;

    m.models = {
        model(1, FontList{1, 5, {}}, {1}, 0),
        model(2, FontList{1, 3, {5, 6}}, {2, 3}, 1),
    };

    m.resolutions = {ResolutionSource{
        .nameId = 257,
        .fDump = 0x0100,
        .fBlockOut = 0x0002,
        .fCursor = 0,
        .ditherBrush = 2,
        .textScale = {1, 2},
        .scaleFac = {0, 0},
        .pins = 8,
        .pinsPerPass = 8,
        .spotDiameter = 140,
        .sendBlock = cmd({0x1B, 0x2A, 0x00, 0x25, 0x6C}),
    }};

    m.paperSizes = {PaperSizeSource{
        .nameId = 258,
        .fGeneral = 0x0008,
        .fPaperType = 0x0001,
        .size = {240, 1553},
        .select = cmd({0x1B, 0x32}),
    }};

    m.paperSources = {
        PaperSourceSource{.nameId = 259, .fPaperType = 0x0001},
        PaperSourceSource{.nameId = 259, .fPaperType = 0x0001, .select = cmd({0x1B, 0x50, 0x67, 0x07})},
        PaperSourceSource{.nameId = 260, .fPaperType = 0x0001, .select = cmd({0x1B, 0x50, 0x67, 0x17})},
    };

    m.pageControls = {page_control(cmd({0x0D})), page_control(cmd({0x1B, 0x50, 0x65}))};
    m.cursorMoves = {cursor_move(cmd({0x00, 0x0C})), cursor_move(cmd({0x00}))};
    m.fontSims = {FontSimSource{}};

    m.fonts = {
        font("FontA11", 0xFF, 0, -1, cmd({0x1B, 0x74, 0x10, 0x1B, 0x21, 0x00})),
        font("FontA11[Ext.]", 0xFF, 1, -1, cmd({0x1B, 0x74, 0x00, 0x1B, 0x21, 0x00})),
        font("FontA11[255]", 0xFF, 0, -1, cmd({0x1B, 0x74, 0xFF, 0x1B, 0x21, 0x00})),
        font("control", 0x7F, 2, 0, cmd({0x00})),
        font("controlA", 0x7F, 3, 0, cmd({0x1B, 0x50, 0x70}), cmd({0x00})),
        font("control", 0x7F, 4, 0, cmd({0x00})),
    };

    const auto text = windows1252_table(GlyphForm::Direct, 0x20, kUndefined1252, 224);
    GlyphOverrides withFormFeed = common_control_glyphs();
    withFormFeed.push_back({u'4', {0x0C}});
    m.glyphTables = {
        text,
        control_table(kUndefined1252, common_control_glyphs()),
        text,
        control_table(kUndefined1252, withFormFeed),
    };

    const ModelColour colour{
        .colorInfo = {6810,  3050,  2897,  2260,  6550, 6056, 1810, 500,  1047, 2000,
                      2450,  6912,  5210,  2100,  3732, 4750, 5100, 9120, 3324, 3474,
                      10000, 10000, 10000, 10000, 1422, 952,  787,  495,  324,  248},
        .devicePelSize = 0,
        .patternSize = 5,
    };
    m.modelColours = {colour, colour};

    m.strings = {
        {1, "VORTA JX-K4100 Endorse"},
        {2, "VORTA JX-K4100II Endorse"},
        {257, "%d x %d"},
        {258, "48 x 274 mm"},
        {259, "Endorse"},
        {260, "Endorse[No feed]"},
    };
    m.version = {{2, 3, 0, 0}, "2.03", "VORTA JX-K4100 and JX-K4100II endorsement printer description"};
    return m;
}

} // namespace

const ModuleSource &jxa4100e() {
    static const ModuleSource module = build();
    return module;
}

} // namespace minidriver
