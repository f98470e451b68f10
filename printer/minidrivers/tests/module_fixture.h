// Shared helpers of the module tests: hex text as the tables write command bytes, and each
// module read back once through its resources.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "module_reader.h"

namespace minidriver::test {

// "1B 3D 01" -> {0x1B, 0x3D, 0x01}.
std::vector<uint8_t> hex(std::string_view text);

// The built module (NAME.DLL) loaded through the Windows layer; nullptr when it cannot be.
HMODULE module_handle(const std::string &module);

// A string of the module's string table, as LoadStringW gives it.
std::u16string load_string(const std::string &module, UINT id);

// One resource of a built module, in language 1033; false when the module has none.
bool load_resource(const std::string &module, uint16_t type, uint16_t id, std::vector<uint8_t> &out);

// The module read the driver's way; the test fails when it cannot be read.
const Module &module_named(const std::string &module);

// The command equals the hex bytes (nullptr: no command) and has no parameter descriptors.
::testing::AssertionResult command_is(const CommandRef &command, const char *hexBytes);

// Every command slot of a record: the ones named in `want` hold those bytes, the others none;
// slots in `skip` are checked by the caller (commands with parameters).
void expect_commands(const CommandRef *commands, size_t count, const std::map<int, const char *> &want,
                     const std::set<int> &skip);
template <size_t N>
void expect_commands(const std::array<CommandRef, N> &commands, const std::map<int, const char *> &want,
                     const std::set<int> &skip = {}) {
    expect_commands(commands.data(), N, want, skip);
}

// The header entries: kind -> (record size, count) for the kinds in `used`, all zero for the others.
// Returns where the last record array ends.
size_t expect_header_entries(const GpcHeader &header, const std::map<int, std::pair<int, int>> &used);

// The ids of a model's portrait font list.
std::vector<uint16_t> model_fonts(const GpcModel &model);

std::vector<uint16_t> range(uint16_t first, uint16_t last);

// The C library's code page converters, as an independent account of the character sets.
char16_t windows1252(uint8_t byte); // 0 for the bytes the code page leaves undefined
int cp850(char16_t unicode);        // -1 when code page 850 lacks the character

struct ExpectedGlyph {
    std::vector<uint8_t> bytes;
    uint8_t index = 0;
};
using GlyphMap = std::map<char16_t, ExpectedGlyph>;

// Every byte from firstByte to 0xFF under its Windows-1252 character (the bytes in fromC1 under
// the C1 code point of the same value), sending itself; index = byte - firstByte.
GlyphMap windows1252_map(uint8_t firstByte, const std::set<uint8_t> &fromC1);

// The table holds exactly these characters, each with these bytes and glyph index.
void expect_glyphs(const GlyphTable &table, const GlyphMap &expected);

} // namespace minidriver::test
