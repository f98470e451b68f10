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

// Output is cut at 1024 characters including the terminator, as on Windows.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
}
