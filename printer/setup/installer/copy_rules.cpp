// The pure parts of the copy list and the comparison of two files.
#include "package_files.h"

// Where the target name is NULL, TargetNameFor builds it from the file found and puts the given
// letter at its end: VKWPSA00.DL_ becomes VKWPSA00.DLL. The letter is not used when a name is
// given.
const CopyRule kCopyList[6] = {
    {"VKWPDX00.SY?", "Drivers\\", "VKWPDX00.SYS", 0, TRUE},
    {"VKWPMX00.DL?", "", "VKWPMX00.DLL", 0, TRUE},
    {"VKWPLX00.DL?", "", "VKWPLX00.DLL", 0, TRUE},
    {"VKWPEX00.EX?", "", "VKWPEX00.EXE", 0, TRUE},
    {"VKWPS?00.DL?", "", NULL, 'L', TRUE},
    {"VKWPH?.HL?", "", NULL, 'P', FALSE},
};

BOOL TargetNameFor(const CopyRule *rule, LPCSTR foundName, LPSTR target, int room) {
    LPCSTR name = rule->targetName != NULL ? rule->targetName : foundName;
    int length = lstrlenA(name);
    if (length == 0 || length >= room)
        return FALSE;
    lstrcpyA(target, name);
    CharUpperA(target);
    if (rule->targetName == NULL)
        target[length - 1] = rule->lastLetter;
    return TRUE;
}

// Tries the base name with .000 to .FFF and returns the first that no file in folder has:
// VKWPMX00.DLL gives VKWPMX00.000, then VKWPMX00.001. folder must end with a backslash, since the
// parts are simply joined. Nothing is created, so the name is only known to be free at the time of
// the check.
BOOL MakeTempTargetName(LPCSTR folder, LPCSTR targetName, LPSTR temporary, int room) {
    CHAR base[MAX_PATH];
    int i = 0;
    for (; targetName[i] && targetName[i] != '.' && i < MAX_PATH - 1; i++)
        base[i] = targetName[i];
    base[i] = 0;
    // The 5 is the dot, three hex digits and the terminator; this test keeps the unchecked copies
    // below within their buffers.
    if (lstrlenA(folder) + i + 5 >= MAX_PATH || i + 5 >= room)
        return FALSE;
    for (int n = 0; n <= 0xFFF; n++) {
        CHAR candidate[MAX_PATH], path[MAX_PATH];
        wsprintfA(candidate, "%s.%03X", base, n);
        lstrcpyA(path, folder);
        lstrcatA(path, candidate);
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
            lstrcpyA(temporary, candidate);
            return TRUE;
        }
    }
    return FALSE;
}

static BOOL LastWriteTime(LPCSTR path, FILETIME *time) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL ok = GetFileTime(file, NULL, NULL, time);
    CloseHandle(file);
    return ok;
}

// The 64-bit file version of a file's version block (most significant word first).
static BOOL FileVersion(LPCSTR path, ULONGLONG *version) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return FALSE;
    void *block = LocalAlloc(LMEM_FIXED, size);
    if (block == NULL)
        return FALSE;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    BOOL ok = GetFileVersionInfoA(path, handle, size, block) &&
              VerQueryValueA(block, "\\", (LPVOID *)&fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO);
    if (ok)
        *version = ((ULONGLONG)fixed->dwFileVersionMS << 32) | fixed->dwFileVersionLS;
    LocalFree(block);
    return ok;
}

// Gives 1 when newFile is newer, 0 when it is not, -1 when either cannot be read. Equal versions
// fall through to the last write times; a file without a version block gives -1 rather than a
// comparison by time.
int CompareFileVersions(LPCSTR newFile, LPCSTR oldFile, BOOL byVersion) {
    if (byVersion) {
        ULONGLONG newer, older;
        if (!FileVersion(newFile, &newer) || !FileVersion(oldFile, &older))
            return -1;
        if (newer != older)
            return newer > older ? 1 : 0;
    }
    FILETIME newTime, oldTime;
    if (!LastWriteTime(newFile, &newTime) || !LastWriteTime(oldFile, &oldTime))
        return -1;
    return CompareFileTime(&newTime, &oldTime) > 0 ? 1 : 0;
}

// Skips the "\??\" that names in the list of moves carry.
static LPCSTR WithoutNtPrefix(LPCSTR name) {
    return name[0] == '\\' && name[1] == '?' && name[2] == '?' && name[3] == '\\' ? name + 4 : name;
}

// Goes through the whole list, so the last move onto target wins, as the moves are made in order.
// A last match too long for room turns found back to FALSE.
BOOL FindWaitingReplacement(LPCSTR list, DWORD size, LPCSTR target, LPSTR waiting, int room) {
    BOOL found = FALSE;
    DWORD at = 0;
    // Pairs of strings, each ended by its 0 within size (a pair cut short is not one).
    for (;;) {
        LPCSTR from = list + at;
        DWORD fromLength = 0;
        while (at + fromLength < size && from[fromLength] != 0)
            fromLength++;
        // An empty first name is the 0 that closes the list.
        if (at + fromLength >= size || fromLength == 0)
            break;
        at += fromLength + 1;
        LPCSTR to = list + at;
        DWORD toLength = 0;
        while (at + toLength < size && to[toLength] != 0)
            toLength++;
        if (at + toLength >= size)
            break;
        at += toLength + 1;
        // A leading '!' marks a move that may replace an existing file. An empty second name,
        // which means a deletion, is skipped by the length test.
        LPCSTR toName = WithoutNtPrefix(to[0] == '!' ? to + 1 : to);
        if (toLength > 0 && lstrcmpiA(toName, target) == 0) {
            LPCSTR fromName = WithoutNtPrefix(from);
            found = lstrlenA(fromName) < room;
            if (found)
                lstrcpyA(waiting, fromName);
        }
    }
    return found;
}

// The file a move noted for the next restart brings to target: 1 with its name, 0 none (or it
// is gone: the restart passes that move over), -1 when the list cannot be read.
static int WaitingReplacement(LPCSTR target, LPSTR waiting, int room) {
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                                KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    if (status != ERROR_SUCCESS)
        return -1;
    DWORD size = 0, type = 0;
    status = RegQueryValueExA(key, "PendingFileRenameOperations", NULL, &type, NULL, &size);
    // Without the value nothing waits; -1 stands for other failures and remains if the allocation
    // or the second read below fails.
    int result = status == ERROR_FILE_NOT_FOUND ? 0 : -1;
    if (status == ERROR_SUCCESS && type != REG_MULTI_SZ)
        result = 0; // not a list of moves: the restart makes none
    else if (status == ERROR_SUCCESS) {
        LPSTR list = (LPSTR)LocalAlloc(LMEM_FIXED, size + 1);
        if (list != NULL && RegQueryValueExA(key, "PendingFileRenameOperations", NULL, &type, (LPBYTE)list,
                                             &size) == ERROR_SUCCESS) {
            // waiting is filled only when the search succeeds, so the attribute test has to come
            // second.
            result = FindWaitingReplacement(list, size, target, waiting, room) &&
                             GetFileAttributesA(waiting) != INVALID_FILE_ATTRIBUTES
                         ? 1
                         : 0;
        }
        if (list != NULL)
            LocalFree(list);
    }
    RegCloseKey(key);
    return result;
}

int CompareWithInstalled(LPCSTR newFile, LPCSTR target, BOOL byVersion) {
    int newer = CompareFileVersions(newFile, target, byVersion);
    if (newer != 1)
        return newer;
    CHAR waiting[MAX_PATH];
    int waits = WaitingReplacement(target, waiting, MAX_PATH);
    if (waits < 0)
        return -1;
    // A waiting file that has gone may have left its name to the new one: then nothing waits.
    if (waits == 0 || lstrcmpiA(waiting, newFile) == 0)
        return 1;
    return CompareFileVersions(newFile, waiting, byVersion);
}
