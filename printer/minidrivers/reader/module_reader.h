// Reads a printer description module the way the raster printer driver does: the GPC table
// (header, record arrays by their header entries, heap lists, command descriptors), the NT
// extension block, the device fonts and the glyph translation tables. Every reader checks
// bounds and reports malformed data instead of reading past it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpc_format.h"
#include "module_source.h"

namespace minidriver {

struct CommandDescriptor {
    uint8_t fType = 0;
    uint8_t cbId = 0;
    std::vector<uint8_t> bytes;
    std::vector<ParamDesc> params;
};
using CommandRef = std::optional<CommandDescriptor>; // nullopt: no command (offset 0xFFFF)

struct GpcHeaderEntry {
    uint16_t offset = 0;
    int16_t size = 0;
    int16_t count = 0;
};

struct GpcHeader {
    int16_t magic = 0;
    uint16_t version = 0;
    Point master;
    uint32_t loHeap = 0;
    uint32_t fileSize = 0;
    uint16_t fTechnology = 0;
    uint16_t fGeneral = 0;
    int16_t maxHE = 0;
    std::array<GpcHeaderEntry, kHeaderEntrySlots> entries{};
};

struct GpcModel {
    int16_t cbSize = 0;
    int16_t sIDS = 0;
    uint16_t fGeneral = 0, fCurves = 0, fLines = 0, fPolygonals = 0, fText = 0, fClip = 0, fRaster = 0,
             fLText = 0;
    int16_t sLeftMargin = 0;
    int16_t sMaxPhysWidth = 0;
    Point ptMax;
    Point ptMin;
    int16_t sDefaultFontID = 0, sLookAhead = 0, sMaxFontsPage = 0, sCartSlots = 0, sDefaultCTT = 0;
    std::array<uint16_t, MD_OI_COUNT> rgoi{};
    std::array<int16_t, MD_I_COUNT> rgi{};
    std::array<std::vector<uint16_t>, MD_OI_COUNT> lists; // the heap lists without their 0
};

struct GpcResolution {
    int16_t cbSize = 0;
    int16_t sIDS = 0;
    uint16_t fDump = 0, fBlockOut = 0, fCursor = 0;
    int16_t iDitherBrush = 0;
    Point ptTextScale;
    Point ptScaleFac;
    int16_t sNPins = 0, sPinsPerPass = 0, sTextYOffset = 0, sMinBlankSkip = 0, sSpotDiameter = 0;
    std::array<CommandRef, kResolutionCommands>
        commands; // select, begin, end graphics, send block, end block
};

struct GpcPaperSize {
    int16_t cbSize = 0;
    int16_t sPaperSizeID = 0;
    uint16_t fGeneral = 0, fPaperType = 0;
    Point ptSize;
    Rect rcMargins;
    Point ptCursorOrig;
    Point ptLCursorOrig;
    CommandRef select;
    uint16_t reserved = 0;
};

struct GpcPaperSource {
    int16_t cbSize = 0;
    int16_t sPaperSourceID = 0;
    uint16_t fGeneral = 0, fPaperType = 0;
    int16_t sTopMargin = 0, sBottomMargin = 0, sBinAdjust = 0;
    CommandRef select;
};

struct GpcPageControl {
    int16_t cbSize = 0;
    int16_t sMaxCopyCount = 0;
    uint16_t fGeneral = 0;
    uint16_t orgwOrder = 0;
    std::vector<uint16_t> order;
    std::array<CommandRef, kPageControlCommands> commands;
};

struct GpcCursorMove {
    int16_t cbSize = 0;
    uint16_t reserved = 0;
    uint16_t fGeneral = 0, fXMove = 0, fYMove = 0;
    std::array<CommandRef, kCursorMoveCommands> commands;
};

struct GpcFontSim {
    int16_t cbSize = 0;
    uint16_t reserved = 0;
    uint16_t fGeneral = 0;
    int16_t sBoldExtra = 0, sItalicExtra = 0, sBoldItalicExtra = 0;
    std::array<CommandRef, kFontSimCommands> commands;
};

// Command slots by name, for readable tests and callers.
enum PageControlCommand : int {
    PC_BEGIN_DOC,
    PC_BEGIN_PAGE,
    PC_DUPLEX_ON,
    PC_END_DOC,
    PC_END_PAGE,
    PC_DUPLEX_OFF,
    PC_ABORT,
    PC_PORTRAIT,
    PC_LANDSCAPE,
    PC_MULT_COPIES,
    PC_DUPLEX_VERT,
    PC_DUPLEX_HORZ,
    PC_PRINT_DIR,
    PC_JOB_SEP,
};
enum CursorMoveCommand : int {
    CM_X_ABS,
    CM_X_REL,
    CM_X_REL_LEFT,
    CM_Y_ABS,
    CM_Y_REL,
    CM_Y_REL_UP,
    CM_LINESPACING,
    CM_XY_REL,
    CM_XY_ABS,
    CM_CR,
    CM_LF,
    CM_FF,
    CM_BS,
    CM_UNI_DIR,
    CM_UNI_DIR_OFF,
    CM_PUSH_POS,
    CM_POP_POS,
};
enum FontSimCommand : int {
    FS_BOLD_ON,
    FS_BOLD_OFF,
    FS_ITALIC_ON,
    FS_ITALIC_OFF,
    FS_UNDERLINE_ON,
    FS_UNDERLINE_OFF,
    FS_DBL_UNDERLINE_ON,
    FS_DBL_UNDERLINE_OFF,
    FS_STRIKETHRU_ON,
    FS_STRIKETHRU_OFF,
    FS_WHITE_TEXT_ON,
    FS_WHITE_TEXT_OFF,
    FS_SINGLE_BYTE,
    FS_DOUBLE_BYTE,
    FS_VERT_ON,
    FS_VERT_OFF,
};
enum ResolutionCommand : int {
    RES_SELECT,
    RES_BEGIN_GRAPHICS,
    RES_END_GRAPHICS,
    RES_SEND_BLOCK,
    RES_END_BLOCK
};

struct Gpc {
    GpcHeader header;
    std::vector<GpcModel> models;
    std::vector<GpcResolution> resolutions;
    std::vector<GpcPaperSize> paperSizes;
    std::vector<GpcPaperSource> paperSources;
    std::vector<GpcPageControl> pageControls;
    std::vector<GpcCursorMove> cursorMoves;
    std::vector<GpcFontSim> fontSims;
};

struct NtModelData {
    std::array<uint16_t, 4> offsets{};
    uint16_t colourSize = 0, colourVersion = 0;
    std::array<int32_t, 30> colorInfo{};
    uint16_t halftoneSize = 0, halftoneVersion = 0;
    uint32_t devicePelSize = 0, patternSize = 0;
};

struct NtExtension {
    std::array<uint8_t, 4> id{};
    uint32_t version = 0;
    uint32_t flags = 0;
    uint16_t headerSize = 0, models = 0, entriesPerModel = 0;
    std::vector<NtModelData> perModel;
};

struct IfiMetrics {
    uint32_t cjThis = 0, cjIfiExtra = 0;
    std::u16string familyName, styleName, faceName, uniqueName;
    uint8_t jWinCharSet = 0, jWinPitchAndFamily = 0;
    uint16_t usWinWeight = 0;
    uint32_t flInfo = 0;
    uint16_t fsSelection = 0, fsType = 0;
    int16_t fwdUnitsPerEm = 0, fwdLowestPPEm = 0, fwdWinAscender = 0, fwdWinDescender = 0;
    int16_t fwdMacAscender = 0, fwdMacDescender = 0, fwdMacLineGap = 0;
    int16_t fwdTypoAscender = 0, fwdTypoDescender = 0, fwdTypoLineGap = 0;
    int16_t fwdAveCharWidth = 0, fwdMaxCharInc = 0, fwdCapHeight = 0, fwdXHeight = 0;
    std::array<int16_t, 8> scripts{}; // sub- and superscript sizes and offsets
    int16_t fwdUnderscoreSize = 0, fwdUnderscorePosition = 0, fwdStrikeoutSize = 0, fwdStrikeoutPosition = 0;
    uint8_t chFirstChar = 0, chLastChar = 0, chDefaultChar = 0, chBreakChar = 0;
    uint16_t wcFirstChar = 0, wcLastChar = 0, wcDefaultChar = 0, wcBreakChar = 0;
    int32_t aspectX = 0, aspectY = 0;
    std::array<int32_t, 4> fontBox{};
    std::string vendor;
};

struct DeviceFont {
    uint32_t headerSize = 0;
    uint16_t capabilities = 0, fontType = 0;
    uint32_t ifiOffset = 0, selectOffset = 0, deselectOffset = 0, widthTableOffset = 0, reserved = 0;
    uint32_t glyphTable = 0;
    uint16_t xRes = 0, yRes = 0;
    int16_t yAdjust = 0, yMove = 0;
    uint16_t reserved2 = 0;
    int16_t translation = 0;
    bool trailingZeros = false; // the 16 bytes that close the header
    IfiMetrics ifi;
    CommandDescriptor select;
    std::optional<CommandDescriptor> deselect;
};

struct GlyphRun {
    char16_t first = 0;
    uint16_t count = 0;
    uint32_t handlesOffset = 0;
};

struct GlyphTable {
    uint16_t type = 0;
    uint16_t magic = 0;
    uint32_t size = 0;
    char16_t firstChar = 0, lastChar = 0;
    uint32_t cjThis = 0, flAccel = 0, glyphs = 0;
    std::vector<GlyphRun> runs;
    std::vector<uint32_t> handles; // per run, in run order
    std::vector<uint8_t> raw;      // the whole resource, for the byte strings
};

bool read_gpc(std::span<const uint8_t> data, Gpc &out, std::string &error);
bool read_nt_extension(std::span<const uint8_t> data, NtExtension &out, std::string &error);
bool read_device_font(std::span<const uint8_t> data, DeviceFont &out, std::string &error);
bool read_glyph_table(std::span<const uint8_t> data, GlyphTable &out, std::string &error);

// The command descriptor at `at` of `data`; advances nothing, checks everything.
bool read_command(std::span<const uint8_t> data, size_t at, CommandDescriptor &out, std::string &error);

// The bytes the printer receives for a character, or nullopt when the table lacks it.
std::optional<std::vector<uint8_t>> glyph_bytes(const GlyphTable &table, char16_t unicode);
// The glyph index (bits 16-23 of the handle) of a character, or nullopt.
std::optional<uint8_t> glyph_index(const GlyphTable &table, char16_t unicode);

// The bytes sent for a command with its parameters in order, each scaled by its parameter
// descriptor when it has one.
std::vector<uint8_t> render_command(const CommandDescriptor &command, std::span<const int> params);

// A font list as the font ids it names: the range, then the single ids.
std::vector<uint16_t> expand_font_list(const std::vector<uint16_t> &list);

// A whole module from a resource loader (type, id → bytes; false when absent).
using ResourceLoader = std::function<bool(uint16_t type, uint16_t id, std::vector<uint8_t> &out)>;

struct Module {
    Gpc gpc;
    NtExtension nt;
    std::vector<DeviceFont> fonts;       // font id = position + 1
    std::vector<GlyphTable> glyphTables; // table id = position + 1
};

bool read_module(const ResourceLoader &load, Module &out, std::string &error);

// The bytes a model sends for text in one of its fonts: the font's glyph table, or the
// model's default table when the font names none. nullopt for a character without a glyph.
std::optional<std::vector<uint8_t>> text_bytes(const Module &module, size_t model, uint16_t fontId,
                                               std::u16string_view text);

} // namespace minidriver
