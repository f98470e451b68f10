// Windows build check, run on the build host: the module DLL carries exactly the resources
// that its resource script compiles to (the same compiled script the Linux module embeds),
// all in language 1033, with the GPC table, NT extension, strings and version among them.
//   check_module_resources MODULE.DLL MODULE.res
#include <cstdio>
#include <fstream>
#include <iterator>

#include "resource_set.h"

using namespace minidriver;

namespace {

// Fails only if the file can't be opened. An empty file loads as an empty vector and is left for
// the resource readers to judge.
bool load(const char *path, std::vector<uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

// Exits with 2 for wrong usage, 1 for an unreadable input or any fault, and 0 when everything
// matches. Once both files are read, faults are counted rather than ending the run, so one run
// lists them all.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: check_module_resources MODULE.DLL MODULE.res\n");
        return 2;
    }
    std::vector<uint8_t> dll, res;
    if (!load(argv[1], dll) || !load(argv[2], res)) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    ResourceSet fromDll, fromRes;
    std::string error;
    if (!read_pe_resources(dll, fromDll, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!read_res_file(res, fromRes, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    int faults = 0;
    // This direction finds resources the DLL lacks or holds with other bytes; the loop after it
    // finds those the script never had.
    for (const auto &[key, data] : fromRes) {
        auto it = fromDll.find(key);
        if (it == fromDll.end()) {
            std::fprintf(stderr, "missing resource %u/%u/%u\n", key.type, key.name, key.language);
            ++faults;
        } else if (it->second != data) {
            std::fprintf(stderr, "resource %u/%u/%u differs (%zu bytes, expected %zu)\n", key.type, key.name,
                         key.language, it->second.size(), data.size());
            ++faults;
        }
    }
    for (const auto &[key, data] : fromDll) {
        if (!fromRes.count(key)) {
            std::fprintf(stderr, "extra resource %u/%u/%u\n", key.type, key.name, key.language);
            ++faults;
        }
        // Tested apart from the comparison, because a wrong language in both files would match. An
        // extra resource in another language counts as two faults.
        if (key.language != 1033) {
            std::fprintf(stderr, "resource %u/%u in language %u\n", key.type, key.name, key.language);
            ++faults;
        }
    }
    // Two empty sets would compare as equal, so the essential resources are asked for by name; an
    // empty pair gives six faults here. Types 6 and 16 are the Windows string table and version
    // types.
    const ResourceKey required[] = {{257, 1, 1033}, {257, 2, 1033}, {258, 1, 1033},
                                    {259, 1, 1033}, {6, 1, 1033},   {16, 1, 1033}};
    for (const auto &key : required) {
        if (!fromDll.count(key)) {
            std::fprintf(stderr, "required resource %u/%u/%u absent\n", key.type, key.name, key.language);
            ++faults;
        }
    }
    std::printf("%s: %zu resources, %d faults\n", argv[1], fromDll.size(), faults);
    return faults == 0 ? 0 : 1;
}
