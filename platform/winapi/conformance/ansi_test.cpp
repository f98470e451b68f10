// The 8-bit calls as the installer makes them: registry values written by the A calls and read
// by the W calls (and the other way), files found with '?' patterns, private profile strings,
// and the string helpers.
#include "conformance.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using conformance::ScratchFolder;
using conformance::Text;
using conformance::WText;

namespace {

// The scratch folder's name in 8-bit form, for the A calls.
std::string Scratch() {
    return conformance::Utf8(ScratchFolder());
}

// Creates the file or replaces an existing one. The length comes from strlen, so no terminating
// zero is written. The file is opened without sharing, so it has to be closed before a test can
// open it.
void Put(const std::string &path, const char *content) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(WriteFile(file, content, static_cast<DWORD>(std::strlen(content)), &written, nullptr));
    CloseHandle(file);
}

// The names are sorted because the order of a search is not something to rely on. Each one is
// followed by a bar, so two files give "A|B|" and no match gives an empty string.
std::string FoundNames(const std::string &pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string &n : names) {
        all += n + "|";
    }
    return all;
}

} // namespace

CONFORMANCE_TEST(Ansi, RegistryValuesOfOneFormReadBackWithTheOther) {
    std::string keyName = conformance::Utf8(conformance::ScratchKey()) + "\\Ansi";
    HKEY key;
    DWORD disposition = 0;
    REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition) == ERROR_SUCCESS);
    // Shows that the key was not left over from an earlier run.
    CHECK_EQ(disposition, REG_CREATED_NEW_KEY);
    const char driver[] = "Vkwpmx00.DLL";
    // The size includes the terminating zero: 12 characters and the zero make 13 bytes.
    CHECK_EQ(RegSetValueExA(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE *>(driver), sizeof(driver)),
             ERROR_SUCCESS);
    WCHAR wide[64];
    DWORD size = sizeof(wide), type = 0;
    // The name is asked for in another case than it was written, as value names ignore case.
    CHECK_EQ(RegQueryValueExW(key, WSTR("driver"), nullptr, &type, reinterpret_cast<BYTE *>(wide), &size),
             ERROR_SUCCESS);
    CHECK_EQ(type, REG_SZ);
    CHECK_TEXT(wide, "Vkwpmx00.DLL");
    // The same 13 characters at two bytes each.
    CHECK_EQ(size, 26);

    // Seven characters and the zero at two bytes each make 16. Read back through the A call they
    // are 8 bytes, and the %Sys% is returned unexpanded.
    CHECK_EQ(RegSetValueExW(key, WSTR("Wide"), 0, REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE *>(WSTR("%Sys%\\x")), 16),
             ERROR_SUCCESS);
    char text[64];
    // The size is input and output, so it is set again before each query.
    size = sizeof(text);
    CHECK_EQ(RegQueryValueExA(key, "WIDE", nullptr, &type, reinterpret_cast<BYTE *>(text), &size),
             ERROR_SUCCESS);
    CHECK_EQ(type, REG_EXPAND_SZ);
    CHECK(std::strcmp(text, "%Sys%\\x") == 0);
    CHECK_EQ(size, 8);

    // A buffer too small: the size needed, ERROR_MORE_DATA.
    size = 4;
    CHECK_EQ(RegQueryValueExA(key, "Driver", nullptr, &type, reinterpret_cast<BYTE *>(text), &size),
             ERROR_MORE_DATA);
    // The full 13 bytes, not the 4 that were offered, so a caller can allocate and ask again.
    CHECK_EQ(size, sizeof(driver));

    // A REG_DWORD is not text, so its four bytes must pass between the two forms unconverted.
    DWORD number = 0xFFFFFFFF;
    CHECK_EQ(RegSetValueExA(key, "PortAllocTOut", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4),
             ERROR_SUCCESS);
    DWORD back = 0;
    size = 4;
    CHECK_EQ(
        RegQueryValueExW(key, WSTR("PortAllocTOut"), nullptr, &type, reinterpret_cast<BYTE *>(&back), &size),
        ERROR_SUCCESS);
    CHECK_EQ(back, 0xFFFFFFFFu);

    CHECK_EQ(RegDeleteValueA(key, "Driver"), ERROR_SUCCESS);
    // With no type, data or size asked for, the query only tells whether the value exists.
    CHECK_EQ(RegQueryValueExW(key, WSTR("Driver"), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(RegDeleteValueA(key, "Driver"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    CHECK_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (keyName + "\\Missing").c_str(), 0, KEY_READ, &key),
             ERROR_FILE_NOT_FOUND);
    // The key still holds two values, which are deleted with it; only subkeys would stop the
    // deletion.
    CHECK_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, keyName.c_str()), ERROR_SUCCESS);
}

// (Where the name has a '.' or has ended, Windows lets a '?' match nothing: "X.SY?" also finds
// X.SY. Wine does not; see README.md. That part is checked on Linux only.)
CONFORMANCE_TEST(Ansi, QuestionMarksMatchOneCharacter) {
    // Besides the files to be found there are near misses: VKWPDX00.SYSX and VKWPHEE.HLP have one
    // character too many for their patterns, and VKWPS00.DLL has none where the '?' stands.
    for (const char *name : {"VKWPDX00.SYS", "VKWPDX00.SY_", "VKWPDX00.SYSX", "VKWPHE.HLP", "VKWPHEE.HLP",
                             "VKWPSE00.DLL", "VKWPS00.DLL"}) {
        Put(Scratch() + "\\" + name, "x");
    }
    CHECK_EQ(FoundNames(Scratch() + "\\VKWPDX00.SY?"), std::string("VKWPDX00.SYS|VKWPDX00.SY_|"));
    CHECK_EQ(FoundNames(Scratch() + "\\VKWPH?.HL?"), std::string("VKWPHE.HLP|"));
    CHECK_EQ(FoundNames(Scratch() + "\\VKWPS?00.DL?"), std::string("VKWPSE00.DLL|"));
    CHECK_EQ(FoundNames(Scratch() + "\\VKWPMX00.DL?"), std::string());
    WIN32_FIND_DATAA data;
    // FoundNames gives an empty string without saying why, so the failed search is repeated here
    // for its error code.
    CHECK(FindFirstFileA((Scratch() + "\\VKWPMX00.DL?").c_str(), &data) == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

CONFORMANCE_TEST(Ansi, AttributesOfFilesAndFolders) {
    Put(Scratch() + "\\THERE.TXT", "x");
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so existence is
    // checked before that bit.
    CHECK(GetFileAttributesA((Scratch() + "\\THERE.TXT").c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK((GetFileAttributesA((Scratch() + "\\THERE.TXT").c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0);
    CHECK((GetFileAttributesA(Scratch().c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0);
    CHECK_EQ(GetFileAttributesA((Scratch() + "\\NOT.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(GetFileAttributesA((Scratch() + "\\NODIR\\NOT.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    // Here the folder is missing, not just the last name in the path, and that has an error code
    // of its own.
    CHECK_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

CONFORMANCE_TEST(Ansi, PrivateProfileStrings) {
    std::string ini = Scratch() + "\\VKWPIX00.INI";
    // The second entry has blanks around the '=' and after the number, which must not reach the
    // caller.
    Put(ini, "[IX00]\r\nPortAllocTOut=-1\r\nGetPrtIDTime = 250 \r\n");
    char text[32];
    // The result counts characters without the terminating zero, so "-1" gives 2.
    CHECK_EQ(GetPrivateProfileStringA("IX00", "PortAllocTOut", "", text, sizeof(text), ini.c_str()), 2);
    CHECK(std::strcmp(text, "-1") == 0);
    // Section and key names ignore case, and " 250 " is trimmed to three characters.
    CHECK_EQ(GetPrivateProfileStringA("ix00", "getprtidtime", "", text, sizeof(text), ini.c_str()), 3);
    CHECK(std::strcmp(text, "250") == 0);
    // A missing key copies the default, and its length is returned.
    CHECK_EQ(GetPrivateProfileStringA("IX00", "Missing", "dflt", text, sizeof(text), ini.c_str()), 4);
    CHECK(std::strcmp(text, "dflt") == 0);
    CHECK_EQ(GetPrivateProfileIntA("IX00", "GetPrtIDTime", 1, ini.c_str()), 250);
    CHECK_EQ(GetPrivateProfileIntA("IX00", "Missing", 1, ini.c_str()), 1);
}

CONFORMANCE_TEST(Ansi, StringHelpers) {
    char out[64];
    // 10 is A in hexadecimal, padded to 00A: 8 characters, the dot and 3 more make 12.
    CHECK_EQ(wsprintfA(out, "%s.%03X", "VKWPMX00", 10), 12);
    CHECK(std::strcmp(out, "VKWPMX00.00A") == 0);
    // "-4%Z|" is 5 characters, "   ab|" is 6 and "7  |" is 4, together 15. A plain width pads on
    // the left, a minus sign on the right.
    CHECK_EQ(wsprintfA(out, "%d%%%c|%5s|%-3d|", -4, 'Z', "ab", 7), 15);
    CHECK(std::strcmp(out, "-4%Z|   ab|7  |") == 0);
    char name[] = "vkwpse00.dl_";
    // Changes the string in place and returns the same pointer, so the name has to be a writable
    // array.
    CHECK(CharUpperA(name) == name);
    CHECK(std::strcmp(name, "VKWPSE00.DL_") == 0);
    CHECK_EQ(lstrcmpiA("Vkwpmx00.DLL", "VKWPMX00.dll"), 0);
    // With case ignored, the first difference is the last digit, 8 against 9.
    CHECK(lstrcmpiA("NEC PC-98", "nec pc-99") < 0);
    CHECK_EQ(lstrlenA("C:\\WINNT"), 8);
    char joined[32];
    lstrcpyA(joined, "C:\\WINNT");
    lstrcatA(joined, "\\");
    CHECK(std::strcmp(joined, "C:\\WINNT\\") == 0);
    // The count includes the terminating zero, so 10 leaves room for the nine characters of "NEC
    // PC-98".
    lstrcpynA(joined, "NEC PC-9801", 10);
    CHECK(std::strcmp(joined, "NEC PC-98") == 0);
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    // The returned length leaves out the terminating zero, so it must agree with strlen.
    CHECK(n > 0 && n == std::strlen(folder));
}
