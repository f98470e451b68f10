// The 8-bit private-profile calls: the wide calls with the texts converted.
#include <windows.h>

#include <cstring>
#include <vector>

#include "text.h"

using namespace winapi_internal;

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    WideArg app(lpAppName), key(lpKeyName), def(lpDefault), file(lpFileName);
    if (lpReturnedString == nullptr || nSize == 0)
        return 0;
    std::vector<WCHAR> wide(nSize);
    DWORD n = GetPrivateProfileStringW(app.get(), key.get(), def.get(), wide.data(), nSize, file.get());
    // The characters returned and the terminators after them (two for a list).
    DWORD copy = n + 2 <= nSize ? n + 2 : nSize;
    for (DWORD i = 0; i < copy; ++i)
        lpReturnedString[i] = wide[i] <= 0xFF ? static_cast<char>(wide[i]) : '?';
    return n;
}

extern "C" UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                             LPCSTR lpFileName) {
    WideArg app(lpAppName), key(lpKeyName), file(lpFileName);
    return GetPrivateProfileIntW(app.get(), key.get(), nDefault, file.get());
}
