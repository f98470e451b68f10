// The modules as the printer driver loads them: no entry point runs, bInitProc answers, and the
// string table and version block carry the modules' texts.
#include "module_fixture.h"

namespace minidriver::test {
namespace {

// Only the export test and the record-name loops run over this list. The string and version tests
// name their modules in their own rows, so a new module needs rows there as well.
const char *const kModules[] = {"JXA4100E", "JXA570S", "JXA2400"};

using InitProc = BOOL(WINAPI *)(PVOID, PVOID, PVOID);

TEST(MinidriverEntry, BInitProcIsTheOnlyExportAndSaysYes) {
    for (const char *name : kModules) {
        SCOPED_TRACE(name);
        const HMODULE h = module_handle(name);
        ASSERT_NE(h, nullptr);
        const auto byName =
            reinterpret_cast<InitProc>(reinterpret_cast<void *>(GetProcAddress(h, "bInitProc")));
        // MAKEINTRESOURCEA puts the ordinal where the name pointer would go, so equal addresses
        // show that the name and ordinal 1 lead to one function.
        const auto byOrdinal =
            reinterpret_cast<InitProc>(reinterpret_cast<void *>(GetProcAddress(h, MAKEINTRESOURCEA(1))));
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName, byOrdinal);
        // The answer must be TRUE whatever the arguments hold: here a valid address, null and a
        // value that is no usable pointer.
        int anything = 0;
        EXPECT_EQ(byName(&anything, nullptr, reinterpret_cast<PVOID>(0x1234)), TRUE);
        EXPECT_EQ(GetProcAddress(h, "DllMain"), nullptr) << "no entry point";
        EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(2)), nullptr);
        std::vector<uint8_t> gpc;
        EXPECT_TRUE(load_resource(name, kTypeGpc, 1, gpc)) << "resources without any entry point run";
    }
}

TEST(MinidriverEntry, StringTables) {
    struct Row {
        const char *module;
        UINT id;
        // Empty text means the module has no string under that id, because load_string returns an
        // empty string when LoadStringW finds none.
        const char16_t *text;
    };
    // Each module has a row for the id just past its last model name: JXA4100E names models 1 and
    // 2 and must have nothing at 3. A string block holds 16 ids, so 3 shares a block with 1 and 2,
    // while 257 lies in block 257 / 16 + 1 = 17.
    const Row rows[] = {
        {"JXA4100E", 1, u"VORTA JX-K4100 Endorse"},
        {"JXA4100E", 2, u"VORTA JX-K4100II Endorse"},
        {"JXA4100E", 257, u"%d x %d"},
        {"JXA4100E", 258, u"48 x 274 mm"},
        {"JXA4100E", 259, u"Endorse"},
        {"JXA4100E", 260, u"Endorse[No feed]"},
        {"JXA4100E", 3, u""},
        {"JXA570S", 1, u"VORTA JX-R218 Receipt"},
        {"JXA570S", 2, u"VORTA JX-R218 Validation"},
        {"JXA570S", 3, u"VORTA JX-R570 Receipt"},
        {"JXA570S", 4, u"VORTA JX-R570 Slip"},
        {"JXA570S", 5, u"VORTA JX-R570 Validation"},
        {"JXA570S", 6, u"VORTA JX-K4100 Slip"},
        {"JXA570S", 7, u"VORTA JX-K4100II Slip"},
        {"JXA570S", 257, u"%d x %d"},
        {"JXA570S", 258, u"82.5 x 297 mm"},
        {"JXA570S", 259, u"82.5 x 3276 mm"},
        {"JXA570S", 260, u"76 x 297 mm"},
        {"JXA570S", 261, u"76 x 3276 mm"},
        {"JXA570S", 262, u"85.7 x 274 mm"},
        {"JXA570S", 263, u"85.7 x 28.2 mm"},
        {"JXA570S", 264, u"63.5 x 36.7 mm"},
        {"JXA570S", 265, u"Report[No cut]"},
        {"JXA570S", 266, u"Report[Partial cut]"},
        {"JXA570S", 267, u"Report[No feed]"},
        {"JXA570S", 268, u"Form[No cut]"},
        {"JXA570S", 269, u"Form[Partial cut]"},
        {"JXA570S", 270, u"Slip"},
        {"JXA570S", 271, u"Slip[No feed]"},
        {"JXA570S", 272, u"Validation"},
        {"JXA570S", 8, u""},
        {"JXA2400", 1, u"VORTA JX-K2400(R) Slip"},
        {"JXA2400", 257, u"%d x %d"},
        {"JXA2400", 258, u"66.8 x 243 mm"},
        {"JXA2400", 259, u"Slip"},
        {"JXA2400", 260, u"Slip(BOF)"},
        {"JXA2400", 2, u""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(load_string(r.module, r.id), r.text) << r.module << " " << r.id;

    // Every name the records use exists: model names, the resolution format, sizes, sources.
    for (const char *name : kModules) {
        const auto &gpc = module_named(name).gpc;
        for (const auto &m : gpc.models)
            EXPECT_NE(load_string(name, UINT(m.sIDS)), u"") << name;
        for (const auto &p : gpc.paperSizes)
            EXPECT_NE(load_string(name, UINT(p.sPaperSizeID)), u"") << name;
        for (const auto &s : gpc.paperSources)
            EXPECT_NE(load_string(name, UINT(s.sPaperSourceID)), u"") << name;
    }
}

uint32_t dword(const std::vector<uint8_t> &v, size_t at) {
    // Low byte first: 03 00 02 00 gives 0x00020003. The top byte is widened before its shift
    // because uint8_t promotes to int, which cannot hold 0x80 or more shifted by 24. at() throws
    // when the block ends too early.
    return uint32_t(v.at(at) | v.at(at + 1) << 8 | v.at(at + 2) << 16 | uint32_t(v.at(at + 3)) << 24);
}

// The value of a string entry of the version block: the UTF-16 key, its terminator, padding to
// a 4-byte boundary, then the value.
std::u16string version_string(const std::vector<uint8_t> &block, const std::u16string &key) {
    std::vector<uint8_t> pattern;
    // The terminator is part of the pattern, so a longer key that merely begins with the wanted
    // text does not match.
    for (char16_t c : key + u'\0') {
        pattern.push_back(uint8_t(c));
        pattern.push_back(uint8_t(c >> 8));
    }
    auto it = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
    if (it == block.end())
        return u"(absent)";
    size_t at = size_t(it - block.begin()) + pattern.size();
    // An entry has a 6-byte header before its key. From an aligned start, "FileVersion" with its
    // terminator ends at 6 + 24 = 30 and the value begins at 32; "ProductVersion" ends at 6 + 30 =
    // 36 and needs no padding.
    at = (at + 3) & ~size_t(3);
    std::u16string value;
    // Both bytes of a character must lie inside the block, so a value without a terminator stops
    // at the block's end.
    for (; at + 1 < block.size(); at += 2) {
        const char16_t c = char16_t(block[at] | block[at + 1] << 8);
        if (c == 0)
            break;
        value.push_back(c);
    }
    return value;
}

TEST(MinidriverEntry, VersionBlocks) {
    struct Row {
        const char *module;
        uint32_t ms, ls;
        const char16_t *text;
        std::vector<std::u16string> models;
    };
    const Row rows[] = {
        {"JXA4100E", 0x00020003, 0, u"2.03", {u"JX-K4100", u"JX-K4100II"}},
        {"JXA570S", 0x00020005, 0x00010000, u"2.05.01", {u"JX-R218", u"JX-R570", u"JX-K4100", u"JX-K4100II"}},
        {"JXA2400", 0x00020003, 0, u"2.03", {u"JX-K2400(R)"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.module);
        std::vector<uint8_t> block;
        ASSERT_TRUE(load_resource(r.module, 16, 1, block));
        // The fixed version info starts with the dword 0xFEEF04BD, stored low byte first.
        // Searching for it avoids working out the length of what precedes it.
        const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
        auto it = std::search(block.begin(), block.end(), std::begin(signature), std::end(signature));
        ASSERT_NE(it, block.end());
        const size_t fixed = size_t(it - block.begin());
        EXPECT_EQ(dword(block, fixed + 8), r.ms); // file version
        EXPECT_EQ(dword(block, fixed + 12), r.ls);
        EXPECT_EQ(dword(block, fixed + 16), r.ms); // product version
        EXPECT_EQ(dword(block, fixed + 20), r.ls);
        EXPECT_EQ(version_string(block, u"FileVersion"), r.text);
        EXPECT_EQ(version_string(block, u"ProductVersion"), r.text);
        const std::u16string description = version_string(block, u"FileDescription");
        for (const auto &model : r.models)
            EXPECT_NE(description.find(model), std::u16string::npos)
                << std::string(model.begin(), model.end());
    }
}

} // namespace
} // namespace minidriver::test
