// The version library as setup programs use it: a module's version block read from its file
// (GetFileVersionInfoSize, GetFileVersionInfo, VerQueryValue in both forms), where a shared file
// belongs (VerFindFile), and installing a file by its version (VerInstallFile).
#include "conformance.h"

#include <lzexpand.h>

#include <cstring>
#include <vector>

#include "lz_compress.h"

using conformance::In;
using conformance::ScratchFolder;
using conformance::Text;
using conformance::WText;

namespace {

std::vector<BYTE> VersionBlock(const WText &file) {
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    CHECK_EQ(handle, 0);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
        block.clear();
    }
    return block;
}

// The version library takes its names as writable strings (as NT's headers declare them).
LPWSTR Mutable(WText &text) {
    return &text[0];
}

bool Exists(const WText &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

CONFORMANCE_TEST(Version, TheFixedInformationTranslationAndTextsOfAModule) {
    WText module = In(ScratchFolder(), "CONFTEST.DLL");
    REQUIRE(conformance::PlaceModule("CONFTEST.DLL", module));
    std::vector<BYTE> block = VersionBlock(module);
    REQUIRE(!block.empty());

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(block.data(), WSTR("\\"), reinterpret_cast<LPVOID *>(&fixed), &length));
    CHECK_EQ(length, sizeof(VS_FIXEDFILEINFO));
    CHECK_EQ(fixed->dwSignature, 0xFEEF04BDu);
    CHECK_EQ(fixed->dwFileVersionMS, 0x00010002u);
    CHECK_EQ(fixed->dwFileVersionLS, 0x00030004u);
    CHECK_EQ(fixed->dwFileType, 2u);

    DWORD *translation = nullptr;
    REQUIRE(VerQueryValueW(block.data(), WSTR("\\VarFileInfo\\Translation"),
                           reinterpret_cast<LPVOID *>(&translation), &length));
    CHECK_EQ(length, 4);
    CHECK_EQ(*translation, 0x04B00409u);

    // Keys without regard to case; a text's length in characters with its terminator.
    LPCWSTR text = nullptr;
    REQUIRE(VerQueryValueW(block.data(), WSTR("\\StringFileInfo\\040904b0\\fileversion"),
                           reinterpret_cast<LPVOID *>(const_cast<LPWSTR *>(&text)), &length));
    CHECK_TEXT(text, "1.2.3.4");
    CHECK_EQ(length, 8);

    LPCSTR ansi = nullptr;
    REQUIRE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\CompanyName",
                           reinterpret_cast<LPVOID *>(const_cast<LPSTR *>(&ansi)), &length));
    CHECK(std::strcmp(ansi, "QVX conformance") == 0);
    CHECK_EQ(length, 16);

    LPVOID none = nullptr;
    CHECK(!VerQueryValueW(block.data(), WSTR("\\StringFileInfo\\040904B0\\Missing"), &none, &length));
    CHECK(!VerQueryValueW(block.data(), WSTR("\\NoSuchBlock"), &none, &length));
}

CONFORMANCE_TEST(Version, FilesWithoutAVersionBlock) {
    DWORD handle = 0;
    CHECK_EQ(GetFileVersionInfoSizeW(In(ScratchFolder(), "MISSING.DLL").c_str(), &handle), 0);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(GetFileVersionInfoSizeA((conformance::Utf8(ScratchFolder()) + "\\MISSING.DLL").c_str(), &handle),
             0);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

CONFORMANCE_TEST(Version, ASharedFileBelongsInTheSystemFolder) {
    WCHAR systemText[MAX_PATH];
    UINT n = GetSystemDirectoryW(systemText, MAX_PATH);
    REQUIRE(n > 0);
    WText system = Text(systemText);
    WText placed = In(system, "QVXCONFV.DLL");
    REQUIRE(conformance::PlaceModule("CONFTEST.DLL", placed));
    WCHAR current[MAX_PATH], dest[MAX_PATH];
    UINT currentLength = MAX_PATH, destLength = MAX_PATH;
    WText name = Text(WSTR("QVXCONFV.DLL")), app = ScratchFolder();

    // Shared: it belongs where it is, in the system folder.
    DWORD result = VerFindFileW(VFFF_ISSHAREDFILE, Mutable(name), nullptr, Mutable(app), current,
                                &currentLength, dest, &destLength);
    CHECK_EQ(result, 0);
    CHECK_EQ(Text(current), system);
    CHECK_EQ(currentLength, n + 1);
    CHECK_EQ(Text(dest), system);
    CHECK_EQ(destLength, n + 1);

    // Not shared: it belongs with the application, and the copy found is elsewhere.
    currentLength = MAX_PATH, destLength = MAX_PATH;
    result =
        VerFindFileW(0, Mutable(name), nullptr, Mutable(app), current, &currentLength, dest, &destLength);
    CHECK_EQ(result, VFF_CURNEDEST);
    CHECK_EQ(Text(current), system);
    CHECK_EQ(Text(dest), ScratchFolder());

    // A buffer too small for the folder.
    char small[4], nameA[] = "QVXCONFV.DLL";
    UINT smallLength = sizeof(small), currentA = MAX_PATH;
    char currentText[MAX_PATH];
    result =
        VerFindFileA(VFFF_ISSHAREDFILE, nameA, nullptr, nullptr, currentText, &currentA, small, &smallLength);
    CHECK_EQ(result, VFF_BUFFTOOSMALL);
    CHECK_EQ(smallLength, n + 1);
    CHECK(DeleteFileW(placed.c_str()));

    // A file found nowhere: no current folder (the flags then differ on wine; see README.md).
    currentLength = MAX_PATH, destLength = MAX_PATH;
    VerFindFileW(VFFF_ISSHAREDFILE, Mutable(name), nullptr, Mutable(app), current, &currentLength, dest,
                 &destLength);
    CHECK_EQ(Text(current), WText());
    CHECK_EQ(currentLength, 1);
    CHECK_EQ(Text(dest), system);
}

CONFORMANCE_TEST(Version, InstallingAFileByItsVersion) {
    WText source = conformance::MakeFolder("src");
    WText dest = conformance::MakeFolder("dst");
    REQUIRE(conformance::PlaceModule("CONFTEST.DLL", In(source, "CONFTEST.DLL")));
    REQUIRE(conformance::PlaceModule("CONFREFU.DLL", In(source, "OLDER.DLL")));
    WCHAR temporary[MAX_PATH];
    UINT length = MAX_PATH;
    WText newer = Text(WSTR("CONFTEST.DLL")), older = Text(WSTR("OLDER.DLL")), target = Text(WSTR("NEW.DLL"));

    // Into an empty place: installed, nothing left over.
    CHECK_EQ(VerInstallFileW(VIFF_DONTDELETEOLD, Mutable(newer), Mutable(target), Mutable(source),
                             Mutable(dest), nullptr, temporary, &length),
             0);
    CHECK(Exists(In(dest, "NEW.DLL")));
    CHECK(Exists(In(source, "CONFTEST.DLL")));

    // An older file over a newer one: refused, the new copy left under a temporary name. (The A form:
    // wine's W form hands out no name; see README.md.)
    char temporaryA[MAX_PATH], olderA[] = "OLDER.DLL", targetA[] = "NEW.DLL";
    std::string sourceA = conformance::Utf8(source), destA = conformance::Utf8(dest);
    length = MAX_PATH;
    DWORD result = VerInstallFileA(VIFF_DONTDELETEOLD, olderA, targetA, &sourceA[0], &destA[0], &destA[0],
                                   temporaryA, &length);
    CHECK_EQ(result & (VIF_SRCOLD | VIF_MISMATCH | VIF_TEMPFILE), VIF_SRCOLD | VIF_MISMATCH | VIF_TEMPFILE);
    CHECK_EQ(length, std::strlen(temporaryA) + 1);
    // The temporary file's name (wine puts a '\\' before it; see README.md).
    const char *temporaryName = temporaryA[0] == '\\' ? temporaryA + 1 : temporaryA;
    CHECK(GetFileAttributesA((destA + "\\" + temporaryName).c_str()) != INVALID_FILE_ATTRIBUTES);
    std::vector<BYTE> kept = VersionBlock(In(dest, "NEW.DLL"));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedLength = 0;
    REQUIRE(!kept.empty() &&
            VerQueryValueW(kept.data(), WSTR("\\"), reinterpret_cast<LPVOID *>(&fixed), &fixedLength));
    CHECK_EQ(fixed->dwFileVersionMS, 0x00010002u);

    // Forced, it goes in.
    length = MAX_PATH;
    CHECK_EQ(VerInstallFileW(VIFF_FORCEINSTALL | VIFF_DONTDELETEOLD, Mutable(older), Mutable(target),
                             Mutable(source), Mutable(dest), Mutable(dest), temporary, &length),
             0);
    kept = VersionBlock(In(dest, "NEW.DLL"));
    REQUIRE(!kept.empty() &&
            VerQueryValueW(kept.data(), WSTR("\\"), reinterpret_cast<LPVOID *>(&fixed), &fixedLength));
    CHECK_EQ(fixed->dwFileVersionMS, 0x00010000u);
}

CONFORMANCE_TEST(Version, ACompressedSourceIsInstalledExpanded) {
    WText source = conformance::MakeFolder("packed");
    WText dest = conformance::MakeFolder("unpacked");
    REQUIRE(conformance::PlaceModule("CONFTEST.DLL", In(source, "PLAIN.DLL")));
    // Compress the module into CONFTEST.DL_ with our own compressor.
    HANDLE plain = CreateFileW(In(source, "PLAIN.DLL").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    REQUIRE(plain != INVALID_HANDLE_VALUE);
    std::vector<uint8_t> bytes(GetFileSize(plain, nullptr));
    DWORD got = 0;
    CHECK(ReadFile(plain, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr));
    CloseHandle(plain);
    std::vector<uint8_t> packed = lz_testing::CompressLz(bytes, 'L');
    HANDLE out =
        CreateFileW(In(source, "CONFTEST.DL_").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    REQUIRE(out != INVALID_HANDLE_VALUE);
    DWORD put = 0;
    CHECK(WriteFile(out, packed.data(), static_cast<DWORD>(packed.size()), &put, nullptr));
    CloseHandle(out);

    WCHAR temporary[MAX_PATH];
    UINT length = MAX_PATH;
    WText packedName = Text(WSTR("CONFTEST.DL_")), plainName = Text(WSTR("CONFTEST.DLL"));
    CHECK_EQ(VerInstallFileW(VIFF_DONTDELETEOLD, Mutable(packedName), Mutable(plainName), Mutable(source),
                             Mutable(dest), nullptr, temporary, &length),
             0);
    std::vector<BYTE> block = VersionBlock(In(dest, "CONFTEST.DLL"));
    CHECK(!block.empty());
}

CONFORMANCE_TEST(Version, ASourceIsReadThroughAtMost127CharactersOfPath) {
    // VerInstallFile opens its source as LZ32 does: a longer full name cannot be read.
    std::string scratch = conformance::Utf8(ScratchFolder());
    std::string folder =
        conformance::Utf8(conformance::MakeFolder(std::string(140 - scratch.size(), 's').c_str()));
    REQUIRE(conformance::PlaceModule("CONFTEST.DLL", conformance::FromUtf8(folder + "\\CONFTEST.DLL")));
    WText dest = conformance::MakeFolder("fromlong");
    std::string destA = conformance::Utf8(dest);
    char name[] = "CONFTEST.DLL", temporary[MAX_PATH];
    UINT length = MAX_PATH;
    temporary[0] = 0;
    CHECK_EQ(
        VerInstallFileA(VIFF_DONTDELETEOLD, name, name, &folder[0], &destA[0], nullptr, temporary, &length),
        VIF_CANNOTREADSRC);
    CHECK(!Exists(In(dest, "CONFTEST.DLL")));
    // Through the short form of the folder it is installed.
    char shortFolder[MAX_PATH];
    DWORD shortLength = GetShortPathNameA(folder.c_str(), shortFolder, MAX_PATH);
    REQUIRE(shortLength > 0 && shortLength < MAX_PATH);
    length = MAX_PATH;
    CHECK_EQ(
        VerInstallFileA(VIFF_DONTDELETEOLD, name, name, shortFolder, &destA[0], nullptr, temporary, &length),
        0);
    CHECK(Exists(In(dest, "CONFTEST.DLL")));
}
