// VerFindFile and VerInstallFile: where a file belongs and installing it there by its version,
// through a temporary file of the destination folder (the source expanded when compressed).
#include <windows.h>
#include <lzexpand.h>

#include <cstdio>
#include <string>

#include "file_handles.h"
#include "sim_paths.h"
#include "text.h"
#include "version_files.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// Adds a backslash only where the folder lacks one; an empty folder leaves the bare name.
std::u16string Join(std::u16string folder, std::u16string_view name) {
    if (!folder.empty() && folder.back() != u'\\')
        folder += u'\\';
    return folder + std::u16string(name);
}

// A folder of that name does not count as a file.
bool FileExists(const std::u16string &path) {
    DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str()));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path that cannot be mapped to the host counts as not in use.
bool InUse(const std::u16string &path) {
    std::optional<HostPathResult> host = MapWindowsPath(path);
    return host && FileHeldAgainstDeletion(host->path);
}

// Copies a folder name out as VerFindFile does: the length with the terminator, the text only
// when it fits.
bool CopyFolder(const std::u16string &folder, LPWSTR out, PUINT length) {
    // The length is both input and output: the room must be read before the needed size overwrites
    // it. A null length means no room at all.
    UINT room = length ? *length : 0;
    if (length)
        *length = static_cast<UINT>(folder.size() + 1);
    if (out == nullptr || room < folder.size() + 1) {
        // When the text does not fit, the caller gets an empty string, not a cut one.
        if (out != nullptr && room > 0)
            out[0] = 0;
        return false;
    }
    std::copy(folder.begin(), folder.end(), out);
    out[folder.size()] = 0;
    return true;
}

std::u16string SystemFolder() {
    return std::u16string(kSystemDirectory);
}

std::u16string WindowsFolder() {
    return std::u16string(kWindowsDirectory);
}

// A name in the folder that no file has: VERxxxx.TMP.
std::optional<std::u16string> TemporaryName(const std::u16string &folder) {
    // Tries VER0001.TMP, VER0002.TMP and so on up to VERFFFF.TMP. A folder with the name makes it
    // taken as well. Only the name is returned, since that is what the caller of VerInstallFile is
    // given.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), "VER%04X.TMP", n);
        std::u16string candidate = WideFromAnsi(name);
        if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(Join(folder, candidate).c_str())) ==
            INVALID_FILE_ATTRIBUTES)
            return candidate;
    }
    return std::nullopt;
}

// Every answer carries VIF_CANNOTCREATE; the known errors add the cause to it.
DWORD ReasonOfCreate(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return VIF_ACCESSVIOLATION | VIF_CANNOTCREATE;
    case ERROR_SHARING_VIOLATION:
        return VIF_SHARINGVIOLATION | VIF_CANNOTCREATE;
    case 112: // ERROR_DISK_FULL
        return VIF_OUTOFSPACE | VIF_CANNOTCREATE;
    }
    return VIF_CANNOTCREATE;
}

// Expands (or copies) the source into a new file; 0 or the VIF_ reasons.
DWORD CopyExpanded(const std::u16string &source, const std::u16string &target) {
    OFSTRUCT of;
    // The LZ calls used here take 8-bit names, so both paths are converted first.
    std::string sourceName = AnsiFromWide(source), targetName = AnsiFromWide(target);
    INT in = LZOpenFileA(sourceName.data(), &of, OF_READ);
    if (in < 0)
        return VIF_CANNOTREADSRC;
    INT out = LZOpenFileA(targetName.data(), &of, OF_CREATE);
    if (out < 0) {
        // From here on each way out has to close the source handle.
        LZClose(in);
        return ReasonOfCreate(of.nErrCode);
    }
    LONG copied = LZCopy(in, out);
    LZClose(in);
    LZClose(out);
    if (copied < 0) {
        // A half-written target is removed, so a failed copy leaves no temporary file behind. Both
        // handles must be closed before that.
        DeleteFileW(reinterpret_cast<LPCWSTR>(target.c_str()));
        return copied == LZERROR_WRITE ? VIF_OUTOFSPACE : VIF_CANNOTREADSRC;
    }
    return 0;
}

// Why the new file should not replace the one there (0: nothing against it).
DWORD Mismatch(const std::u16string &newFile, const std::u16string &oldFile) {
    // Without version information on both sides there is nothing to compare, and the new file is
    // accepted.
    std::optional<FixedVersion> newer = FileFixedVersion(reinterpret_cast<LPCWSTR>(newFile.c_str()));
    std::optional<FixedVersion> older = FileFixedVersion(reinterpret_cast<LPCWSTR>(oldFile.c_str()));
    if (!newer || !older)
        return 0;
    DWORD reasons = 0;
    // High and low halves are joined so that one comparison orders whole versions: 5.1 (0x00050001
    // in fileMS) beats 5.0 whatever fileLS says. Equal versions raise no objection.
    uint64_t n = (static_cast<uint64_t>(newer->fileMS) << 32) | newer->fileLS;
    uint64_t o = (static_cast<uint64_t>(older->fileMS) << 32) | older->fileLS;
    if (n < o)
        reasons |= VIF_SRCOLD;
    if (newer->fileType != older->fileType)
        reasons |= VIF_DIFFTYPE;
    std::optional<DWORD> newLang = FileTranslation(reinterpret_cast<LPCWSTR>(newFile.c_str()));
    std::optional<DWORD> oldLang = FileTranslation(reinterpret_cast<LPCWSTR>(oldFile.c_str()));
    // Language and code page are compared only when both files list a translation.
    if (newLang && oldLang) {
        if (LOWORD(*newLang) != LOWORD(*oldLang))
            reasons |= VIF_DIFFLANG;
        if (HIWORD(*newLang) != HIWORD(*oldLang))
            reasons |= VIF_DIFFCODEPG;
    }
    return reasons;
}

// Used when the new file is already expanded but cannot take its place. It stays in the
// destination folder and the caller learns its name, so the installation can be finished later.
// The needed length is reported even when the name does not fit.
DWORD HandOutTemporary(DWORD reasons, const std::u16string &name, LPWSTR szTmpFile, PUINT puTmpFileLen) {
    reasons |= VIF_TEMPFILE;
    UINT room = puTmpFileLen ? *puTmpFileLen : 0;
    if (puTmpFileLen)
        *puTmpFileLen = static_cast<UINT>(name.size() + 1);
    if (szTmpFile == nullptr || room < name.size() + 1)
        return reasons | VIF_BUFFTOOSMALL;
    std::copy(name.begin(), name.end(), szTmpFile);
    szTmpFile[name.size()] = 0;
    return reasons;
}

} // namespace

extern "C" DWORD WINAPI VerFindFileW(DWORD uFlags, LPWSTR szFileName, LPWSTR, LPWSTR szAppDir,
                                     LPWSTR szCurDir, PUINT puCurDirLen, LPWSTR szDestDir,
                                     PUINT puDestDirLen) {
    if (szFileName == nullptr)
        return 0;
    std::u16string name(View(szFileName));
    std::u16string app = szAppDir ? std::u16string(View(szAppDir)) : std::u16string();
    bool shared = (uFlags & VFFF_ISSHAREDFILE) != 0;
    // A shared file belongs in the system folder; a private one in the application's folder, if
    // one was given.
    std::u16string dest = shared || app.empty() ? SystemFolder() : app;
    std::vector<std::u16string> places;
    if (!shared && !app.empty())
        places.push_back(app);
    // The order decides which copy is reported: the application's folder for a private file, then
    // system, then Windows. The first hit ends the search.
    places.push_back(SystemFolder());
    places.push_back(WindowsFolder());
    std::u16string current;
    for (const std::u16string &folder : places) {
        if (FileExists(Join(folder, name))) {
            current = folder;
            break;
        }
    }
    DWORD result = 0;
    // A file found nowhere leaves current empty, which is neither a wrong place nor in use; the
    // caller then gets an empty string and a length of 1.
    if (!current.empty() && !EqualNoCase(current, dest))
        result |= VFF_CURNEDEST;
    if (!current.empty() && InUse(Join(current, name)))
        result |= VFF_FILEINUSE;
    if (!CopyFolder(current, szCurDir, puCurDirLen))
        result |= VFF_BUFFTOOSMALL;
    if (!CopyFolder(dest, szDestDir, puDestDirLen))
        result |= VFF_BUFFTOOSMALL;
    return result;
}

extern "C" DWORD WINAPI VerFindFileA(DWORD uFlags, LPSTR szFileName, LPSTR szWinDir, LPSTR szAppDir,
                                     LPSTR szCurDir, PUINT puCurDirLen, LPSTR szDestDir, PUINT puDestDirLen) {
    WideArg name(szFileName), windows(szWinDir), app(szAppDir);
    // The caller's room is kept aside, while the wide call works with buffers of MAX_PATH
    // characters of its own.
    UINT curRoom = puCurDirLen ? *puCurDirLen : 0, destRoom = puDestDirLen ? *puDestDirLen : 0;
    std::u16string cur(MAX_PATH, u'\0'), dest(MAX_PATH, u'\0');
    UINT curLength = MAX_PATH, destLength = MAX_PATH;
    DWORD result = VerFindFileW(uFlags, const_cast<LPWSTR>(name.get()), const_cast<LPWSTR>(windows.get()),
                                const_cast<LPWSTR>(app.get()), reinterpret_cast<LPWSTR>(cur.data()),
                                &curLength, reinterpret_cast<LPWSTR>(dest.data()), &destLength);
    // That bit spoke of the buffers here, not of the caller's; the lambda below sets it anew from
    // the caller's room.
    result &= ~static_cast<DWORD>(VFF_BUFFTOOSMALL);
    auto out = [&result](const std::u16string &text, UINT length, LPSTR buffer, UINT room, PUINT lengthOut) {
        if (lengthOut)
            *lengthOut = length;
        if (buffer == nullptr || room < length) {
            if (buffer != nullptr && room > 0)
                buffer[0] = 0;
            result |= VFF_BUFFTOOSMALL;
            return;
        }
        // The length counts the terminator, which is left out of the conversion and written
        // separately.
        std::string ansi = AnsiFromWide(std::u16string_view(text.data(), length - 1));
        std::copy(ansi.begin(), ansi.end(), buffer);
        buffer[ansi.size()] = 0;
    };
    out(cur, curLength, szCurDir, curRoom, puCurDirLen);
    out(dest, destLength, szDestDir, destRoom, puDestDirLen);
    return result;
}

// Expands the source to a temporary file in the destination folder, compares it with the installed
// file, clears the target and renames the temporary into place. The installed file is not touched
// before the new one is complete. Returns 0 on success, otherwise VIF_ reasons; with VIF_TEMPFILE
// among them the new file is still there under its temporary name.
extern "C" DWORD WINAPI VerInstallFileW(DWORD uFlags, LPWSTR szSrcFileName, LPWSTR szDestFileName,
                                        LPWSTR szSrcDir, LPWSTR szDestDir, LPWSTR szCurDir, LPWSTR szTmpFile,
                                        PUINT puTmpFileLen) {
    if (!szSrcFileName || !szDestFileName || !szSrcDir || !szDestDir)
        return VIF_CANNOTREADSRC;
    std::u16string source = Join(std::u16string(View(szSrcDir)), View(szSrcFileName));
    std::u16string destFolder(View(szDestDir));
    std::u16string target = Join(destFolder, View(szDestFileName));
    std::u16string curFolder = szCurDir && *szCurDir ? std::u16string(View(szCurDir)) : std::u16string();
    if (!FileExists(source))
        return VIF_CANNOTREADSRC;
    std::optional<std::u16string> temporary = TemporaryName(destFolder);
    if (!temporary)
        return VIF_CANNOTCREATE;
    std::u16string temporaryPath = Join(destFolder, *temporary);
    // CopyExpanded reports its reasons without VIF_TEMPFILE, so no name is handed out here.
    if (DWORD reasons = CopyExpanded(source, temporaryPath))
        return reasons;

    // The file there now: in the folder where the caller found it, else in the destination.
    std::u16string existing = Join(curFolder.empty() ? destFolder : curFolder, View(szDestFileName));
    if (!(uFlags & VIFF_FORCEINSTALL) && FileExists(existing)) {
        // The expanded temporary file is compared, not the source, whose version resource cannot
        // be read while it is compressed.
        if (DWORD reasons = Mismatch(temporaryPath, existing))
            return HandOutTemporary(reasons | VIF_MISMATCH, *temporary, szTmpFile, puTmpFileLen);
    }
    // The move below is made without a flag to replace, so an existing target has to be deleted
    // first. A held file is noticed before the attempt and reported as in use.
    if (FileExists(target)) {
        if (InUse(target))
            return HandOutTemporary(VIF_FILEINUSE, *temporary, szTmpFile, puTmpFileLen);
        if (!DeleteFileW(reinterpret_cast<LPCWSTR>(target.c_str()))) {
            DWORD reasons = GetLastError() == ERROR_ACCESS_DENIED ? VIF_ACCESSVIOLATION | VIF_CANNOTDELETE
                                                                  : VIF_CANNOTDELETE;
            return HandOutTemporary(reasons, *temporary, szTmpFile, puTmpFileLen);
        }
    }
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(temporaryPath.c_str()),
                     reinterpret_cast<LPCWSTR>(target.c_str()), 0))
        return HandOutTemporary(VIF_CANNOTRENAME, *temporary, szTmpFile, puTmpFileLen);
    // The old copy goes last, once the new one is in place. The folders must differ: with "C:\App"
    // and "c:\app" the file to delete would be the one just installed, hence the comparison
    // without case.
    if (!curFolder.empty() && !EqualNoCase(curFolder, destFolder) && !(uFlags & VIFF_DONTDELETEOLD)) {
        std::u16string old = Join(curFolder, View(szDestFileName));
        // The new file is already installed at this point; the result only says that the old copy
        // remains.
        if (FileExists(old) && !DeleteFileW(reinterpret_cast<LPCWSTR>(old.c_str())))
            return VIF_CANNOTDELETECUR;
    }
    return 0;
}

extern "C" DWORD WINAPI VerInstallFileA(DWORD uFlags, LPSTR szSrcFileName, LPSTR szDestFileName,
                                        LPSTR szSrcDir, LPSTR szDestDir, LPSTR szCurDir, LPSTR szTmpFile,
                                        PUINT puTmpFileLen) {
    WideArg source(szSrcFileName), dest(szDestFileName), sourceDir(szSrcDir), destDir(szDestDir),
        curDir(szCurDir);
    std::u16string temporary(MAX_PATH, u'\0');
    UINT length = MAX_PATH;
    UINT room = puTmpFileLen ? *puTmpFileLen : 0;
    DWORD result = VerInstallFileW(uFlags, const_cast<LPWSTR>(source.get()), const_cast<LPWSTR>(dest.get()),
                                   const_cast<LPWSTR>(sourceDir.get()), const_cast<LPWSTR>(destDir.get()),
                                   const_cast<LPWSTR>(curDir.get()),
                                   reinterpret_cast<LPWSTR>(temporary.data()), &length);
    // Only with this bit has the wide call written a name and its length. In all other cases the
    // caller's buffer and length are left alone.
    if (result & VIF_TEMPFILE) {
        // The wide call judged its own MAX_PATH buffer, so the bit is worked out again from the
        // caller's room. For VER0001.TMP the length is 12, and a room of 11 is too small.
        result &= ~static_cast<DWORD>(VIF_BUFFTOOSMALL);
        if (puTmpFileLen)
            *puTmpFileLen = length;
        std::string ansi = AnsiFromWide(std::u16string_view(temporary.data(), length - 1));
        if (szTmpFile == nullptr || room < length)
            result |= VIF_BUFFTOOSMALL;
        else
            std::copy(ansi.c_str(), ansi.c_str() + ansi.size() + 1, szTmpFile);
    }
    return result;
}
