// The three exports of VKWPLX00. Each picks the letter of the user's language and names the
// file with that letter when the system folder holds it; otherwise the English file, which is
// never looked for.
#include <language_file_names.h>
#include <wstr.h>

#include "language_letter.h"

namespace {

// Writes pattern into buffer with '?' replaced by letter.
void FillPattern(LPWSTR buffer, LPCWSTR pattern, WCHAR letter) {
    int i = 0;
    for (; pattern[i] != 0; ++i) {
        buffer[i] = pattern[i] == '?' ? letter : pattern[i];
    }
    buffer[i] = 0;
}

// Whether a file of this name is in the system folder (a directory search that finds anything).
bool InSystemFolder(LPCWSTR name) {
    WCHAR path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // The folder, a backslash and the name must fit; a system folder that cannot be read
    // counts as "not there".
    if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH) {
        return false;
    }
    lstrcatW(path, WSTR("\\"));
    lstrcatW(path, name);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return true;
}

BOOL NameFileForUser(LPWSTR buffer, LPCWSTR pattern) {
    WCHAR letter = LanguageLetter(GetUserDefaultLangID());
    if (letter != 'E') {
        FillPattern(buffer, pattern, letter);
        if (InSystemFolder(buffer)) {
            return 1;
        }
    }
    FillPattern(buffer, pattern, 'E');
    return 1;
}

} // namespace

extern "C" BOOL WINAPI ZQNGetHelpFileName(LPWSTR buffer) {
    return NameFileForUser(buffer, WSTR("VKWPH?.HLP"));
}

extern "C" BOOL WINAPI ZQNGetLanguageDLLName(LPWSTR buffer) {
    return NameFileForUser(buffer, WSTR("VKWPS?00.DLL"));
}

extern "C" BOOL WINAPI ZQNGetLanguageUXDLLName(LPWSTR buffer) {
    return NameFileForUser(buffer, WSTR("VKWUU?00.DLL"));
}
