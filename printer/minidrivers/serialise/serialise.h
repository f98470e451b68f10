// Turns a module's source tables into the exact bytes of its resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_source.h"

namespace minidriver {

using Bytes = std::vector<uint8_t>;

// A command descriptor, padded to an even length so that the next one starts on a word.
Bytes encode_command(const Command &command);

Bytes serialise_gpc(const ModuleSource &module);
Bytes serialise_nt_extension(const ModuleSource &module);
Bytes serialise_font(const ModuleSource &module, const FontSource &font);
Bytes serialise_glyph_table(const GlyphTableSource &table);

// The resource script: the binary resources by file name (font_NNN.bin and so on, relative to
// blobDir), the string table and the version block, all under language 1033.
std::string resource_script(const ModuleSource &module, const std::string &blobDir);

// File names of the binary resources inside the generator's output folder.
std::string gpc_file();
std::string nt_extension_file();
std::string font_file(size_t fontId);
std::string glyph_file(size_t tableId);

} // namespace minidriver
