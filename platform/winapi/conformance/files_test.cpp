// Files and directory searches as the monitor, the name resolver and the installer use them:
// the dispositions of CreateFileW with the errors they give, reading and writing through the
// handle's access, the end of file, deletion, FindFirstFileW with wildcards, and the short (8.3)
// form of a long path.
#include "conformance.h"

#include <algorithm>
#include <cstring>

using conformance::In;
using conformance::ScratchFolder;
using conformance::Text;
using conformance::WText;

namespace {

// Checks the wide file calls on files made in the scratch folder or in a folder of the test's own,
// reading the last error straight after a call, before another can change it. Create passes on the
// arguments of CreateFileW that the tests vary, and Put fills files through it. FindAll and Joined
// turn a search into one sorted string that can be compared whole. Handles are closed between
// steps, because the share mode of one still open would decide how the next open or deletion ends.
WText Path(const char *name) {
    return In(ScratchFolder(), name);
}

// By default others may only read, so a handle left open makes a later open for writing fail with
// a sharing violation.
HANDLE Create(const WText &path, DWORD access, DWORD disposition, DWORD share = FILE_SHARE_READ) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An empty text is allowed and makes an empty file, as the wildcard test does where only the names
// matter.
void Put(const WText &path, const char *content) {
    HANDLE file = Create(path, GENERIC_WRITE, CREATE_ALWAYS);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(WriteFile(file, content, static_cast<DWORD>(std::strlen(content)), &written, nullptr));
    CloseHandle(file);
}

// The names a search finds, sorted (the order is the file system's), and its error when none.
std::vector<WText> FindAll(const WText &pattern, DWORD *error = nullptr) {
    std::vector<WText> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        // The error is stored only when the search cannot start; otherwise the caller's variable
        // keeps its value.
        if (error) {
            *error = GetLastError();
        }
        return names;
    }
    // FindFirstFileW has already filled in the first match, so it is taken before the next is
    // asked for.
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileW(search, &data));
    // FALSE ends the loop on a real failure too; only this error shows that the list is complete.
    // It has to be read before FindClose.
    CHECK_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    CHECK(FindClose(search));
    std::sort(names.begin(), names.end());
    return names;
}

// The bar after each name keeps lists apart that would otherwise run together: "a" and "b" give
// "a|b|", while "ab" gives "ab|". Windows allows no bar in a file name.
WText Joined(const std::vector<WText> &names) {
    WText all;
    for (const WText &name : names) {
        all += name + Text(WSTR("|"));
    }
    return all;
}

} // namespace

CONFORMANCE_TEST(Files, DispositionsAndTheirErrors) {
    WText path = Path("job.prn");
    HANDLE h = Create(path, GENERIC_WRITE, OPEN_EXISTING);
    CHECK(h == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // The odd value shows that creating a file sets the last error to 0 and does not just leave it
    // alone.
    SetLastError(1234);
    h = Create(path, GENERIC_WRITE, CREATE_NEW);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), 0u);
    CloseHandle(h);

    h = Create(path, GENERIC_WRITE, CREATE_NEW);
    CHECK(h == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_FILE_EXISTS);

    // OPEN_ALWAYS and CREATE_ALWAYS succeed on an existing file yet set ERROR_ALREADY_EXISTS,
    // which is how a caller learns whether the file was there before.
    h = Create(path, GENERIC_WRITE, OPEN_ALWAYS);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);

    h = Create(path, GENERIC_WRITE, CREATE_ALWAYS);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);

    SetLastError(1234);
    h = Create(Path("fresh.prn"), GENERIC_WRITE, OPEN_ALWAYS);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), 0u);
    CloseHandle(h);

    // OPEN_ALWAYS makes a missing file but not a missing folder, and the error names the path
    // rather than the file.
    h = Create(Path("NoFolder\\job.prn"), GENERIC_WRITE, OPEN_ALWAYS);
    CHECK(h == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    h = Create(ScratchFolder(), GENERIC_WRITE, OPEN_ALWAYS); // a folder is no file
    CHECK(h == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

CONFORMANCE_TEST(Files, ReadWriteSeekAndEndOfFile) {
    WText path = Path("data.bin");
    Put(path, "0123456789");
    HANDLE h = Create(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK_EQ(GetFileSize(h, nullptr), 10u);
    char buffer[16] = {};
    DWORD n = 0;
    CHECK(ReadFile(h, buffer, 4, &n, nullptr));
    CHECK_EQ(n, 4u);
    CHECK(std::memcmp(buffer, "0123", 4) == 0);
    // Reading and writing share one position. After 4 bytes read, "ab" replaces the bytes at 4 and
    // 5, giving "0123ab6789" and position 6.
    CHECK(WriteFile(h, "ab", 2, &n, nullptr));
    CHECK_EQ(n, 2u);
    // A move by 0 from the current place changes nothing and returns the position.
    CHECK_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 6u);
    CHECK(SetEndOfFile(h)); // cuts the file at the position
    CHECK_EQ(GetFileSize(h, nullptr), 6u);
    // Two back from the end of the 6 bytes left is 4, where "ab" starts.
    CHECK_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 4u);
    // Asking for 16 bytes with 2 left is a success with a short count, not an error.
    CHECK(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));
    CHECK_EQ(n, 2u);
    CHECK(std::memcmp(buffer, "ab", 2) == 0);
    CHECK(ReadFile(h, buffer, sizeof(buffer), &n, nullptr)); // at the end: success, nothing read
    CHECK_EQ(n, 0u);
    CHECK(FlushFileBuffers(h));
    CHECK(CloseHandle(h));
    // No handle may be opened between the two calls: it could be given the same value, and the
    // second close would then succeed.
    CHECK(!CloseHandle(h));
    CHECK_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

CONFORMANCE_TEST(Files, AHandleReadsAndWritesOnlyAsOpened) {
    WText path = Path("access.bin");
    Put(path, "abc");
    char buffer[4];
    // The start value of 99 shows that a refused call still sets the count to 0.
    DWORD n = 99;
    HANDLE reader = Create(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    REQUIRE(reader != INVALID_HANDLE_VALUE);
    CHECK(!WriteFile(reader, "x", 1, &n, nullptr));
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CHECK_EQ(n, 0u);
    CloseHandle(reader);

    HANDLE writer = Create(path, GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    REQUIRE(writer != INVALID_HANDLE_VALUE);
    // Set again, because the refused write has already made it 0.
    n = 99;
    CHECK(!ReadFile(writer, buffer, 1, &n, nullptr));
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CHECK_EQ(n, 0u);
    CloseHandle(writer);
}

CONFORMANCE_TEST(Files, SharingIsCheckedAgainstEveryOpenHandle) {
    WText path = Path("shared.prn");
    HANDLE first = Create(path, GENERIC_WRITE, CREATE_ALWAYS, FILE_SHARE_READ);
    REQUIRE(first != INVALID_HANDLE_VALUE);
    // A second writer is refused: the first shares reading only.
    HANDLE second = Create(path, GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    CHECK(second == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A reader that lets others write is let in.
    HANDLE reader = Create(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    // Sharing has to agree both ways: the first handle shares the reading asked for here, and this
    // one shares the writing the first already holds.
    CHECK(reader != INVALID_HANDLE_VALUE);
    // A reader that does not share writing conflicts with the open writer.
    HANDLE strict = Create(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    CHECK(strict == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // An open file cannot be deleted unless every handle shares deletion.
    CHECK(!DeleteFileW(path.c_str()));
    CHECK_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
    // Both handles have to be gone before the deletion, since neither shares it.
    CloseHandle(first);
    CHECK(DeleteFileW(path.c_str()));
    // With no handle left open the name is free at once, so a second deletion finds no file.
    CHECK(!DeleteFileW(path.c_str()));
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

CONFORMANCE_TEST(FindFile, Wildcards) {
    // A folder of its own, so that "*" lists exactly these four files and the two dot entries.
    WText folder = conformance::MakeFolder("wildcards");
    auto Path = [&](const char *name) { return In(folder, name); };
    // The stored names differ in case, so the patterns below can show that matching ignores case
    // while the result keeps the stored spelling.
    Put(Path("VKWPSE00.DLL"), "");
    Put(Path("vkwpsj00.dll"), "12345");
    Put(Path("VKWPHE.HLP"), "");
    Put(Path("README"), "");
    using List = std::vector<WText>;
    // Sorts the expected names in the same way as FindAll, so that a check may list them in any
    // order.
    auto names = [](std::initializer_list<const WCHAR *> list) {
        List out;
        for (const WCHAR *name : list) {
            out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return Joined(out);
    };
    // "?" takes the E of one name and the j of the other.
    CHECK_EQ(Joined(FindAll(Path("VKWPS?00.DLL"))), names({WSTR("VKWPSE00.DLL"), WSTR("vkwpsj00.dll")}));
    CHECK_EQ(Joined(FindAll(Path("vkwpsJ00.DLL"))), names({WSTR("vkwpsj00.dll")}));
    CHECK_EQ(Joined(FindAll(Path("*.HLP"))), names({WSTR("VKWPHE.HLP")}));
    // The star runs across the dot, so the extension need not be given.
    CHECK_EQ(Joined(FindAll(Path("VKWP*"))),
             names({WSTR("VKWPSE00.DLL"), WSTR("vkwpsj00.dll"), WSTR("VKWPHE.HLP")}));
    CHECK_EQ(Joined(FindAll(Path("*"))), names({WSTR("."), WSTR(".."), WSTR("README"), WSTR("VKWPSE00.DLL"),
                                                WSTR("vkwpsj00.dll"), WSTR("VKWPHE.HLP")}));
    // "*.*" finds README as well, though that name has no dot.
    CHECK_EQ(Joined(FindAll(Path("*.*"))), Joined(FindAll(Path("*"))));
}

CONFORMANCE_TEST(FindFile, WhatASearchReports) {
    WText folder = conformance::MakeFolder("reports");
    auto Path = [&](const char *name) { return In(folder, name); };
    Put(Path("VKWPSJ00.DLL"), "12345");
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(Path("vkwpsj00.dll").c_str(), &data);
    REQUIRE(search != INVALID_HANDLE_VALUE);
    CHECK_TEXT(data.cFileName, "VKWPSJ00.DLL"); // the name as stored
    CHECK_EQ(data.nFileSizeLow, 5u);
    CHECK_EQ(data.nFileSizeHigh, 0u);
    CHECK_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A high half of 0 would be a date in the first minutes after the start of 1601, so this shows
    // that the time was filled in.
    CHECK(data.ftLastWriteTime.dwHighDateTime != 0);
    // A pattern without wildcards can match one name only, so the search ends after its first
    // result.
    CHECK(!FindNextFileW(search, &data));
    CHECK_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    CHECK(FindClose(search));

    search = FindFirstFileW(Path("*").c_str(), &data);
    REQUIRE(search != INVALID_HANDLE_VALUE);
    bool sawDot = false;
    do {
        if (Text(data.cFileName) == Text(WSTR("."))) {
            sawDot = true;
            CHECK(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        }
    } while (FindNextFileW(search, &data));
    // Without this the check inside the loop would pass unseen if "." were never listed.
    CHECK(sawDot);
    FindClose(search);
}

CONFORMANCE_TEST(FindFile, FailuresSayWhy) {
    // The rows tell two failures apart: a folder that exists but holds no match gives file not
    // found, with or without wildcards, and a missing folder gives path not found.
    struct Case {
        WText pattern;
        DWORD error;
    } cases[] = {
        {Path("VKWPSX00.DLL"), ERROR_FILE_NOT_FOUND},
        {Path("NoFolder\\*.*"), ERROR_PATH_NOT_FOUND},
        {Path("*.none"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case &c : cases) {
        conformance::Context context(conformance::Utf8(c.pattern));
        DWORD error = 0;
        CHECK(FindAll(c.pattern, &error).empty());
        CHECK_EQ(error, c.error);
    }
    CHECK(!FindClose(INVALID_HANDLE_VALUE));
    CHECK_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

CONFORMANCE_TEST(ShortNames, TheShortFormOfALongPathNamesTheSameFile) {
    // Folder and file name both have blanks and more than eight characters, so both parts of the
    // path need a short form.
    WText folder = conformance::MakeFolder("A folder with a rather long name");
    Put(In(folder, "a file with a long name.text"), "short");
    std::string longName = conformance::Utf8(In(folder, "a file with a long name.text"));
    char shortName[MAX_PATH];
    DWORD length = GetShortPathNameA(longName.c_str(), shortName, MAX_PATH);
    // 0 is a failure, and MAX_PATH or more would mean the name did not fit; in both cases the
    // buffer must not be read.
    REQUIRE(length > 0 && length < MAX_PATH);
    CHECK_EQ(length, std::strlen(shortName));
    // Each component is an 8.3 name: at most eight characters, a dot and three, no blanks.
    std::string rest = shortName + 3;
    // Walks the parts after the drive, such as C:\. For "AB\C.D" the first part is 0 to 2, the
    // next starts at 3 and ends at 6, and start becomes 7, past the size, which ends the loop.
    for (size_t start = 0; start <= rest.size();) {
        // The last part has no backslash after it; the minimum turns the "not found" value into
        // the end of the string.
        size_t end = std::min(rest.find('\\', start), rest.size());
        std::string part = rest.substr(start, end - start);
        conformance::Context context(part);
        size_t dot = part.find('.');
        CHECK(!part.empty() && part.find(' ') == std::string::npos);
        CHECK((dot == std::string::npos ? part.size() : dot) <= 8);
        CHECK(dot == std::string::npos ||
              (part.size() - dot - 1 <= 3 && part.find('.', dot + 1) == std::string::npos));
        start = end + 1;
    }
    HANDLE file = CreateFileA(shortName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    // Filled with zeros and read one byte short of its size, so the text is terminated for strcmp.
    char content[8] = {};
    DWORD got = 0;
    CHECK(ReadFile(file, content, sizeof(content) - 1, &got, nullptr));
    CHECK(std::strcmp(content, "short") == 0);
    CloseHandle(file);

    // Too little room: the size needed, terminator included.
    char small[5];
    // Success returns the length without the terminator, but too small a buffer returns the size
    // with it, hence one more.
    CHECK_EQ(GetShortPathNameA(longName.c_str(), small, sizeof(small)), length + 1);
    CHECK_EQ(GetShortPathNameA(longName.c_str(), nullptr, 0), length + 1);
    // A folder keeps its trailing backslash; its short form begins the file's.
    std::string folderName = conformance::Utf8(folder) + "\\";
    char shortFolder[MAX_PATH];
    DWORD folderLength = GetShortPathNameA(folderName.c_str(), shortFolder, MAX_PATH);
    REQUIRE(folderLength > 0 && folderLength < MAX_PATH);
    CHECK_EQ(shortFolder[folderLength - 1], '\\');
    // The compared length takes in the backslash, so the whole folder part has to agree and not
    // just the start of a name.
    CHECK(std::strncmp(shortName, shortFolder, folderLength) == 0);
    // What does not exist has no short form.
    CHECK_EQ(GetShortPathNameA((folderName + "missing file.text").c_str(), shortFolder, MAX_PATH), 0);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
