// win.ini and private profile files as the monitor and the installer read them: sections and
// keys without regard to case, defaults, cut values and lists, numbers, deletion.
#include "conformance.h"

using conformance::ScratchFolder;
using conformance::Text;
using conformance::WText;

namespace {

// This area's own win.ini section (other areas may run at the same time on wine).
const WCHAR *const kSection = WSTR("QvxConformanceProfiles");

WText ScratchFile(const char *name) {
    return ScratchFolder() + conformance::FromUtf8(std::string("\\") + name);
}

// Writes a file byte for byte (an ini file as an editor left it).
void PutFile(const WText &path, const char *content) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(WriteFile(file, content, static_cast<DWORD>(std::char_traits<char>::length(content)), &written,
                    nullptr));
    CloseHandle(file);
}

// Starts and ends each win.ini test without this area's section.
struct WinIniSection {
    WinIniSection() { WriteProfileStringW(kSection, nullptr, nullptr); }
    ~WinIniSection() { WriteProfileStringW(kSection, nullptr, nullptr); }
};

} // namespace

CONFORMANCE_TEST(WinIni, SectionsAndKeysIgnoreCase) {
    WinIniSection section;
    CHECK(WriteProfileStringW(kSection, WSTR("COM1:"), WSTR("9600,n,8,1")));
    CHECK(WriteProfileStringW(WSTR("qvxconformanceprofiles"), WSTR("LPT1:"), WSTR("")));
    WCHAR buffer[64];
    CHECK_EQ(GetProfileStringW(WSTR("QVXCONFORMANCEPROFILES"), WSTR("com1:"), WSTR("x"), buffer, 64), 10u);
    CHECK_TEXT(buffer, "9600,n,8,1");
    CHECK_EQ(GetProfileStringW(kSection, WSTR("LPT1:"), WSTR("x"), buffer, 64), 0u); // present and empty
    CHECK_TEXT(buffer, "");
    CHECK_EQ(GetProfileStringW(kSection, WSTR("COM2:"), WSTR("none"), buffer, 64), 4u);
    CHECK_TEXT(buffer, "none");

    // A value cut to fit: size - 1 characters.
    CHECK_EQ(GetProfileStringW(kSection, WSTR("COM1:"), WSTR(""), buffer, 5), 4u);
    CHECK_TEXT(buffer, "9600");

    // Rewriting a key keeps one key.
    CHECK(WriteProfileStringW(kSection, WSTR("com1:"), WSTR("1200,e,7,2")));
    CHECK_EQ(GetProfileStringW(kSection, WSTR("COM1:"), WSTR(""), buffer, 64), 10u);
    CHECK_TEXT(buffer, "1200,e,7,2");
}

CONFORMANCE_TEST(WinIni, KeyListsAreCutWithTwoTerminators) {
    WinIniSection section;
    CHECK(WriteProfileStringW(kSection, WSTR("COM1:"), WSTR("9600,n,8,1")));
    CHECK(WriteProfileStringW(kSection, WSTR("LPT1:"), WSTR("")));
    WCHAR buffer[64];
    DWORD n = GetProfileStringW(kSection, nullptr, WSTR(""), buffer, 64);
    CHECK_EQ(n, 12u);
    CHECK_EQ(Text(buffer, 13), Text(WSTR("COM1:\0LPT1:\0"), 13));
    // Too small a buffer: size - 2, the names that fit whole kept, the list ends in two
    // terminators (what happens to the name that does not fit: see README.md).
    for (WCHAR &c : buffer) {
        c = '#';
    }
    CHECK_EQ(GetProfileStringW(kSection, nullptr, WSTR(""), buffer, 8), 6u);
    CHECK_EQ(Text(buffer, 7), Text(WSTR("COM1:\0\0"), 7));
    // A missing section lists nothing.
    CHECK_EQ(GetProfileStringW(WSTR("QvxConformanceNoSuchSection"), nullptr, WSTR(""), buffer, 8), 0u);
    CHECK_EQ(static_cast<int>(buffer[0]), 0);
}

CONFORMANCE_TEST(WinIni, NumbersAndDeletion) {
    WinIniSection section;
    struct Case {
        const WCHAR *text;
        UINT value;
    } cases[] = {
        {WSTR("90"), 90u}, {WSTR("45 seconds"), 45u}, {WSTR("-1"), 0xFFFFFFFFu}, {WSTR("abc"), 0u},
        {WSTR(""), 7u},
    };
    for (const Case &c : cases) {
        conformance::Context context("value " + conformance::Show(Text(c.text)));
        CHECK(WriteProfileStringW(kSection, WSTR("TransmissionRetryTimeout"), c.text));
        CHECK_EQ(GetProfileIntW(kSection, WSTR("TransmissionRetryTimeout"), 7), c.value);
    }
    CHECK_EQ(GetProfileIntW(kSection, WSTR("Missing"), 45), 45u);

    CHECK(WriteProfileStringW(kSection, WSTR("Gone"), WSTR("soon")));
    CHECK(WriteProfileStringW(kSection, WSTR("gone"), nullptr)); // a null value deletes the key
    WCHAR buffer[16];
    CHECK_EQ(GetProfileStringW(kSection, WSTR("Gone"), WSTR("deleted"), buffer, 16), 7u);
    CHECK(WriteProfileStringW(kSection, nullptr, nullptr)); // a null key deletes the section
    CHECK_EQ(GetProfileStringW(kSection, nullptr, WSTR(""), buffer, 16), 0u);
}

CONFORMANCE_TEST(PrivateProfile, ReadsAFileAsWritten) {
    WText path = ScratchFile("VKWPIX00.INI");
    PutFile(path, "; settings\r\n"
                  "[IX00]\r\n"
                  "PortAllocTOut = 30  \r\n"
                  "GetPrtIDTime=1\r\n"
                  "Quoted=\"with blanks \"\r\n"
                  "\r\n"
                  "[other]\r\n"
                  "GetPrtIDTime=9\r\n");
    WCHAR buffer[64];
    CHECK_EQ(GetPrivateProfileIntW(WSTR("ix00"), WSTR("portalloctout"), -1, path.c_str()), 30u);
    CHECK_EQ(GetPrivateProfileIntW(WSTR("IX00"), WSTR("GetPrtIDTime"), 5, path.c_str()), 1u);
    CHECK_EQ(
        GetPrivateProfileStringW(WSTR("IX00"), WSTR("PortAllocTOut"), WSTR(""), buffer, 64, path.c_str()),
        2u);
    CHECK_TEXT(buffer, "30"); // blanks around the value are not part of it
    CHECK_EQ(GetPrivateProfileStringW(WSTR("IX00"), WSTR("Quoted"), WSTR(""), buffer, 64, path.c_str()), 12u);
    CHECK_TEXT(buffer, "with blanks "); // one pair of quotes around the value is taken off
    CHECK_EQ(GetPrivateProfileIntW(WSTR("other"), WSTR("GetPrtIDTime"), 5, path.c_str()), 9u);

    // The section list of the file.
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, WSTR(""), buffer, 64, path.c_str());
    CHECK_EQ(n, 11u);
    CHECK_EQ(Text(buffer, 12), Text(WSTR("IX00\0other\0"), 12));

    // The default's trailing blanks are dropped.
    CHECK_EQ(GetPrivateProfileStringW(WSTR("IX00"), WSTR("None"), WSTR("dflt  "), buffer, 64, path.c_str()),
             4u);
    CHECK_TEXT(buffer, "dflt");
}

CONFORMANCE_TEST(PrivateProfile, MissingFilesGiveTheDefault) {
    WText path = ScratchFile("ABSENT.INI");
    WCHAR buffer[16];
    CHECK_EQ(GetPrivateProfileStringW(WSTR("IX00"), WSTR("Key"), WSTR("dflt"), buffer, 16, path.c_str()), 4u);
    CHECK_TEXT(buffer, "dflt");
    CHECK_EQ(GetPrivateProfileIntW(WSTR("IX00"), WSTR("Key"), 12, path.c_str()), 12u);
    WText nowhere = ScratchFile("NoFolder\\X.INI");
    CHECK(!WritePrivateProfileStringW(WSTR("IX00"), WSTR("Key"), WSTR("v"), nowhere.c_str()));
}

CONFORMANCE_TEST(PrivateProfile, WritesCreateTheFileAndKeepOtherSections) {
    WText path = ScratchFile("written.ini");
    CHECK(WritePrivateProfileStringW(WSTR("First"), WSTR("A"), WSTR("1"), path.c_str()));
    CHECK(WritePrivateProfileStringW(WSTR("Second"), WSTR("B"), WSTR("2"), path.c_str()));
    CHECK(WritePrivateProfileStringW(WSTR("first"), WSTR("C"), WSTR("3"), path.c_str()));
    WCHAR buffer[64];
    CHECK_EQ(GetPrivateProfileStringW(WSTR("First"), nullptr, WSTR(""), buffer, 64, path.c_str()), 4u);
    CHECK_EQ(Text(buffer, 5), Text(WSTR("A\0C\0"), 5));
    CHECK_EQ(GetPrivateProfileIntW(WSTR("SECOND"), WSTR("b"), 0, path.c_str()), 2u);
    CHECK(WritePrivateProfileStringW(WSTR("First"), nullptr, nullptr, path.c_str()));
    CHECK_EQ(GetPrivateProfileStringW(nullptr, nullptr, WSTR(""), buffer, 64, path.c_str()), 7u);
    CHECK_EQ(Text(buffer, 8), Text(WSTR("Second\0"), 8));
}

CONFORMANCE_TEST(PrivateProfile, ANameWithoutAFolderIsInTheWindowsFolder) {
    WCHAR windows[MAX_PATH];
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    REQUIRE(length > 0 && length < MAX_PATH);
    WText full = Text(windows) + Text(WSTR("\\qvxconf.ini"));
    CHECK(WritePrivateProfileStringW(WSTR("IX00"), WSTR("Where"), WSTR("windows"), WSTR("qvxconf.ini")));
    WCHAR buffer[16];
    CHECK_EQ(GetPrivateProfileStringW(WSTR("IX00"), WSTR("Where"), WSTR(""), buffer, 16, full.c_str()), 7u);
    CHECK_TEXT(buffer, "windows");
    CHECK(DeleteFileW(full.c_str()));
}
