// The file names of loaded modules. A program's name is the path it was started by (a program
// copied onto drive C: and started there is C:\...\NAME.EXE, a link is not followed), a DLL's the
// path it was loaded from; only names on the simulated drive C: have a Windows form.
#include <windows.h>

#include <fstream>
#include <iterator>

#include "module_table.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// The path this process was started by: its first argument, made absolute against the folder
// it started in; the executable itself when it was found through the search path.
fs::path StartedAs() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    if (first.find('/') == std::string::npos) {
        std::error_code ec;
        return fs::read_symlink("/proc/self/exe", ec);
    }
    static const fs::path startFolder = fs::current_path();
    return fs::path(first).is_absolute() ? fs::path(first) : startFolder / first;
}

std::optional<std::u16string> ModuleName(HMODULE module) {
    Module *record = FindModule(module);
    if (record == nullptr)
        return std::nullopt;
    fs::path host = record->mainProgram ? StartedAs() : fs::path(record->hostPath);
    std::optional<std::u16string> name = WindowsPathOf(host);
    if (!name)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return name;
}

template <class Char> DWORD CopyName(const std::basic_string<Char> &name, Char *out, DWORD size) {
    if (out == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() >= size) {
        std::copy(name.begin(), name.begin() + (size - 1), out);
        out[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

} // namespace

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::optional<std::u16string> name = ModuleName(hModule);
    return name ? CopyName<WCHAR>(*name, lpFilename, nSize) : 0;
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::optional<std::u16string> name = ModuleName(hModule);
    return name ? CopyName<char>(AnsiFromWide(*name), lpFilename, nSize) : 0;
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    WideArg name(lpModuleName);
    return GetModuleHandleW(name.get());
}
