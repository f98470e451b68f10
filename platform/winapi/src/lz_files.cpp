// LZ32's file handles: each is a file opened with CreateFile, known by a small number of this
// table; a compressed source is expanded whole when it is copied.
#include <lzexpand.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "lz_format.h"
#include "sim_paths.h"
#include "text.h"

using namespace winapi_internal;

namespace {

// Numbers rise by one from here and are not given out again after LZClose, so a stale handle is
// not found instead of reaching another file.
constexpr INT kFirstHandle = 0x400;

struct LzFile {
    HANDLE file;
    bool forWriting;
};

// Guards both the table and nextHandle.
std::mutex lzLock;
std::map<INT, LzFile> &LzFiles() {
    static std::map<INT, LzFile> files;
    return files;
}
INT nextHandle = kFirstHandle;

// Hands out a copy of the entry, so that the lock is not held while files are read and written.
bool Lookup(INT handle, LzFile *out) {
    std::lock_guard<std::mutex> guard(lzLock);
    auto it = LzFiles().find(handle);
    if (it == LzFiles().end())
        return false;
    *out = it->second;
    return true;
}

// A name as its full path: "." and ".." resolved on drive C:; any other name as it stands.
std::string FullName(LPCSTR name) {
    std::u16string wide = WideFromAnsi(name);
    std::optional<std::vector<std::u16string>> parts = WindowsPathParts(wide);
    if (!parts)
        return name;
    // The parts "a" and "b" become C:\a\b; an empty list is the root and needs its backslash added
    // separately.
    std::u16string full = u"C:";
    for (const std::u16string &part : *parts)
        full += u"\\" + part;
    if (parts->empty())
        full += u"\\";
    return AnsiFromWide(full);
}

} // namespace

extern "C" INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle) {
    if (lpFileName == nullptr)
        return LZERROR_BADINHANDLE;
    // The file is opened through the OFSTRUCT, which holds at most OFS_MAXPATHNAME characters of
    // its full name, terminator included: a longer one cannot be opened at all.
    std::string full = FullName(lpFileName);
    // The size leaves out the terminator, so a name of exactly OFS_MAXPATHNAME characters is
    // already too long. This check also bounds the copy into szPathName below.
    if (full.size() >= OFS_MAXPATHNAME) {
        if (lpReOpenBuf != nullptr)
            lpReOpenBuf->nErrCode = ERROR_INVALID_DATA;
        SetLastError(ERROR_INVALID_DATA);
        return LZERROR_BADINHANDLE;
    }
    if (lpReOpenBuf != nullptr) {
        std::memset(lpReOpenBuf, 0, sizeof(*lpReOpenBuf));
        lpReOpenBuf->cBytes = static_cast<BYTE>(sizeof(*lpReOpenBuf));
        lpReOpenBuf->fFixedDisk = 1;
        std::memcpy(lpReOpenBuf->szPathName, full.c_str(), full.size() + 1);
    }
    // OF_CREATE implies writing even without OF_WRITE. Read access is added to a written file only
    // for OF_READWRITE; with neither creation nor a write flag the file is opened read-only.
    bool create = (wStyle & OF_CREATE) != 0;
    bool writing = create || (wStyle & (OF_WRITE | OF_READWRITE)) != 0;
    DWORD access =
        writing ? ((wStyle & OF_READWRITE) ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE) : GENERIC_READ;
    // A file being written is shared with nobody, a source only with other readers.
    HANDLE file = CreateFileA(lpFileName, access, writing ? 0 : FILE_SHARE_READ, nullptr,
                              create ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (lpReOpenBuf != nullptr)
            lpReOpenBuf->nErrCode = static_cast<WORD>(GetLastError());
        return LZERROR_BADINHANDLE;
    }
    std::lock_guard<std::mutex> guard(lzLock);
    INT handle = nextHandle++;
    LzFiles()[handle] = LzFile{file, writing};
    return handle;
}

extern "C" LONG WINAPI LZCopy(INT hfSource, INT hfDest) {
    LzFile source, dest;
    if (!Lookup(hfSource, &source))
        return LZERROR_BADINHANDLE;
    if (!Lookup(hfDest, &dest) || !dest.forWriting)
        return LZERROR_BADOUTHANDLE;
    std::vector<uint8_t> data;
    uint8_t buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source.file, buffer, sizeof(buffer), &got, nullptr))
            return LZERROR_READ;
        // A successful read of zero bytes is the end of the file.
        if (got == 0)
            break;
        data.insert(data.end(), buffer, buffer + got);
    }
    // The eight marker bytes with another method, or with a header cut short, are an error.
    // Without the marker the file counts as uncompressed and is copied byte for byte.
    if (HasLzMagic(data.data(), data.size()) && !IsLzCompressed(data.data(), data.size()))
        return LZERROR_UNKNOWNALG;
    if (IsLzCompressed(data.data(), data.size())) {
        std::optional<std::vector<uint8_t>> expanded = ExpandLz(data.data(), data.size());
        // Expansion finishes before the first write, so damaged data leaves the destination
        // untouched.
        if (!expanded)
            return LZERROR_READ;
        data = std::move(*expanded);
    }
    // An empty result succeeds without a write and returns 0. Otherwise a short write counts as a
    // failure, and the value returned is the size after expansion.
    DWORD put = 0;
    if (!data.empty() &&
        (!WriteFile(dest.file, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) ||
         put != data.size()))
        return LZERROR_WRITE;
    return static_cast<LONG>(data.size());
}

// The entry is taken out under the lock and the file closed after it, so of two calls with the
// same handle only one closes the file. An unknown handle is ignored.
extern "C" void WINAPI LZClose(INT hFile) {
    LzFile file;
    {
        std::lock_guard<std::mutex> guard(lzLock);
        auto it = LzFiles().find(hFile);
        if (it == LzFiles().end())
            return;
        file = it->second;
        LzFiles().erase(it);
    }
    CloseHandle(file.file);
}
