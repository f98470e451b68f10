/*
 * Loads the built modules on a simulated Windows machine and compares what they contain with
 * expected values. Strings and resources are fetched through the handles that module_handle
 * caches, and module_named hands load_resource to read_module as its loader and keeps the parsed
 * result. The checks on commands, header entries and glyphs work on such parsed records, with
 * command bytes written as hex text. Expected glyph maps are built from iconv's code pages, so
 * they do not depend on the reader under test. Both caches last until the program ends, so tests
 * share handles and parsed modules.
 */
#include "module_fixture.h"

#include <algorithm>

#include <iconv.h>

#include <stdexcept>
#include <map>

#include <winapi_sim.h>

namespace minidriver::test {

std::vector<uint8_t> hex(std::string_view text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        // Spaces are skipped wherever they stand, so "1B3D" and "1B 3D" give the same bytes; only
        // a completed pair of digits produces one.
        if (c == ' ')
            continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            out.push_back(uint8_t(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

HMODULE module_handle(const std::string &module) {
    // One simulated machine for the whole test program; the modules come from the build.
    static winapi_sim::ScopedRoot root;
    // Declared after the root, so the root exists before the first LoadLibraryW call and is
    // destroyed after this map.
    static std::map<std::string, HMODULE> loaded;
    auto it = loaded.find(module);
    if (it == loaded.end()) {
        const std::string file = module + ".DLL";
        const std::u16string wide(file.begin(), file.end());
        // A failed load is stored as nullptr too, so later calls return it without trying again.
        it = loaded.emplace(module, LoadLibraryW(wide.c_str())).first;
    }
    return it->second;
}

bool load_resource(const std::string &module, uint16_t type, uint16_t id, std::vector<uint8_t> &out) {
    const HMODULE h = module_handle(module);
    if (!h)
        return false;
    // Asks for exactly kLanguage. On this and the other failure paths out keeps its old contents.
    const HRSRC found = FindResourceExW(h, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), kLanguage);
    if (!found)
        return false;
    const HGLOBAL data = LoadResource(h, found);
    const auto *bytes = static_cast<const uint8_t *>(LockResource(data));
    if (!bytes)
        return false;
    // Copies the bytes, so callers may alter or resize their vector without touching the loaded
    // module.
    out.assign(bytes, bytes + SizeofResource(h, found));
    return true;
}

std::u16string load_string(const std::string &module, UINT id) {
    WCHAR buf[256] = {};
    // The 256 includes the terminator, so at most 255 characters come back. An id without a string
    // gives 0 and thus an empty result.
    const int n = LoadStringW(module_handle(module), id, buf, 256);
    return std::u16string(buf, size_t(n));
}

const Module &module_named(const std::string &name) {
    static std::map<std::string, Module> modules;
    auto it = modules.find(name);
    if (it == modules.end()) {
        Module m;
        std::string error;
        const bool ok =
            read_module([&](uint16_t type, uint16_t id,
                            std::vector<uint8_t> &out) { return load_resource(name, type, id, out); },
                        m, error);
        EXPECT_TRUE(ok) << name << ": " << error;
        it = modules.emplace(name, std::move(m)).first;
    }
    // A std::map does not move its elements, so this reference stays valid when other modules are
    // added later.
    return it->second;
}

void expect_commands(const CommandRef *commands, size_t count, const std::map<int, const char *> &want,
                     const std::set<int> &skip) {
    for (size_t c = 0; c < count; ++c) {
        if (skip.count(int(c)))
            continue;
        auto it = want.find(int(c));
        // A slot missing from want is passed as nullptr, which makes command_is demand that it
        // holds no command.
        EXPECT_TRUE(command_is(commands[c], it == want.end() ? nullptr : it->second)) << "command " << c;
    }
}

size_t expect_header_entries(const GpcHeader &header, const std::map<int, std::pair<int, int>> &used) {
    size_t recordsEnd = 0;
    for (int kind = 0; kind < kHeaderEntrySlots; ++kind) {
        const auto &e = header.entries[size_t(kind)];
        auto it = used.find(kind);
        EXPECT_EQ(e.size, it == used.end() ? 0 : it->second.first) << kind;
        EXPECT_EQ(e.count, it == used.end() ? 0 : it->second.second) << kind;
        if (it == used.end()) {
            EXPECT_EQ(e.offset, 0) << kind;
        }
        // Takes the furthest end, so the order of the arrays does not matter: 3 records of 20
        // bytes at offset 100 end at 160. Entries that are all zero add nothing.
        recordsEnd = std::max(recordsEnd, size_t(e.offset) + size_t(e.size) * size_t(e.count));
    }
    return recordsEnd;
}

::testing::AssertionResult command_is(const CommandRef &command, const char *hexBytes) {
    if (!hexBytes) {
        if (command)
            return ::testing::AssertionFailure() << "has a command, expected none";
        return ::testing::AssertionSuccess();
    }
    if (!command)
        return ::testing::AssertionFailure() << "no command, expected " << hexBytes;
    if (command->bytes != hex(hexBytes))
        return ::testing::AssertionFailure() << "command bytes differ from " << hexBytes;
    if (command->fType != 0 || command->cbId != 0 || !command->params.empty())
        return ::testing::AssertionFailure() << "command " << hexBytes << " has parameter descriptors";
    return ::testing::AssertionSuccess();
}

std::vector<uint16_t> model_fonts(const GpcModel &model) {
    return expand_font_list(model.lists[MD_OI_PORT_FONTS]);
}

std::vector<uint16_t> range(uint16_t first, uint16_t last) {
    std::vector<uint16_t> v;
    // The wider counter lets the loop end when last is 0xFFFF, where a uint16_t would wrap to 0. A
    // first above last gives an empty list.
    for (unsigned i = first; i <= last; ++i)
        v.push_back(uint16_t(i));
    return v;
}

namespace {

// Converts with iconv; false when the converter rejects the input.
bool convert(const char *to, const char *from, std::string in, std::string &out) {
    iconv_t cd = iconv_open(to, from);
    // A missing converter is a fault of the test machine, so it throws instead of looking like a
    // character the code page lacks.
    if (cd == iconv_t(-1))
        throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
    // Room enough for the single characters converted here; output that did not fit would make
    // iconv fail and the result false.
    char buf[16];
    char *inp = in.data();
    size_t inLeft = in.size();
    char *outp = buf;
    size_t outLeft = sizeof buf;
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft != 0)
        return false;
    out.assign(buf, size_t(outp - buf));
    return true;
}

} // namespace

char16_t windows1252(uint8_t byte) {
    std::string out;
    if (!convert("UTF-16LE", "CP1252", std::string(1, char(byte)), out) || out.size() != 2)
        return 0;
    // Byte 0x80 converts to AC 20, which gives U+20AC. The uint8_t casts stop a signed char from
    // spreading its sign bit over the high byte.
    return char16_t(uint8_t(out[0]) | uint8_t(out[1]) << 8);
}

int cp850(char16_t unicode) {
    // Low byte first, to match the UTF-16LE named below: U+00E9 becomes E9 00 and converts to
    // 0x82.
    std::string in = {char(unicode & 0xFF), char(unicode >> 8)};
    std::string out;
    if (!convert("IBM850", "UTF-16LE", in, out) || out.size() != 1)
        return -1;
    return uint8_t(out[0]);
}

GlyphMap windows1252_map(uint8_t firstByte, const std::set<uint8_t> &fromC1) {
    GlyphMap map;
    for (unsigned b = firstByte; b <= 0xFF; ++b) {
        // Bytes the code page leaves undefined must be in fromC1; otherwise windows1252 returns 0
        // and the check below fails.
        const char16_t u = fromC1.count(uint8_t(b)) ? char16_t(b) : windows1252(uint8_t(b));
        EXPECT_NE(u, 0) << "byte " << b << " has no character";
        // With firstByte 0x20, byte 0x41 sends 0x41 and has index 0x21.
        map[u] = ExpectedGlyph{{uint8_t(b)}, uint8_t(b - firstByte)};
    }
    return map;
}

void expect_glyphs(const GlyphTable &table, const GlyphMap &expected) {
    std::set<char16_t> present;
    for (const auto &run : table.runs)
        for (unsigned i = 0; i < run.count; ++i)
            present.insert(char16_t(run.first + i));
    std::set<char16_t> wanted;
    for (const auto &[u, g] : expected)
        wanted.insert(u);
    EXPECT_EQ(present, wanted);
    // The set above hides characters that occur in more than one run, so the number of handles is
    // compared separately.
    EXPECT_EQ(table.handles.size(), expected.size());
    for (const auto &[u, g] : expected) {
        const auto bytes = glyph_bytes(table, u);
        // Must be an ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(bytes) << "U+" << std::hex << int(u);
        EXPECT_EQ(*bytes, g.bytes) << "U+" << std::hex << int(u);
        EXPECT_EQ(glyph_index(table, u), g.index) << "U+" << std::hex << int(u);
    }
}

} // namespace minidriver::test
