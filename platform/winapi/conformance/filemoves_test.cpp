// Copies, moves and file times as the installer uses them: CopyFile keeps the last-write time
// and refuses a taken name when asked, MoveFileEx renames and deletes now or notes the move for
// the next start (the Session Manager's PendingFileRenameOperations), and the file times.
#include "conformance.h"

#include <cstring>
#include <vector>

using conformance::ScratchFolder;
using conformance::WText;

namespace {

// Checks copies, moves and file times on files that each test makes in the scratch folder with
// Put, judging a call by its result, its last error and what Exists or WriteTime then finds on
// disk. The helpers close their handles before they return, so none is left to block the copy or
// move that follows. The test of delayed moves also changes a machine-wide registry value:
// PendingValue must take it before the first such move, Strings splits what was added, and
// RestorePendingValue puts the earlier bytes back last.
std::string Path(const char *name) {
    return conformance::Utf8(ScratchFolder()) + "\\" + name;
}

// CREATE_ALWAYS empties a file left from before, so the content is exactly the text given, without
// its terminator.
void Put(const std::string &path, const char *content) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(WriteFile(file, content, static_cast<DWORD>(std::strlen(content)), &written, nullptr));
    CloseHandle(file);
}

// True for a folder as well; any failure to read the attributes counts as not there.
bool Exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened gives the zero time, which differs from kYear2000, so a missing
// copy fails the comparison.
FILETIME WriteTime(const std::string &path) {
    FILETIME t = {0, 0};
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, nullptr, nullptr, &t);
        CloseHandle(file);
    }
    return t;
}

// The null pointers leave the creation and last-access times as they are; only the last-write time
// changes.
bool SetWriteTime(const std::string &path, FILETIME t) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BOOL ok = SetFileTime(file, nullptr, nullptr, &t);
    CloseHandle(file);
    return ok != FALSE;
}

// FILETIME holds its low 32 bits first, so the halves stand in the reverse of their written order.
const FILETIME kYear2000 = {0xD53E8000u, 0x01A8E79Fu};

const char *const kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// Asks twice, first for the size in bytes and then for the data. The flag tells a value that is
// absent from one that is there but empty, which the returned vector alone could not.
std::vector<BYTE> PendingValue(bool *present) {
    std::vector<BYTE> data;
    *present = false;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return data;
    }
    DWORD size = 0, type = 0;
    if (RegQueryValueExW(key, WSTR("PendingFileRenameOperations"), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
        data.resize(size);
        *present = RegQueryValueExW(key, WSTR("PendingFileRenameOperations"), nullptr, &type, data.data(),
                                    &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return data;
}

// Writes the saved bytes back untouched. A value that was absent is deleted, since writing an
// empty list would leave one where there was none.
void RestorePendingValue(bool present, const std::vector<BYTE> &data) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return;
    }
    if (present) {
        RegSetValueExW(key, WSTR("PendingFileRenameOperations"), 0, REG_MULTI_SZ, data.data(),
                       static_cast<DWORD>(data.size()));
    } else {
        RegDeleteValueW(key, WSTR("PendingFileRenameOperations"));
    }
    RegCloseKey(key);
}

// The strings of a REG_MULTI_SZ (empty ones inside it too).
std::vector<WText> Strings(const std::vector<BYTE> &data) {
    std::vector<WText> out;
    WText current;
    // Testing i + 1 rather than subtracting from the size keeps empty data from wrapping around,
    // and an odd last byte is passed over.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        WCHAR c = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
        if (c != 0) {
            current += c;
        } else {
            // An empty string must be kept: it is the target half of a deletion, and without it
            // the later pairs would shift by one.
            out.push_back(current);
            current.clear();
        }
    }
    // Characters A 0 0 B 0 C 0 0 give "A", "", "B", "C" and a last "", and only that last one is
    // dropped.
    if (!out.empty() && out.back().empty()) {
        out.pop_back(); // the list's own end
    }
    return out;
}

} // namespace

CONFORMANCE_TEST(FileMoves, FileTimesAreReadSetAndCompared) {
    Put(Path("TIMED.TXT"), "x");
    CHECK(SetWriteTime(Path("TIMED.TXT"), kYear2000));
    FILETIME t = WriteTime(Path("TIMED.TXT"));
    CHECK_EQ(CompareFileTime(&t, &kYear2000), 0);
    FILETIME later = kYear2000;
    // FILETIME counts in units of 100 ns. The low half has room for this sum, so nothing needs
    // carrying into the high half.
    later.dwLowDateTime += 10000000; // one second
    CHECK_EQ(CompareFileTime(&later, &t), 1);
    CHECK_EQ(CompareFileTime(&t, &later), -1);
}

CONFORMANCE_TEST(FileMoves, ACopyKeepsTheLastWriteTime) {
    Put(Path("SOURCE.HLP"), "help text");
    CHECK(SetWriteTime(Path("SOURCE.HLP"), kYear2000));
    CHECK(CopyFileA(Path("SOURCE.HLP").c_str(), Path("COPY.HLP").c_str(), TRUE));
    FILETIME t = WriteTime(Path("COPY.HLP"));
    CHECK_EQ(CompareFileTime(&t, &kYear2000), 0);
    // A taken name is refused when asked, replaced otherwise.
    CHECK(!CopyFileA(Path("SOURCE.HLP").c_str(), Path("COPY.HLP").c_str(), TRUE));
    CHECK_EQ(GetLastError(), ERROR_FILE_EXISTS);
    CHECK(CopyFileA(Path("SOURCE.HLP").c_str(), Path("COPY.HLP").c_str(), FALSE));
    CHECK(!CopyFileA(Path("NONE.HLP").c_str(), Path("NONE2.HLP").c_str(), FALSE));
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A failed copy must not leave an empty target behind.
    CHECK(!Exists(Path("NONE2.HLP")));
}

CONFORMANCE_TEST(FileMoves, MovesAndDeletionsNow) {
    Put(Path("A.TXT"), "a");
    Put(Path("B.TXT"), "b");
    // MoveFileEx reports a taken name as ERROR_ALREADY_EXISTS, where CopyFile gives
    // ERROR_FILE_EXISTS.
    CHECK(!MoveFileExA(Path("A.TXT").c_str(), Path("B.TXT").c_str(), 0));
    CHECK_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CHECK(MoveFileExA(Path("A.TXT").c_str(), Path("B.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
    CHECK(!Exists(Path("A.TXT")));
    CHECK(MoveFileExA(Path("B.TXT").c_str(), Path("C.TXT").c_str(), 0));
    // With no target and no flags the file is expected to be deleted at once.
    CHECK(MoveFileExA(Path("C.TXT").c_str(), nullptr, 0));
    CHECK(!Exists(Path("C.TXT")));
    CHECK(!MoveFileExA(Path("C.TXT").c_str(), Path("D.TXT").c_str(), 0));
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

CONFORMANCE_TEST(FileMoves, AMoveForTheNextStartIsNotedAndNotMade) {
    bool had = false;
    std::vector<BYTE> before = PendingValue(&had);
    Put(Path("OLD.DLL"), "old");
    Put(Path("NEW.000"), "new");
    CHECK(MoveFileExA(Path("OLD.DLL").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    CHECK(MoveFileExA(Path("NEW.000").c_str(), Path("OLD.DLL").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
    CHECK(MoveFileExA(Path("NEW.000").c_str(), Path("OLD.DLL").c_str(),
                      MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    // Both files must still be there: the three calls above only add to the registry value.
    CHECK(Exists(Path("OLD.DLL")));
    CHECK(Exists(Path("NEW.000")));
    bool present = false;
    std::vector<WText> noted = Strings(PendingValue(&present));
    CHECK(present);
    WText prefix = conformance::FromUtf8("\\??\\");
    // The strings go in pairs of source and target, in the order of the calls. The deletion has an
    // empty target, and the "!" stands before the target of the replacing move alone.
    std::vector<WText> expected = {prefix + conformance::FromUtf8(Path("OLD.DLL")),
                                   WText(),
                                   prefix + conformance::FromUtf8(Path("NEW.000")),
                                   prefix + conformance::FromUtf8(Path("OLD.DLL")),
                                   prefix + conformance::FromUtf8(Path("NEW.000")),
                                   conformance::FromUtf8("!") + prefix +
                                       conformance::FromUtf8(Path("OLD.DLL"))};
    REQUIRE(noted.size() >= expected.size());
    // Other programs may have noted moves earlier, so only the tail is compared: with 8 strings
    // noted, the last 6 start at index 2. The size check above keeps the subtraction within the
    // vector.
    std::vector<WText> last(noted.end() - static_cast<long>(expected.size()), noted.end());
    CHECK(last == expected);
    RestorePendingValue(had, before);
}
