// The 8-bit file calls and file attributes: names converted from the ANSI code page, the work
// done by the wide calls.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// Fills the 8-bit find record from the wide one: the numeric fields go over unchanged and both
// names are converted to ANSI. FindFirstFileA and FindNextFileA call it only after the wide call
// has succeeded, so a failed search leaves the caller's record untouched.
void CopyFindData(const WIN32_FIND_DATAW &wide, LPWIN32_FIND_DATAA out) {
    out->dwFileAttributes = wide.dwFileAttributes;
    out->ftCreationTime = wide.ftCreationTime;
    out->ftLastAccessTime = wide.ftLastAccessTime;
    out->ftLastWriteTime = wide.ftLastWriteTime;
    out->nFileSizeHigh = wide.nFileSizeHigh;
    out->nFileSizeLow = wide.nFileSizeLow;
    out->dwReserved0 = wide.dwReserved0;
    out->dwReserved1 = wide.dwReserved1;
    std::string name = AnsiFromWide(View(wide.cFileName));
    std::string alternate = AnsiFromWide(View(wide.cAlternateFileName));
    // Clearing the whole array first supplies the terminator, because the copies below take at
    // most one byte less than each array holds. A name that converts to 300 bytes is cut to 259 in
    // the 260-byte cFileName.
    std::memset(out->cFileName, 0, sizeof(out->cFileName));
    std::memset(out->cAlternateFileName, 0, sizeof(out->cAlternateFileName));
    std::memcpy(out->cFileName, name.c_str(), std::min(name.size(), sizeof(out->cFileName) - 1));
    std::memcpy(out->cAlternateFileName, alternate.c_str(),
                std::min(alternate.size(), sizeof(out->cAlternateFileName) - 1));
}

} // namespace

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    WideArg name(lpFileName);
    return CreateFileW(name.get(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    WideArg name(lpFileName);
    return DeleteFileW(name.get());
}

extern "C" HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    // Tested before the search is opened: failing afterwards would leave an open search whose
    // handle the caller never received.
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    WideArg name(lpFileName);
    WIN32_FIND_DATAW wide;
    HANDLE search = FindFirstFileW(name.get(), &wide);
    if (search != INVALID_HANDLE_VALUE)
        CopyFindData(wide, lpFindFileData);
    return search;
}

extern "C" BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    WIN32_FIND_DATAW wide;
    if (!FindNextFileW(hFindFile, &wide))
        return FALSE;
    CopyFindData(wide, lpFindFileData);
    return TRUE;
}

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    // A null name is handled like a path that cannot be mapped and ends in ERROR_PATH_NOT_FOUND.
    std::optional<HostPathResult> host = lpFileName ? MapWindowsPath(View(lpFileName)) : std::nullopt;
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::error_code ec;
    // The error_code overload reports failure through the status instead of throwing out of an
    // extern "C" function.
    fs::file_status status = fs::status(host->path, ec);
    if (!fs::exists(status)) {
        // The mapping has already noted whether the parent exists, which separates a missing file
        // from a missing directory on the way to it.
        SetLastError(host->parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = fs::is_directory(status) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit decides, for directories as well as files. A regular file with
    // mode 0444 gives ARCHIVE | READONLY, 0x21.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    WideArg name(lpFileName);
    return GetFileAttributesW(name.get());
}
