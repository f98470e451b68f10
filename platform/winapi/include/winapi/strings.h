// Wide-string helpers of kernel32 and user32 (lstr*, wsprintfW) with their Windows meanings.
#pragma once

#include <cstdarg>

#include <winapi/types.h>

extern "C" {
int WINAPI lstrlenW(LPCWSTR lpString);
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
// Upper-cases the first cchLength characters in place; returns how many it processed.
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);

// The 8-bit forms, for text in the machine's ANSI code page.
int WINAPI lstrlenA(LPCSTR lpString);
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
// Upper-cases a string in place, or one character carried in the low word of the pointer.
LPSTR WINAPI CharUpperA(LPSTR lpsz);

// Output is cut at 1024 characters including the terminator, as on Windows.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
// %s and %c take 8-bit text here, %S and %C wide text.
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
}
