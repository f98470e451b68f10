// The readable source form of a printer description module: every value the raster printer
// driver reads from the module, written as typed tables. The serialiser turns one ModuleSource
// into the module's binary resources; nothing else in the module is hand-written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace minidriver {

struct Point {
    int16_t x = 0;
    int16_t y = 0;
};

struct Rect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

// How the driver scales one command parameter before it is sent.
struct ParamDesc {
    int16_t fMode = 0;
    int16_t sUnitDiv = 1;
    int16_t sUnitMult = 1;
    int16_t sUnitAdd = 0;
    int16_t sPreAdd = 0;
    int16_t sMax = 0;
    int16_t sMin = 0;

    bool operator==(const ParamDesc &) const = default;
};

// A printer command as it is sent. The byte pairs 0x25 0x63 and 0x25 0x6C stand for the
// command's parameter (one byte, or 16 bits little-endian). No bytes: the record has no command.
struct Command {
    std::vector<uint8_t> bytes;
    std::vector<ParamDesc> params;

    bool present() const { return !bytes.empty(); }
    bool operator==(const Command &) const = default;
};

inline Command cmd(std::initializer_list<uint8_t> bytes) {
    return Command{bytes, {}};
}
inline Command cmd(std::initializer_list<uint8_t> bytes, ParamDesc param) {
    return Command{bytes, {param}};
}
inline const Command none{};

// A font list: an inclusive range of font ids followed by single ids.
struct FontList {
    uint16_t first = 0;
    uint16_t last = 0;
    std::vector<uint16_t> singles;
};

// The index lists hold 1-based record numbers; the record references (pageControl and so on)
// are 0-based, -1 meaning none.
struct ModelSource {
    int16_t nameId = 0;
    uint16_t fGeneral = 0;
    uint16_t fCurves = 0;
    uint16_t fLines = 0;
    uint16_t fPolygonals = 0;
    uint16_t fText = 0;
    uint16_t fClip = 0;
    uint16_t fRaster = 0;
    uint16_t fLText = 0;
    int16_t leftMargin = 0;
    int16_t maxPhysWidth = 0;
    Point ptMax;
    Point ptMin;
    int16_t defaultFont = 0;
    int16_t lookAhead = 0;
    int16_t maxFontsPage = -1;
    int16_t cartSlots = 0;
    int16_t defaultCtt = 0;
    FontList portraitFonts;
    std::vector<uint16_t> resolutions;
    std::vector<uint16_t> paperSizes;
    std::vector<uint16_t> paperSources;
    int16_t pageControl = 0;
    int16_t cursorMove = 0;
    int16_t fontSim = 0;
    int16_t rectFill = -1;
    int16_t downloadInfo = -1;
};

struct ResolutionSource {
    int16_t nameId = 0;
    uint16_t fDump = 0;
    uint16_t fBlockOut = 0;
    uint16_t fCursor = 0;
    int16_t ditherBrush = 0;
    Point textScale;
    Point scaleFac;
    int16_t pins = 0;
    int16_t pinsPerPass = 0;
    int16_t textYOffset = 0;
    int16_t minBlankSkip = 0;
    int16_t spotDiameter = 0;
    Command select;
    Command beginGraphics;
    Command endGraphics;
    Command sendBlock;
    Command endBlock;
};

struct PaperSizeSource {
    int16_t nameId = 0;
    uint16_t fGeneral = 0;
    uint16_t fPaperType = 0;
    Point size;
    Rect margins;
    Point cursorOrig;
    Point landscapeCursorOrig;
    Command select;
};

struct PaperSourceSource {
    int16_t nameId = 0;
    uint16_t fGeneral = 0;
    uint16_t fPaperType = 0;
    int16_t topMargin = 0;
    int16_t bottomMargin = 0;
    int16_t binAdjust = 0;
    Command select;
};

struct PageControlSource {
    int16_t maxCopies = 0;
    uint16_t fGeneral = 0;
    std::vector<uint16_t> order;
    Command beginDoc;
    Command beginPage;
    Command duplexOn;
    Command endDoc;
    Command endPage;
    Command duplexOff;
    Command abort;
    Command portrait;
    Command landscape;
    Command multipleCopies;
    Command duplexVertical;
    Command duplexHorizontal;
    Command printDirection;
    Command jobSeparation;
};

struct CursorMoveSource {
    uint16_t fGeneral = 0;
    uint16_t fXMove = 0;
    uint16_t fYMove = 0;
    Command xAbsolute;
    Command xRelative;
    Command xRelativeLeft;
    Command yAbsolute;
    Command yRelative;
    Command yRelativeUp;
    Command lineSpacing;
    Command xyRelative;
    Command xyAbsolute;
    Command carriageReturn;
    Command lineFeed;
    Command formFeed;
    Command backspace;
    Command unidirectionalOn;
    Command unidirectionalOff;
    Command pushPosition;
    Command popPosition;
};

struct FontSimSource {
    uint16_t fGeneral = 0;
    int16_t boldExtra = 0;
    int16_t italicExtra = 0;
    int16_t boldItalicExtra = 0;
    Command boldOn;
    Command boldOff;
    Command italicOn;
    Command italicOff;
    Command underlineOn;
    Command underlineOff;
    Command doubleUnderlineOn;
    Command doubleUnderlineOff;
    Command strikeOn;
    Command strikeOff;
    Command whiteTextOn;
    Command whiteTextOff;
    Command singleByte;
    Command doubleByte;
    Command verticalOn;
    Command verticalOff;
};

// One resident device font. Sizes are in the font's own dots; the cell is the design grid.
struct FontSource {
    std::string face;
    uint16_t xRes = 0;
    uint16_t yRes = 0;
    int16_t cellWidth = 0;
    int16_t cellHeight = 0;
    int16_t lineGap = 0;
    uint8_t firstChar = 0x20;
    uint8_t lastChar = 0xFF;
    uint8_t defaultChar = 0x2E;
    uint8_t pitchAndFamily = 0x31;
    uint32_t glyphTable = 0; // 0: the model's default table
    int16_t yAdjust = 0;
    int16_t yMove = 0;
    int16_t translation = -1;
    Command select;
    Command deselect;
};

enum class GlyphForm : uint16_t { Direct = 10, Offset = 13 };

// One character of a glyph translation table: the Unicode character, the Windows-1252 byte
// value that gives its glyph index, and the bytes the printer receives for it.
struct GlyphEntry {
    char16_t unicode = 0;
    uint8_t codeByte = 0;
    std::vector<uint8_t> send;
};

struct GlyphTableSource {
    GlyphForm form = GlyphForm::Direct;
    char16_t firstChar = 0;
    char16_t lastChar = 0;
    uint32_t declaredGlyphs = 0;
    std::vector<GlyphEntry> entries; // in Unicode order
};

// GDI's COLORINFO values in units of 1/10000, in its order, and the halftone set-up.
struct ModelColour {
    std::array<int32_t, 30> colorInfo{};
    uint32_t devicePelSize = 0;
    uint32_t patternSize = 0;
};

struct StringSource {
    uint16_t id = 0;
    std::string text;
};

struct VersionSource {
    std::array<uint16_t, 4> number{};
    std::string text;
    std::string description;
};

struct ModuleSource {
    std::string name; // upper case, without extension, e.g. "JXA4100E"
    uint16_t gpcVersion = 0;
    Point master;
    uint32_t loHeap = 0;
    std::vector<ModelSource> models;
    std::vector<ResolutionSource> resolutions;
    std::vector<PaperSizeSource> paperSizes;
    std::vector<PaperSourceSource> paperSources;
    std::vector<PageControlSource> pageControls;
    std::vector<CursorMoveSource> cursorMoves;
    std::vector<FontSimSource> fontSims;
    std::vector<FontSource> fonts;             // font id = position + 1
    std::vector<GlyphTableSource> glyphTables; // table id = position + 1
    std::vector<ModelColour> modelColours;     // empty: no per-model data
    std::vector<StringSource> strings;
    VersionSource version;
};

const ModuleSource &jxa4100e();
const ModuleSource &jxa570s();
const ModuleSource &jxa2400();

// The module of that name ("JXA4100E", ...), or nullptr.
const ModuleSource *module_by_name(const std::string &name);

} // namespace minidriver
