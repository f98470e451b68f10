// The pure parts of the copy list and the comparison of two files.
#include "package_files.h"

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

BOOL MakeTempTargetName(LPCSTR folder, LPCSTR targetName, LPSTR temporary, int room) {
    CHAR base[MAX_PATH];
    int i = 0;
    for (; targetName[i] && targetName[i] != '.' && i < MAX_PATH - 1; i++)
        base[i] = targetName[i];
    base[i] = 0;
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
