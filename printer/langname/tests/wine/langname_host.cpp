// VKWPLX00 loaded the ways its hosts load it, under a Windows implementation: VKWPMX00 and
// VKWPEX00 import exports 1 and 2 by name; VKWPUX00 loads the library from the system folder by
// its full path (an 8-bit call) and looks its third export up by name. Checks the names each
// gives for the user's language and that none writes past the 13 characters callers provide.
//
// Run as: vkwplx00_host LANGID FILES HELP DLL UXDLL
//   LANGID  the user's default language the run expects (hex, from the environment's locale)
//   FILES   files to place in the system folder first: "-" for none, or names joined by ','
//   HELP DLL UXDLL  the names exports 1, 2 and 3 must give
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <language_file_names.h>

namespace {

int failures = 0;

std::wstring Widen(const char *text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

std::string Narrow(const std::wstring &text) {
    return std::string(text.begin(), text.end());
}

typedef BOOL(WINAPI *NameExport)(LPWSTR);

// Calls one export into a buffer of 13 characters followed by guards, and checks the name.
void Check(const char *how, NameExport call, const std::wstring &expected) {
    WCHAR buffer[20];
    for (WCHAR &c : buffer) {
        c = L'#';
    }
    BOOL result = call ? call(buffer) : FALSE;
    std::wstring got = call ? std::wstring(buffer) : L"(no export)";
    bool guardsKept = true;
    for (int i = 13; i < 20; ++i) {
        guardsKept = guardsKept && buffer[i] == L'#';
    }
    bool ok = result != FALSE && got == expected && guardsKept;
    std::printf("%s %s: %s%s\n", ok ? "ok  " : "FAIL", how, Narrow(got).c_str(),
                guardsKept ? "" : " (wrote past 13 characters)");
    if (!ok) {
        std::printf("     expected %s\n", Narrow(expected).c_str());
        ++failures;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: vkwplx00_host LANGID FILES HELP DLL UXDLL\n");
        return 2;
    }
    LANGID wanted = static_cast<LANGID>(std::strtoul(argv[1], nullptr, 16));
    LANGID user = GetUserDefaultLangID();
    if (user != wanted) {
        std::printf("FAIL the user's language is %04X, the run expects %04X\n", user, wanted);
        return 1;
    }

    WCHAR system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::vector<std::wstring> placed;
    if (std::string(argv[2]) != "-") {
        std::string list = argv[2];
        for (size_t start = 0; start <= list.size();) {
            size_t comma = list.find(',', start);
            std::string name =
                list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            std::wstring path = std::wstring(system) + L"\\" + Widen(name.c_str());
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                std::printf("FAIL cannot place %s in the system folder\n", name.c_str());
                return 1;
            }
            CloseHandle(file);
            placed.push_back(path);
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
    }

    // The way VKWPMX00 and VKWPEX00 call it: through the import table.
    Check("imported _ZQNGetHelpFileName@4", ZQNGetHelpFileName, Widen(argv[3]));
    Check("imported _ZQNGetLanguageDLLName@4", ZQNGetLanguageDLLName, Widen(argv[4]));

    // The way VKWPUX00 does: the copy in the system folder, loaded by its full path.
    WCHAR own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring built(own);
    built = built.substr(0, built.find_last_of(L"\\/") + 1) + L"VKWPLX00.DLL";
    std::wstring installed = std::wstring(system) + L"\\VKWPLX00.DLL";
    if (!CopyFileW(built.c_str(), installed.c_str(), FALSE)) {
        std::printf("FAIL cannot copy %s into the system folder\n", Narrow(built).c_str());
        return 1;
    }
    HMODULE library = LoadLibraryA(Narrow(installed).c_str());
    if (!library) {
        std::printf("FAIL LoadLibraryA(%s): error %lu\n", Narrow(installed).c_str(), GetLastError());
        ++failures;
    } else {
        const char *names[3] = {"_ZQNGetHelpFileName@4", "_ZQNGetLanguageDLLName@4",
                                "_ZQNGetLanguageUXDLLName@4"};
        for (int i = 0; i < 3; ++i) {
            auto byName =
                reinterpret_cast<NameExport>(reinterpret_cast<void (*)()>(GetProcAddress(library, names[i])));
            auto byOrdinal = reinterpret_cast<NameExport>(
                reinterpret_cast<void (*)()>(GetProcAddress(library, reinterpret_cast<LPCSTR>(i + 1))));
            if (byName != byOrdinal) {
                std::printf("FAIL %s is not ordinal %d\n", names[i], i + 1);
                ++failures;
            }
            Check((std::string("GetProcAddress ") + names[i]).c_str(), byName, Widen(argv[3 + i]));
        }
        FreeLibrary(library);
    }
    DeleteFileW(installed.c_str());
    for (const std::wstring &path : placed) {
        DeleteFileW(path.c_str());
    }
    std::printf("VKWPLX00 under %04X: %d failing\n", user, failures);
    return failures == 0 ? 0 : 1;
}
