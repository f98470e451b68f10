// Times of open files: the host's modification and access times, as FILETIMEs (100-ns intervals
// since 1 January 1601).
#include <windows.h>

#include <sys/stat.h>

#include "file_handles.h"
#include "file_time.h"

using namespace winapi_internal;

namespace winapi_internal {

namespace {
// Converts between host timespecs and FILETIMEs and serves the file time calls with the results.
// GetFileTime and SetFileTime get the host descriptor from the handle and then go through fstat or
// futimens. Both converters rely on this offset: 11,644,473,600 seconds from 1601 to 1970, times
// 10,000,000 ticks a second.
constexpr int64_t kUnixEpoch = 116444736000000000LL; // 1970-01-01 as a FILETIME
}

FILETIME FileTimeFromTimespec(const struct timespec &t) {
    // Anything below 100 ns is dropped: 1 s and 250 ns give 10,000,002 ticks past the offset. A
    // time before 1601 becomes 0, as a FILETIME is unsigned.
    int64_t ticks = static_cast<int64_t>(t.tv_sec) * 10000000LL + t.tv_nsec / 100 + kUnixEpoch;
    if (ticks < 0)
        ticks = 0;
    return FILETIME{static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu),
                    static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)};
}

struct timespec TimespecFromFileTime(const FILETIME &t) {
    int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    ticks -= kUnixEpoch;
    int64_t seconds = ticks / 10000000LL;
    int64_t rest = ticks % 10000000LL;
    // Division truncates toward zero, but tv_nsec must not be negative. One tick before 1970 gives
    // 0 s and rest -1, which becomes -1 s and 999,999,900 ns.
    if (rest < 0) {
        rest += 10000000LL;
        --seconds;
    }
    struct timespec out {};
    out.tv_sec = static_cast<time_t>(seconds);
    out.tv_nsec = static_cast<long>(rest * 100);
    return out;
}

} // namespace winapi_internal

extern "C" BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
    int fd = FileDescriptorOf(hFile);
    if (fd < 0)
        return FALSE;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // The creation time reported is the modification time, so it changes with each write.
    if (lpCreationTime)
        *lpCreationTime = FileTimeFromTimespec(st.st_mtim);
    if (lpLastAccessTime)
        *lpLastAccessTime = FileTimeFromTimespec(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *, const FILETIME *lpLastAccessTime,
                                   const FILETIME *lpLastWriteTime) {
    int fd = FileDescriptorOf(hFile);
    if (fd < 0)
        return FALSE;
    // futimens goes by the file's owner and not by the descriptor's mode, so a handle without
    // write access has to be refused here.
    if (!FileHandleWrites(hFile)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct timespec times[2];
    // UTIME_OMIT leaves a time as it is when its pointer is null; tv_sec is then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = times[1].tv_sec = 0;
    if (lpLastAccessTime)
        times[0] = TimespecFromFileTime(*lpLastAccessTime);
    if (lpLastWriteTime)
        times[1] = TimespecFromFileTime(*lpLastWriteTime);
    if (futimens(fd, times) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

extern "C" LONG WINAPI CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2) {
    if (!lpFileTime1 || !lpFileTime2)
        return 0;
    // The halves are joined before comparing, so high 1, low 0 ranks above high 0, low 0xFFFFFFFF.
    uint64_t a = (static_cast<uint64_t>(lpFileTime1->dwHighDateTime) << 32) | lpFileTime1->dwLowDateTime;
    uint64_t b = (static_cast<uint64_t>(lpFileTime2->dwHighDateTime) << 32) | lpFileTime2->dwLowDateTime;
    return a < b ? -1 : a > b ? 1 : 0;
}
