// VKWPMX00 under a Windows implementation, as far as it goes without a spooler: its imports
// resolve (VKWPLX00 from the system folder, where the installer puts it), it refuses to load
// where the product key and printer tables are missing, its two exports stand at their
// ordinals, and its own strings read as the spooler shows them. And the English language
// library it loads from the system folder: loaded as the monitor loads it, its print-to-file
// dialog and sheet caption there.
//
// Run as: vkwpmx00_host VKWPMX00.DLL VKWPLX00.DLL VKWPSE00.DLL   (Windows paths)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) {
        ++failures;
    }
}

std::wstring Widen(const char *text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vkwpmx00_host VKWPMX00.DLL VKWPLX00.DLL VKWPSE00.DLL\n");
        return 2;
    }
    const std::wstring monitor = Widen(argv[1]);
    WCHAR system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring names = std::wstring(system) + L"\\VKWPLX00.DLL";
    if (!CopyFileW(Widen(argv[2]).c_str(), names.c_str(), FALSE)) {
        std::printf("FAIL cannot place VKWPLX00.DLL in the system folder\n");
        return 1;
    }

    // Loaded with its entry point run: every import resolves, and with no printer tables in
    // the registry the entry point refuses (a missing import would fail with 126 or 127).
    SetLastError(0);
    HMODULE loaded = LoadLibraryW(monitor.c_str());
    DWORD error = GetLastError();
    if (loaded) {
        FreeLibrary(loaded);
    }
    std::printf("     LoadLibrary: %s, error %lu\n", loaded ? "loaded" : "refused", error);
    Check(!loaded && error == ERROR_DLL_INIT_FAILED, "refuses to load without its printer tables");

    // Mapped without running it: the exports the spooler looks up.
    HMODULE mapped = LoadLibraryExW(monitor.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    Check(mapped != nullptr, "maps without running its entry point");
    if (mapped) {
        FARPROC init = GetProcAddress(mapped, "InitializePrintMonitor");
        FARPROC entry = GetProcAddress(mapped, "DllEntryPoint");
        Check(init != nullptr && init == GetProcAddress(mapped, MAKEINTRESOURCEA(2)),
              "InitializePrintMonitor is export 2");
        Check(entry != nullptr && entry == GetProcAddress(mapped, MAKEINTRESOURCEA(1)),
              "DllEntryPoint is export 1");
        FreeLibrary(mapped);
    }

    // As a data module: the names the spooler shows.
    HMODULE data = LoadLibraryExW(monitor.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(data != nullptr, "loads as a data module");
    if (data) {
        WCHAR text[64];
        Check(LoadStringW(data, 300, text, 64) == 10 && std::wstring(text) == L"Local Port", "string 300");
        Check(LoadStringW(data, 307, text, 64) == 13 && std::wstring(text) == L"Local Monitor", "string 307");
        FreeLibrary(data);
    }

    // The language library, placed and loaded the way the monitor finds it.
    const std::wstring language = std::wstring(system) + L"\\VKWPSE00.DLL";
    Check(CopyFileW(Widen(argv[3]).c_str(), language.c_str(), FALSE) != FALSE, "VKWPSE00.DLL placed");
    HMODULE texts = LoadLibraryW(language.c_str());
    Check(texts != nullptr, "VKWPSE00.DLL loads (no code, no entry point)");
    if (texts) {
        const WORD printToFile = 400, sheetCaption = 1;
        Check(FindResourceW(texts, MAKEINTRESOURCEW(printToFile), MAKEINTRESOURCEW(5)) != nullptr,
              "its print-to-file dialog template");
        WCHAR text[80];
        Check(LoadStringW(texts, sheetCaption, text, 80) > 0, "its sheet caption");
        FreeLibrary(texts);
    }
    DeleteFileW(language.c_str());
    DeleteFileW(names.c_str());
    std::printf("VKWPMX00: %d failing\n", failures);
    return failures == 0 ? 0 : 1;
}
