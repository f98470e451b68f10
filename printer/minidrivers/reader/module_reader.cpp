// A whole module through a resource loader, and the text path the driver takes with it.
#include "module_reader.h"

namespace minidriver {

namespace {

// More than any module has; bounds the search for the last font or table.
constexpr uint16_t kMaxResources = 4096;

} // namespace

// One buffer serves all loads, which works because the readers copy what they keep.
bool read_module(const ResourceLoader &load, Module &out, std::string &error) {
    out = Module{};
    std::vector<uint8_t> data;
    if (!load(kTypeGpc, 1, data)) {
        error = "no GPC table";
        return false;
    }
    if (!read_gpc(data, out.gpc, error))
        return false;
    if (!load(kTypeGpc, 2, data)) {
        error = "no NT extension block";
        return false;
    }
    if (!read_nt_extension(data, out.nt, error))
        return false;
    // Ids run from 1 to the first one the loader lacks, so a gap ends the search. That keeps font
    // id equal to position + 1, which text_bytes relies on.
    for (uint16_t id = 1; id < kMaxResources && load(kTypeFont, id, data); ++id) {
        DeviceFont f;
        if (!read_device_font(data, f, error)) {
            error = "font " + std::to_string(id) + ": " + error;
            return false;
        }
        out.fonts.push_back(std::move(f));
    }
    for (uint16_t id = 1; id < kMaxResources && load(kTypeGlyphs, id, data); ++id) {
        GlyphTable t;
        if (!read_glyph_table(data, t, error)) {
            error = "glyph table " + std::to_string(id) + ": " + error;
            return false;
        }
        out.glyphTables.push_back(std::move(t));
    }
    return true;
}

std::optional<std::vector<uint8_t>> text_bytes(const Module &module, size_t model, uint16_t fontId,
                                               std::u16string_view text) {
    // Id 0 is refused because ids start at 1 and the subtraction below would wrap.
    if (model >= module.gpc.models.size() || fontId == 0 || fontId > module.fonts.size())
        return std::nullopt;
    uint32_t table = module.fonts[fontId - 1].glyphTable;
    if (table == 0)
        table = uint32_t(module.gpc.models[model].sDefaultCTT);
    // A negative default table turns into a huge unsigned number in the cast, so the range test
    // rejects it as well.
    if (table == 0 || table > module.glyphTables.size())
        return std::nullopt;
    std::vector<uint8_t> out;
    // Looks up each 16-bit unit by itself. One missing glyph discards the whole result, so no
    // partial text is returned.
    for (char16_t c : text) {
        auto bytes = glyph_bytes(module.glyphTables[table - 1], c);
        if (!bytes)
            return std::nullopt;
        out.insert(out.end(), bytes->begin(), bytes->end());
    }
    return out;
}

} // namespace minidriver
