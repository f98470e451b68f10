// Directory searches over the simulated drive C:. The matches are collected when the search
// starts and handed out in the order of their upper-case names, as NTFS lists them.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim_paths.h"
#include "text.h"
#include "wildcard.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// Runs directory searches whose names are fixed at the start, while attributes, sizes and times
// are read from the host as an entry is handed out. FindFirstFileW collects and sorts the matches,
// fills in the first and returns the address of its FindSearch as the handle. FindNextFileW steps
// through that list and FindClose frees it. A handle counts only while its address is in the
// shared set of searches, which searchesLock guards.
struct Match {
    std::u16string name;
    fs::path host;
};

struct FindSearch {
    std::vector<Match> matches;
    // FindFirstFileW hands out entry 0 itself, so a registered search starts at 1; the value stops
    // at matches.size().
    size_t next = 0;
};

std::mutex searchesLock;
std::set<FindSearch *> searches;

FILETIME ToFileTime(fs::file_time_type t) {
    using namespace std::chrono;
    // The epoch of file_clock is up to the library, so the time is first brought to the system
    // clock, which counts from 1970 as the offset below expects.
    auto sys = file_clock::to_sys(t);
    // 100-ns intervals since 1 January 1601.
    int64_t ticks = duration_cast<nanoseconds>(sys.time_since_epoch()).count() / 100 + 116444736000000000LL;
    if (ticks < 0) {
        ticks = 0;
    }
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return ft;
}

// Reports no failure: an entry that has vanished since the search began comes out as a plain file
// with size 0 and zero times.
void Fill(const Match &m, LPWIN32_FIND_DATAW data) {
    *data = WIN32_FIND_DATAW{};
    std::error_code ec;
    auto status = fs::status(m.host, ec);
    if (fs::is_directory(status)) {
        data->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        uint64_t size = fs::file_size(m.host, ec);
        if (ec) {
            size = 0;
        }
        // A file of 5 GiB (5,368,709,120 bytes) gives high 1 and low 1,073,741,824.
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    auto written = fs::last_write_time(m.host, ec);
    if (!ec) {
        data->ftLastWriteTime = ToFileTime(written);
        data->ftCreationTime = data->ftLastWriteTime;
        data->ftLastAccessTime = data->ftLastWriteTime;
    }
    // The structure was zeroed above, so stopping at MAX_PATH - 1 characters leaves the name
    // terminated.
    size_t n = std::min<size_t>(m.name.size(), MAX_PATH - 1);
    std::copy_n(m.name.begin(), n, data->cFileName);
}

} // namespace

extern "C" HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string_view full = View(lpFileName);
    // "C:\dir\*.txt" splits into the folder "C:\dir\" and the pattern "*.txt". A name without a
    // separator is refused, as there is no current folder to search.
    size_t cut = full.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string_view pattern = full.substr(cut + 1);
    std::u16string folder(full.substr(0, cut + 1));
    auto mapped = MapWindowsPath(folder);
    std::error_code ec;
    if (!mapped || !fs::is_directory(mapped->path, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto search = std::make_unique<FindSearch>();
    if (mapped->path != DriveCFolder()) {
        // The drive's root has no dot entries. Elsewhere they precede the sorted names if the
        // pattern matches them, and both carry the searched folder's own path.
        for (const char16_t *dots : {u".", u".."}) {
            if (MatchesWildcard(pattern, dots)) {
                search->matches.push_back({dots, mapped->path});
            }
        }
    }
    std::vector<Match> entries;
    for (fs::directory_iterator it(mapped->path, ec), end; !ec && it != end; it.increment(ec)) {
        std::u16string name = WideFromUtf8(it->path().filename().string());
        if (MatchesWildcard(pattern, name)) {
            entries.push_back({name, it->path()});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Match &a, const Match &b) { return CompareNoCase(a.name, b.name) < 0; });
    search->matches.insert(search->matches.end(), entries.begin(), entries.end());
    if (search->matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Fill(search->matches[0], lpFindFileData);
    search->next = 1;
    std::lock_guard<std::mutex> guard(searchesLock);
    // Registered before release(), so the unique_ptr still frees the search if the insertion
    // throws.
    searches.insert(search.get());
    return static_cast<HANDLE>(search.release());
}

extern "C" BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto *search = static_cast<FindSearch *>(hFindFile);
    std::lock_guard<std::mutex> guard(searchesLock);
    // The address is looked up before it is followed, so a closed or foreign handle is not
    // dereferenced. The lock stays held through Fill, so that FindClose on another thread cannot
    // free the search meanwhile.
    if (!searches.count(search) || !lpFindFileData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->matches.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Fill(search->matches[search->next++], lpFindFileData);
    return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE hFindFile) {
    auto *search = static_cast<FindSearch *>(hFindFile);
    std::lock_guard<std::mutex> guard(searchesLock);
    // Erasing and testing in one step lets only the first of two closes reach the delete.
    if (!searches.erase(search)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete search;
    return TRUE;
}
