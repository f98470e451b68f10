// Build-time generator: writes one module's binary resources and its resource script.
//   minidriver_gen MODULE OUTDIR
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "serialise.h"

namespace {

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open also fails the write, so one test covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

// Returns 2 for a wrong argument count or an unknown module, 1 when generating or writing fails,
// and 0 on success.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: minidriver_gen MODULE OUTDIR\n");
        return 2;
    }
    using namespace minidriver;
    const ModuleSource *m = module_by_name(argv[1]);
    if (!m) {
        std::fprintf(stderr, "minidriver_gen: unknown module %s\n", argv[1]);
        return 2;
    }
    const std::string dir = argv[2];
    // Files are written one at a time, so a failure leaves the earlier ones behind. The output
    // folder has to exist, as ofstream does not create it.
    try {
        write_file(dir + "/" + gpc_file(), serialise_gpc(*m));
        write_file(dir + "/" + nt_extension_file(), serialise_nt_extension(*m));
        // Ids start at 1: fonts[0] becomes font_001.bin, the same number the resource script uses.
        for (size_t i = 0; i < m->fonts.size(); ++i)
            write_file(dir + "/" + font_file(i + 1), serialise_font(*m, m->fonts[i]));
        for (size_t i = 0; i < m->glyphTables.size(); ++i)
            write_file(dir + "/" + glyph_file(i + 1), serialise_glyph_table(m->glyphTables[i]));
        // The script refers to the binaries through the folder path as given on the command line.
        const std::string rc = resource_script(*m, dir);
        write_file(dir + "/" + m->name + ".rc", std::vector<uint8_t>(rc.begin(), rc.end()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "minidriver_gen %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
