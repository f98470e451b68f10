// The 8-bit registry calls. Key and value names and string data (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) are converted between the ANSI code page and the wide form the registry keeps,
// so a value one program writes with the A calls reads back with the W calls and the other way.
#include <windows.h>

#include <cstring>
#include <vector>

#include "text.h"

using namespace winapi_internal;

namespace {

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

extern "C" LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
    // The converted name lives in a local, so the pointer handed to the wide call stays usable
    // until that call returns. Options, access mask and result pointer pass through unchanged, and
    // so does the status.
    WideArg subKey(lpSubKey);
    return RegOpenKeyExW(hKey, subKey.get(), ulOptions, samDesired, phkResult);
}

extern "C" LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                          DWORD dwOptions, REGSAM samDesired,
                                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                          LPDWORD lpdwDisposition) {
    WideArg subKey(lpSubKey);
    WideArg keyClass(lpClass);
    // The wide prototype takes the class as a non-const string, hence the cast on the converted
    // copy.
    return RegCreateKeyExW(hKey, subKey.get(), Reserved, const_cast<LPWSTR>(keyClass.get()), dwOptions,
                           samDesired, lpSecurityAttributes, phkResult, lpdwDisposition);
}

extern "C" LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
    // A buffer without a size cannot be bounded. Both pointers may be null together, which asks
    // only for the type and whether the value exists.
    if (lpData != nullptr && lpcbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    WideArg name(lpValueName);
    // One read with room for most values, a second only for a larger one.
    std::vector<BYTE> data(1024);
    // The read goes into a private buffer even when the caller wants only the size, because the
    // 8-bit length of text is known only after conversion.
    DWORD type = REG_NONE, size = static_cast<DWORD>(data.size());
    LSTATUS status = RegQueryValueExW(hKey, name.get(), lpReserved, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
        // The failed read has left the required byte count in size, so the second read gets
        // exactly that much room. If the value grows in between, that read's status goes back to
        // the caller.
        data.resize(size);
        status = RegQueryValueExW(hKey, name.get(), lpReserved, &type, data.data(), &size);
    }
    if (status != ERROR_SUCCESS)
        return status;
    // Cuts the buffer to the bytes really read; otherwise its initial 1024 bytes would be reported
    // as the value's length.
    data.resize(size);
    if (IsText(type)) {
        // Only whole UTF-16 units are converted: 7 stored bytes give 3 units and the last byte is
        // dropped.
        std::u16string wide(size / 2, u'\0');
        std::memcpy(wide.data(), data.data(), wide.size() * 2);
        std::string ansi = AnsiFromWide(wide);
        data.assign(ansi.begin(), ansi.end());
    }
    if (lpType)
        *lpType = type;
    // For text this counts converted bytes, not stored ones. In a single-byte code page, "abc"
    // with its terminator is stored as 8 bytes and reported as 4.
    DWORD needed = static_cast<DWORD>(data.size());
    if (lpData != nullptr) {
        // A buffer that is too small receives no partial data, only the needed size; the type has
        // been delivered by then.
        if (*lpcbData < needed) {
            *lpcbData = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(lpData, data.data(), needed);
    }
    if (lpcbData)
        *lpcbData = needed;
    return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE *lpData, DWORD cbData) {
    WideArg name(lpValueName);
    // Binary types must keep their bytes exactly, and a null pointer has nothing to convert, so
    // both go straight to the wide call.
    if (!IsText(dwType) || lpData == nullptr)
        return RegSetValueExW(hKey, name.get(), Reserved, dwType, lpData, cbData);
    // The view is built from cbData, not from the first zero, so the inner terminators of a
    // REG_MULTI_SZ list reach the conversion.
    std::u16string wide = WideFromAnsi(std::string_view(reinterpret_cast<const char *>(lpData), cbData));
    return RegSetValueExW(hKey, name.get(), Reserved, dwType, reinterpret_cast<const BYTE *>(wide.data()),
                          static_cast<DWORD>(wide.size() * 2));
}

extern "C" LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    WideArg name(lpValueName);
    return RegDeleteValueW(hKey, name.get());
}

extern "C" LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    WideArg subKey(lpSubKey);
    return RegDeleteKeyW(hKey, subKey.get());
}
