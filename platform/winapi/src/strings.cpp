// lstr* helpers. Like Windows, they treat a null pointer as an empty string where the result
// allows it, and compare linguistically in the simple sense: letters without regard to case
// first (ß as ss), then lower case before upper case (lstrcmpW only).
#include <windows.h>

#include "text.h"

using winapi_internal::CompareNoCase;
using winapi_internal::FoldCase;
using winapi_internal::View;

extern "C" int WINAPI lstrlenW(LPCWSTR lpString) {
    if (!lpString) {
        return 0;
    }
    return static_cast<int>(View(lpString).size());
}

extern "C" LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2) {
        return nullptr;
    }
    LPWSTR d = lpString1;
    while ((*d++ = *lpString2++) != 0) {
    }
    return lpString1;
}

extern "C" LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2) {
        return nullptr;
    }
    if (iMaxLength <= 0) {
        return lpString1;
    }
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i] != 0; ++i) {
        lpString1[i] = lpString2[i];
    }
    lpString1[i] = 0;
    return lpString1;
}

extern "C" LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2) {
        return nullptr;
    }
    lstrcpyW(lpString1 + lstrlenW(lpString1), lpString2);
    return lpString1;
}

namespace {

// The strings as words are compared: the German sharp s counts as "ss".
std::u16string AsWord(LPCWSTR text) {
    std::u16string out;
    for (char16_t c : View(text)) {
        if (c == u'\u00DF') {
            out += u"ss";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return CompareNoCase(AsWord(lpString1), AsWord(lpString2));
}

extern "C" int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    std::u16string a = AsWord(lpString1);
    std::u16string b = AsWord(lpString2);
    int r = CompareNoCase(a, b);
    if (r != 0) {
        return r;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            // Same letter in another case: the lower-case one sorts first.
            return winapi_internal::FoldCase(a[i]) == a[i] ? 1 : -1;
        }
    }
    return 0;
}

extern "C" DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (!lpsz) {
        return 0;
    }
    for (DWORD i = 0; i < cchLength; ++i) {
        lpsz[i] = FoldCase(lpsz[i]);
    }
    return cchLength;
}
