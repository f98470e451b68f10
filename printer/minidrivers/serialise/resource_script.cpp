// The resource script that both builds compile: binary resources by file, strings and version
// as script statements, all under LANGUAGE 9, 1 (1033).
#include <cstdio>
#include <sstream>

#include "serialise.h"

namespace minidriver {

namespace {

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    return out + "\"";
}

std::string numbered(const char *pattern, size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

} // namespace

std::string gpc_file() {
    return "gpc.bin";
}
std::string nt_extension_file() {
    return "ntext.bin";
}
std::string font_file(size_t fontId) {
    return numbered("font_%03zu.bin", fontId);
}
std::string glyph_file(size_t tableId) {
    return numbered("glyphs_%02zu.bin", tableId);
}

std::string resource_script(const ModuleSource &m, const std::string &blobDir) {
    std::ostringstream rc;
    auto file = [&](const std::string &name) { return quoted(blobDir + "/" + name); };
    rc << "// Generated from the module's source tables; do not edit.\n";
    rc << "LANGUAGE 9, 1\n\n";
    rc << "1 257 " << file(gpc_file()) << "\n";
    rc << "2 257 " << file(nt_extension_file()) << "\n";
    for (size_t i = 1; i <= m.fonts.size(); ++i)
        rc << i << " 258 " << file(font_file(i)) << "\n";
    for (size_t i = 1; i <= m.glyphTables.size(); ++i)
        rc << i << " 259 " << file(glyph_file(i)) << "\n";

    rc << "\nSTRINGTABLE\nBEGIN\n";
    for (const auto &s : m.strings)
        rc << "    " << s.id << " " << quoted(s.text) << "\n";
    rc << "END\n\n";

    const auto &v = m.version;
    const std::string number = std::to_string(v.number[0]) + "," + std::to_string(v.number[1]) + "," +
                               std::to_string(v.number[2]) + "," + std::to_string(v.number[3]);
    rc << "1 VERSIONINFO\n"
       << "FILEVERSION " << number << "\n"
       << "PRODUCTVERSION " << number << "\n"
       << "FILEFLAGSMASK 0x3F\n"
       << "FILEFLAGS 0x0\n"
       << "FILEOS 0x40004\n"  // VOS_NT_WINDOWS32
       << "FILETYPE 0x3\n"    // VFT_DRV
       << "FILESUBTYPE 0x1\n" // VFT2_DRV_PRINTER
       << "BEGIN\n"
       << "    BLOCK \"StringFileInfo\"\n"
       << "    BEGIN\n"
       << "        BLOCK \"040904B0\"\n"
       << "        BEGIN\n"
       << "            VALUE \"FileDescription\", " << quoted(v.description) << "\n"
       << "            VALUE \"FileVersion\", " << quoted(v.text) << "\n"
       << "            VALUE \"InternalName\", " << quoted(m.name) << "\n"
       << "            VALUE \"OriginalFilename\", " << quoted(m.name + ".DLL") << "\n"
       << "            VALUE \"ProductVersion\", " << quoted(v.text) << "\n"
       << "        END\n"
       << "    END\n"
       << "    BLOCK \"VarFileInfo\"\n"
       << "    BEGIN\n"
       << "        VALUE \"Translation\", 0x409, 1200\n"
       << "    END\n"
       << "END\n";
    return rc.str();
}

} // namespace minidriver
