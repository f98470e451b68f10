// VKWPLX00 as its callers use it: loaded from the system folder with LoadLibrary, each name
// looked up by its decorated export name.
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Must repeat the exports' calling convention and single pointer argument: GetProcAddress returns
// an untyped address, so the compiler cannot check the cast.
typedef BOOL(WINAPI *NameFunction)(LPWSTR);

// The order matters: entry i is expected at ordinal i + 1, and CallAll stores the results as help,
// library and uninstaller in this same order. The "@4" is the stdcall decoration for four bytes of
// arguments, one 32-bit pointer.
const char *const kExports[] = {"_ZQNGetHelpFileName@4", "_ZQNGetLanguageDLLName@4",
                                "_ZQNGetLanguageUXDLLName@4"};

struct Names {
    std::u16string help, library, uninstaller;
    bool operator==(const Names &) const = default;
};

// googletest finds this through the namespace of Names, so it must stay beside that type. Copying
// each unit to a char is enough because the file names are ASCII.
void PrintTo(const Names &n, std::ostream *os) {
    auto narrow = [](const std::u16string &s) { return std::string(s.begin(), s.end()); };
    *os << "{" << narrow(n.help) << ", " << narrow(n.library) << ", " << narrow(n.uninstaller) << "}";
}

class LanguageFileNames : public ::testing::Test {
  protected:
    void SetUp() override {
        // The module must be in the simulated system folder before the load by full path can find
        // it.
        winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPLX00.DLL", VKWPLX00_PATH);
        module = LoadLibraryA("C:\\WINNT\\system32\\VKWPLX00.DLL");
        ASSERT_NE(module, nullptr) << GetLastError();
        for (int i = 0; i < 3; ++i) {
            functions[i] =
                reinterpret_cast<NameFunction>(reinterpret_cast<void *>(GetProcAddress(module, kExports[i])));
            // A fatal failure in SetUp keeps the test body from running, so Call never goes
            // through a null pointer.
            ASSERT_NE(functions[i], nullptr) << kExports[i];
        }
    }
    void TearDown() override { FreeLibrary(module); }

    std::u16string Call(int which) {
        // The caller's buffer: the 13 characters the names need, and guards behind them that
        // must stay untouched.
        WCHAR buffer[20];
        // Filling the whole buffer makes any stray write visible. "VKWPSE00.DLL" has 12
        // characters, so its terminator lands at index 12 and the guards start at 13.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_NE(functions[which](buffer), 0);
        for (int i = 13; i < 20; ++i) {
            EXPECT_EQ(buffer[i], u'#') << "written past 13 characters";
        }
        return buffer;
    }
    Names CallAll() { return {Call(0), Call(1), Call(2)}; }

    // Each entry is appended to the folder path as it stands, so it may also name a file in a
    // subfolder or, with "..\\", one in C:\WINNT.
    void PutInSystemFolder(std::initializer_list<const char16_t *> files) {
        for (const char16_t *f : files) {
            winapi_sim::PutFile(std::u16string(u"C:\\WINNT\\system32\\") + f);
        }
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the simulated file
    // system outlasts the loaded module.
    winapi_sim::ScopedRoot root;
    HMODULE module = nullptr;
    NameFunction functions[3] = {};
};

const Names kEnglish{u"VKWPHE.HLP", u"VKWPSE00.DLL", u"VKWUUE00.DLL"};

// Each pattern holds one '?', so find always succeeds. For 'J' the result is VKWPHJ.HLP,
// VKWPSJ00.DLL and VKWUUJ00.DLL.
Names NamesFor(char16_t letter) {
    Names n{u"VKWPH?.HLP", u"VKWPS?00.DLL", u"VKWUU?00.DLL"};
    for (std::u16string *s : {&n.help, &n.library, &n.uninstaller}) {
        (*s)[s->find(u'?')] = letter;
    }
    return n;
}

} // namespace

TEST_F(LanguageFileNames, ExportsAtTheirOrdinals) {
    for (int i = 0; i < 3; ++i) {
        // An ordinal is passed as a small number in place of the name pointer; it must lead to the
        // same function as the decorated name.
        EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCEA(i + 1))),
                  reinterpret_cast<void *>(functions[i]))
            << kExports[i];
    }
    for (const char *undecorated : {"ZQNGetHelpFileName", "GetHelpFileName"}) {
        EXPECT_EQ(GetProcAddress(module, undecorated), nullptr) << undecorated;
    }
}

TEST_F(LanguageFileNames, UserLanguageChoosesTheLetterWhenTheFilesAreThere) {
    // With the files of all 14 letters present, the language alone decides the result. A wrongly
    // chosen letter would show up instead of being hidden by the fall-back to English.
    for (char16_t letter : std::u16string(u"EJFIGSPHCNTKYR")) {
        Names n = NamesFor(letter);
        PutInSystemFolder({n.help.c_str(), n.library.c_str(), n.uninstaller.c_str()});
    }
    // A LANGID keeps the primary language in its low ten bits and the sub-language above them.
    // 0x0C04 is primary 0x04 with sub-language 3, giving 'H'; 0x0811 is primary 0x11 with
    // sub-language 2, which has no rule and gives 'E'.
    struct Case {
        LANGID language;
        char16_t letter;
    } cases[] = {
        {0x0411, 'J'}, {0x0811, 'E'},                               // Japanese: only sub-language 1
        {0x040C, 'F'}, {0x080C, 'F'}, {0x0C0C, 'F'}, {0x100C, 'F'}, // French: every sub-language
        {0x0410, 'I'}, {0x0810, 'I'},                               // Italian
        {0x0407, 'G'}, {0x0807, 'G'}, {0x0C07, 'G'},                // German
        {0x040A, 'S'}, {0x080A, 'S'}, {0x0C0A, 'S'},                // Spanish
        {0x0416, 'P'}, {0x0816, 'P'},                               // Portuguese
        {0x0C04, 'H'}, {0x0804, 'C'}, {0x1004, 'N'}, {0x0404, 'T'}, {0x1404, 'E'}, {0x0004, 'E'}, // Chinese
        {0x0412, 'K'}, {0x0812, 'E'},                                                             // Korean
        {0x041E, 'Y'}, {0x081E, 'E'},                                                             // Thai
        {0x0419, 'R'}, {0x0819, 'E'},                                                             // Russian
        {0x0409, 'E'}, {0x0809, 'E'}, {0x0413, 'E'}, {0x0415, 'E'}, {0x0000, 'E'}, {0xFFFF, 'E'},
    };
    for (const Case &c : cases) {
        winapi_sim::SetUserDefaultLangID(c.language);
        EXPECT_EQ(CallAll(), NamesFor(c.letter)) << std::hex << "language 0x" << c.language;
    }
}

TEST_F(LanguageFileNames, TheSystemLanguageDoesNotCount) {
    // The Japanese library is there to be found, so a lookup by the system language would return
    // VKWPSJ00.DLL and fail the comparison.
    PutInSystemFolder({u"VKWPSJ00.DLL"});
    winapi_sim::SetSystemDefaultLangID(0x0411);
    winapi_sim::SetUserDefaultLangID(0x0409);
    EXPECT_EQ(CallAll(), kEnglish);
}

// The three names are looked up separately, so one answer may mix languages. A folder bearing the
// right name counts as present, because the search does not look at what kind of entry it found.
TEST_F(LanguageFileNames, EachNameFallsBackToEnglishOnItsOwn) {
    struct Case {
        const char *what;
        LANGID language;
        std::initializer_list<const char16_t *> files;
        Names expected;
    } cases[] = {
        {"no files at all", 0x0C04, {}, kEnglish},
        {"only the library", 0x0411, {u"VKWPSJ00.DLL"}, {u"VKWPHE.HLP", u"VKWPSJ00.DLL", u"VKWUUE00.DLL"}},
        {"only help and uninstaller",
         0x0C04,
         {u"VKWPHH.HLP", u"VKWUUH00.DLL"},
         {u"VKWPHH.HLP", u"VKWPSE00.DLL", u"VKWUUH00.DLL"}},
        {"another letter's files", 0x0404, {u"VKWPSH00.DLL", u"VKWPHH.HLP", u"VKWUUH00.DLL"}, kEnglish},
        {"names in any case",
         0x0407,
         {u"vkwpsg00.dll", u"VkWpHg.hLp"},
         {u"VKWPHG.HLP", u"VKWPSG00.DLL", u"VKWUUE00.DLL"}},
        {"a folder of that name",
         0x0419,
         {u"VKWUUR00.DLL\\inside.txt"},
         {u"VKWPHE.HLP", u"VKWPSE00.DLL", u"VKWUUR00.DLL"}},
        {"in the Windows folder only", 0x0412, {u"..\\VKWPSK00.DLL"}, kEnglish},
    };
    for (const Case &c : cases) {
        // A new root for each row keeps files placed for earlier rows from being found. It has to
        // come before PutInSystemFolder, while the functions looked up in SetUp stay in use
        // throughout.
        winapi_sim::ScopedRoot fresh;
        winapi_sim::SetUserDefaultLangID(c.language);
        PutInSystemFolder(c.files);
        EXPECT_EQ(CallAll(), c.expected) << c.what;
    }
}
