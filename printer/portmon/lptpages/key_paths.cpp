/*
 * Joins registry key paths, measuring first so that an overlong path is refused instead of cut.
 */
#include "key_paths.h"

BOOL JoinKeyPath(LPWSTR path, int chars, LPCWSTR base, LPCWSTR name) {
    int baseChars = lstrlenW(base);
    int nameChars = name != NULL ? lstrlenW(name) + 1 : 0;
    if (chars <= 0)
        return FALSE;
    // nameChars includes the backslash; equality fails for lack of a terminator.
    if (baseChars + nameChars >= chars) {
        path[0] = 0;
        return FALSE;
    }
    lstrcpyW(path, base);
    if (name != NULL) {
        lstrcatW(path, WSTR("\\"));
        lstrcatW(path, name);
    }
    return TRUE;
}
