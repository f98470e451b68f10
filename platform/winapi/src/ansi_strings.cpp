// The 8-bit string helpers of kernel32 and user32 (lstr*A, CharUpper*A, wsprintfA). Text in the
// machine's ANSI code page (Latin-1 here) compares and upper-cases as its wide form does.
#include <windows.h>

#include <cstring>
#include <string>

#include "text.h"

using namespace winapi_internal;

extern "C" int WINAPI lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

extern "C" LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    std::memmove(lpString1, lpString2, std::strlen(lpString2) + 1);
    return lpString1;
}

extern "C" LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2)
        return nullptr;
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i] != 0; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

extern "C" LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    lstrcpyA(lpString1 + std::strlen(lpString1), lpString2);
    return lpString1;
}

extern "C" int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    std::u16string a = WideFromAnsi(lpString1 ? lpString1 : "");
    std::u16string b = WideFromAnsi(lpString2 ? lpString2 : "");
    return lstrcmpiW(reinterpret_cast<LPCWSTR>(a.c_str()), reinterpret_cast<LPCWSTR>(b.c_str()));
}

extern "C" int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    std::u16string a = WideFromAnsi(lpString1 ? lpString1 : "");
    std::u16string b = WideFromAnsi(lpString2 ? lpString2 : "");
    return lstrcmpW(reinterpret_cast<LPCWSTR>(a.c_str()), reinterpret_cast<LPCWSTR>(b.c_str()));
}

extern "C" DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
    if (!lpsz)
        return 0;
    for (DWORD i = 0; i < cchLength; ++i) {
        char16_t c = FoldCase(static_cast<unsigned char>(lpsz[i]));
        // Upper case that leaves Latin-1 (ÿ) stays as it was.
        if (c <= 0xFF)
            lpsz[i] = static_cast<char>(c);
    }
    return cchLength;
}

extern "C" LPSTR WINAPI CharUpperA(LPSTR lpsz) {
    // A pointer whose high word is 0 carries one character in its low word.
    if ((reinterpret_cast<ULONG_PTR>(lpsz) >> 16) == 0) {
        char c = static_cast<char>(reinterpret_cast<ULONG_PTR>(lpsz));
        CharUpperBuffA(&c, 1);
        return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<unsigned char>(c)));
    }
    CharUpperBuffA(lpsz, static_cast<DWORD>(std::strlen(lpsz)));
    return lpsz;
}

// The 8-bit formatter is the wide one with the roles of %s and %S (and %c, %C) exchanged: the
// format is rewritten with explicit sizes, the output converted back.
extern "C" int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (!lpOut || !lpFmt)
        return 0;
    std::u16string format;
    for (LPCSTR p = lpFmt; *p; ++p) {
        format += static_cast<char16_t>(static_cast<unsigned char>(*p));
        if (*p != '%')
            continue;
        LPCSTR q = p + 1;
        if (*q == '%') {
            format += u'%';
            p = q;
            continue;
        }
        while (*q && std::strchr("-0#.0123456789", *q))
            format += static_cast<char16_t>(*q++);
        bool sized = *q == 'h' || *q == 'l' || *q == 'w';
        if (!sized && (*q == 's' || *q == 'c'))
            format += u'h';
        else if (!sized && (*q == 'S' || *q == 'C'))
            format += u'l';
        p = q - 1;
    }
    WCHAR wide[1025];
    va_list ap;
    va_copy(ap, arglist);
    int n = wvsprintfW(wide, reinterpret_cast<LPCWSTR>(format.c_str()), ap);
    va_end(ap);
    std::string text = AnsiFromWide(View(wide));
    std::memcpy(lpOut, text.c_str(), text.size() + 1);
    return n;
}

extern "C" int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int n = wvsprintfA(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}
