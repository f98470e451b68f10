#include <windows.h>

#include <string_view>

#include "sim_paths.h"

namespace {

UINT CopyOut(std::u16string_view path, LPWSTR buffer, UINT size) {
    if (!buffer || size <= path.size()) {
        return static_cast<UINT>(path.size() + 1);
    }
    path.copy(buffer, path.size());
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

namespace {

UINT CopyOutAnsi(std::u16string_view path, LPSTR buffer, UINT size) {
    if (!buffer || size <= path.size()) {
        return static_cast<UINT>(path.size() + 1);
    }
    for (size_t i = 0; i < path.size(); ++i) {
        buffer[i] = static_cast<char>(path[i]);
    }
    buffer[path.size()] = 0;
    return static_cast<UINT>(path.size());
}

} // namespace

extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOutAnsi(winapi_internal::kSystemDirectory, lpBuffer, uSize);
}

extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOutAnsi(winapi_internal::kWindowsDirectory, lpBuffer, uSize);
}
