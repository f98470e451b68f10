#include <windows.h>

#include <string_view>

#include "sim_paths.h"

namespace {

// The folder's name (8-bit characters are the same here: the names are ASCII), or the size
// needed with its terminator.
template <class Char> UINT CopyOut(std::u16string_view path, Char *buffer, UINT size) {
    if (!buffer || size <= path.size()) {
        return static_cast<UINT>(path.size() + 1);
    }
    for (size_t i = 0; i < path.size(); ++i) {
        buffer[i] = static_cast<Char>(path[i]);
    }
    buffer[path.size()] = 0;
    return static_cast<UINT>(path.size());
}

} // namespace

extern "C" UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(winapi_internal::kSystemDirectory, lpBuffer, uSize);
}

extern "C" UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(winapi_internal::kWindowsDirectory, lpBuffer, uSize);
}

extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(winapi_internal::kSystemDirectory, lpBuffer, uSize);
}

extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(winapi_internal::kWindowsDirectory, lpBuffer, uSize);
}
