// Feeds one input to every resource reader of the description modules, and follows what each
// one accepts the way the driver would: lists, commands rendered with parameters, glyph lookups.
#include <cstddef>
#include <cstdint>
#include <span>

#include "module_reader.h"

using namespace minidriver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    std::string error;
    const int params[] = {0x1234, -7, 300};

    Gpc gpc;
    if (read_gpc(in, gpc, error)) {
        for (const auto &m : gpc.models)
            (void)expand_font_list(m.lists[MD_OI_PORT_FONTS]);
        for (const auto &cm : gpc.cursorMoves)
            for (const auto &c : cm.commands)
                if (c)
                    (void)render_command(*c, params);
    }

    NtExtension nt;
    (void)read_nt_extension(in, nt, error);

    DeviceFont font;
    if (read_device_font(in, font, error))
        (void)render_command(font.select, params);

    GlyphTable table;
    if (read_glyph_table(in, table, error)) {
        for (const auto &run : table.runs)
            for (unsigned i = 0; i < run.count && i < 512; ++i) {
                (void)glyph_bytes(table, char16_t(run.first + i));
                (void)glyph_index(table, char16_t(run.first + i));
            }
        (void)glyph_bytes(table, u'A');
    }
    return 0;
}
