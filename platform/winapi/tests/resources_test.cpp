/*
 * Looks up string tables and raw resources in a loaded test module and checks both the data found
 * and the error left by a miss. The fixture sets up a simulated machine, loads CONFTEST.DLL and
 * frees it after the test, and the tests share its module handle. The last error shows which level
 * of the lookup failed: type, name or language.
 */
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <string>

#include "../conformance/module/conftest_ids.h"

namespace {

class Resources : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryW(WSTR("CONFTEST.DLL"));
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }

    // The count must match the terminated length, so a miss has to return 0 and still leave an
    // empty string in the buffer.
    std::u16string Load(UINT id) {
        WCHAR buf[128];
        int n = LoadStringW(module, id, buf, 128);
        EXPECT_EQ(n, lstrlenW(buf));
        return buf;
    }

    // TearDown frees the module before members are destroyed, so the root outlives the DLL.
    winapi_sim::ScopedRoot root;
    HMODULE module = nullptr;
};

} // namespace

TEST_F(Resources, StringTableTexts) {
    EXPECT_EQ(Load(IDS_ONE), u"one");
    EXPECT_EQ(Load(IDS_SEVENTEEN), u"seventeen");
    EXPECT_EQ(Load(IDS_WIDE), u"Größe 尺寸");
    SetLastError(0);
    // ID 2 falls in block 2 / 16 + 1 = 1, ID 500 in block 32.
    EXPECT_EQ(Load(2), u"") << "a gap in a block";
    EXPECT_EQ(Load(500), u"") << "no block at all";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Resources, StringTableBufferRules) {
    WCHAR small[8];
    // Text that is too long is cut: seven characters and the terminator fill the eight places.
    EXPECT_EQ(LoadStringW(module, IDS_LONG, small, 8), 7);
    EXPECT_EQ(std::u16string(small), u"a strin");
    WCHAR one[1] = {u'#'};
    EXPECT_EQ(LoadStringW(module, IDS_LONG, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    // A size of 0 asks for a pointer to the text inside the resource. It need not be terminated,
    // so the returned 9 has to bound it.
    LPCWSTR inside = nullptr;
    EXPECT_EQ(LoadStringW(module, IDS_SEVENTEEN, reinterpret_cast<LPWSTR>(&inside), 0), 9);
    EXPECT_EQ(std::u16string(inside, 9), u"seventeen");
}

TEST_F(Resources, LanguageOfTheUserChoosesAmongTranslations) {
    winapi_sim::SetUserDefaultLangID(0x0407);
    EXPECT_EQ(Load(IDS_ONE), u"eins");
    EXPECT_EQ(Load(IDS_SEVENTEEN), u"seventeen") << "block only in English";
    winapi_sim::SetUserDefaultLangID(0x0411);
    EXPECT_EQ(Load(IDS_ONE), u"one");
    // An exact language lookup does not fall back as LoadStringW does.
    HRSRC german = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), 0x0407);
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), 0x040C), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST_F(Resources, RawResourceByStringName) {
    for (LPCWSTR name : {WSTR("BLOB"), WSTR("blob")}) {
        HRSRC r = FindResourceW(module, name, RT_RCDATA);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(SizeofResource(module, r), 4u);
        auto bytes = static_cast<const BYTE *>(LockResource(LoadResource(module, r)));
        EXPECT_EQ(bytes[0], 'A');
        EXPECT_EQ(bytes[1], 'B');
        EXPECT_EQ(bytes[2], 0x01);
        EXPECT_EQ(bytes[3], 0x02);
    }
    EXPECT_EQ(FindResourceW(module, WSTR("NOPE"), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(module, WSTR("BLOB"), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_NE(FindResourceW(module, WSTR("#2"), RT_STRING), nullptr) << "\"#2\" is ordinal 2";
}
