// The file step: every row of the copy list, every file of the install folder that matches it,
// copied by its rule. A target that is not there yet is written under its own name; one that is
// there is written beside it under a temporary name and replaces it at the next restart, and
// only when the new file is newer.
#include "package_files.h"

#include <lzexpand.h>

static BOOL Exists(LPCSTR path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The new file replaces the old one at the next restart. One move that may replace the old file
// does it: a failure can then never leave the old file noted for deletion without its successor.
static BOOL ReplaceAtRestart(LPCSTR temporary, LPCSTR target) {
    return MoveFileExA(temporary, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
}

// Gives a file the last-write time of another.
static BOOL TakeTime(LPCSTR from, LPCSTR to) {
    HANDLE source = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    FILETIME written;
    BOOL ok = GetFileTime(source, NULL, NULL, &written);
    CloseHandle(source);
    HANDLE target = ok ? CreateFileA(to, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL)
                       : INVALID_HANDLE_VALUE;
    if (target == INVALID_HANDLE_VALUE)
        return FALSE;
    ok = SetFileTime(target, NULL, NULL, &written);
    CloseHandle(target);
    return ok;
}

// Finishes a copy written under a temporary name: the newer file replaces the target at the next
// restart, one that is not newer goes again.
static BOOL SettleTemporary(InstallerState *state, LPCSTR temporary, LPCSTR target, BOOL byVersion) {
    int newer = CompareWithInstalled(temporary, target, byVersion);
    if (newer != 1) {
        DeleteFileA(temporary);
        return newer == 0;
    }
    if (!ReplaceAtRestart(temporary, target)) {
        DeleteFileA(temporary);
        return FALSE;
    }
    state->filesChanged = TRUE;
    return TRUE;
}

// A compressed source, expanded into the target folder (CopyCompressedVersioned when by
// version, CopyCompressedByDate when by date).
static BOOL CopyCompressed(InstallerState *state, LPCSTR source, LPCSTR folder, LPCSTR targetName,
                           BOOL byVersion) {
    CHAR target[MAX_PATH], temporaryName[MAX_PATH], written[MAX_PATH];
    if (!JoinPath(target, folder, targetName))
        return FALSE;
    BOOL replacing = Exists(target);
    if (replacing && !MakeTempTargetName(folder, targetName, temporaryName, MAX_PATH))
        return FALSE;
    if (!JoinPath(written, folder, replacing ? temporaryName : targetName))
        return FALSE;
    OFSTRUCT of;
    CHAR sourceName[MAX_PATH];
    lstrcpyA(sourceName, source);
    INT from = LZOpenFileA(sourceName, &of, OF_READ);
    if (from < 0)
        return FALSE;
    INT to = LZOpenFileA(written, &of, OF_CREATE);
    if (to < 0) {
        LZClose(from);
        return FALSE;
    }
    LONG copied = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    // The expanded file is as old as its compressed source, so that dates compare fairly.
    if (copied < 0 || !TakeTime(source, written)) {
        DeleteFileA(written);
        return FALSE;
    }
    if (!replacing) {
        state->filesChanged = TRUE;
        return TRUE;
    }
    return SettleTemporary(state, written, target, byVersion);
}

// Where a plain source goes: 1 to write it under writeName (the target's, or a temporary one
// when the target is there and older), 0 when the target is as new (nothing to do), -1 on failure.
static int PlanPlainCopy(InstallerState *state, LPCSTR sourceName, LPCSTR folder, LPCSTR targetName,
                         BOOL byVersion, LPSTR source, LPSTR target, LPSTR writeName, BOOL *replacing) {
    if (!JoinPath(source, state->installFolder, sourceName) || !JoinPath(target, folder, targetName))
        return -1;
    *replacing = Exists(target);
    if (!*replacing) {
        lstrcpyA(writeName, targetName);
        return 1;
    }
    int newer = CompareWithInstalled(source, target, byVersion);
    if (newer != 1)
        return newer;
    return MakeTempTargetName(folder, targetName, writeName, MAX_PATH) ? 1 : -1;
}

// A plain file with a version block, through the version library (InstallFileVersioned).
static BOOL InstallFileVersioned(InstallerState *state, LPCSTR sourceName, LPCSTR folder, LPCSTR targetName) {
    CHAR source[MAX_PATH], target[MAX_PATH], installName[MAX_PATH];
    BOOL replacing;
    int plan =
        PlanPlainCopy(state, sourceName, folder, targetName, TRUE, source, target, installName, &replacing);
    if (plan != 1)
        return plan == 0;
    // The version library takes folders without their last "\".
    CHAR sourceFolder[MAX_PATH], targetFolder[MAX_PATH], copyName[MAX_PATH];
    lstrcpyA(sourceFolder, state->installFolder);
    sourceFolder[lstrlenA(sourceFolder) - 1] = 0;
    lstrcpyA(targetFolder, folder);
    targetFolder[lstrlenA(targetFolder) - 1] = 0;
    lstrcpyA(copyName, sourceName);
    CHAR current[MAX_PATH], destination[MAX_PATH];
    UINT currentLength = MAX_PATH, destinationLength = MAX_PATH;
    VerFindFileA(VFFF_ISSHAREDFILE, installName, NULL, NULL, current, &currentLength, destination,
                 &destinationLength);
    CHAR leftOver[MAX_PATH];
    UINT leftOverLength = MAX_PATH;
    leftOver[0] = 0;
    DWORD result = VerInstallFileA(VIFF_DONTDELETEOLD, copyName, installName, sourceFolder, targetFolder,
                                   current, leftOver, &leftOverLength);
    if (result != 0) {
        // The library's own temporary copy does not stay behind.
        CHAR path[MAX_PATH];
        LPCSTR name = leftOver[0] == '\\' ? leftOver + 1 : leftOver;
        if ((result & VIF_TEMPFILE) && name[0] && JoinPath(path, folder, name))
            DeleteFileA(path);
        return FALSE;
    }
    if (replacing) {
        CHAR written[MAX_PATH];
        JoinPath(written, folder, installName);
        if (!ReplaceAtRestart(written, target)) {
            DeleteFileA(written);
            return FALSE;
        }
    }
    state->filesChanged = TRUE;
    return TRUE;
}

// A plain file compared by date (CopyFileByDate). A copy that fails ends this file quietly.
static BOOL CopyFileByDate(InstallerState *state, LPCSTR sourceName, LPCSTR folder, LPCSTR targetName) {
    CHAR source[MAX_PATH], target[MAX_PATH], writeName[MAX_PATH], written[MAX_PATH];
    BOOL replacing;
    int plan =
        PlanPlainCopy(state, sourceName, folder, targetName, FALSE, source, target, writeName, &replacing);
    if (plan != 1)
        return plan == 0;
    if (!JoinPath(written, folder, writeName))
        return FALSE;
    if (!CopyFileA(source, written, TRUE))
        return TRUE;
    if (replacing && !ReplaceAtRestart(written, target)) {
        DeleteFileA(written);
        return FALSE;
    }
    state->filesChanged = TRUE;
    return TRUE;
}

static BOOL CopyOne(InstallerState *state, const CopyRule *rule, LPCSTR foundName) {
    CHAR sourceName[MAX_PATH], targetName[MAX_PATH], folder[MAX_PATH], source[MAX_PATH];
    lstrcpyA(sourceName, foundName);
    CharUpperA(sourceName);
    if (!TargetNameFor(rule, sourceName, targetName, MAX_PATH) ||
        !JoinPath(folder, state->systemFolder, rule->subfolder) ||
        !JoinPath(source, state->installFolder, sourceName))
        return FALSE;
    BOOL compressed = sourceName[lstrlenA(sourceName) - 1] == '_';
    if (compressed)
        return CopyCompressed(state, source, folder, targetName, rule->byVersion);
    if (rule->byVersion)
        return InstallFileVersioned(state, sourceName, folder, targetName);
    return CopyFileByDate(state, sourceName, folder, targetName);
}

BOOL CopyPackageFiles(InstallerState *state) {
    for (int row = 0; row < 6; row++) {
        const CopyRule *rule = &kCopyList[row];
        CHAR pattern[MAX_PATH];
        if (!JoinPath(pattern, state->installFolder, rule->pattern))
            return FALSE;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        if (search == INVALID_HANDLE_VALUE)
            return FALSE; // every row must find at least one file
        BOOL ok = TRUE;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ok = CopyOne(state, rule, found.cFileName);
        } while (ok && FindNextFileA(search, &found));
        FindClose(search);
        if (!ok)
            return FALSE;
    }
    return TRUE;
}
