// A printer description module loaded the ways the raster printer driver and the tools load
// it, under a Windows implementation: as a data module whose resources are found with
// FindResource/LoadResource (every type, name and language listed by the Enum calls), and as
// a module whose bInitProc is called. Its resources must be exactly those of the module's
// compiled .res as our Linux layer reads it (the same reader, built for Windows here), byte for
// byte; its strings those LoadStringW gives; and the module must read the driver's way.
//
// Run as: module_host MODULE.DLL MODULE.res   (Windows paths)
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gpc_format.h"
#include "module_reader.h"
#include "res_file.h"

namespace {

int failures = 0;

void Fail(const std::string &what) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
}

using Key = std::tuple<unsigned, unsigned, unsigned>; // type, name, language
using Resources = std::map<Key, std::vector<uint8_t>>;

std::string Describe(const Key &key) {
    char text[64];
    std::snprintf(text, sizeof(text), "type %u id %u language %u", std::get<0>(key), std::get<1>(key),
                  std::get<2>(key));
    return text;
}

struct Listing {
    HMODULE module;
    Resources found;
    std::vector<std::string> named; // resources named by a string: a module has none
};

BOOL CALLBACK OnLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
    Listing *listing = reinterpret_cast<Listing *>(param);
    if (!IS_INTRESOURCE(type) || !IS_INTRESOURCE(name)) {
        listing->named.push_back("a resource named by a string");
        return TRUE;
    }
    HRSRC found = FindResourceExW(module, type, name, language);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const uint8_t *data = static_cast<const uint8_t *>(LockResource(loaded));
    DWORD size = found ? SizeofResource(module, found) : 0;
    Key key{static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(type)),
            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)), language};
    if (!data) {
        Fail("FindResourceEx/LoadResource of " + Describe(key));
        return TRUE;
    }
    listing->found[key] = std::vector<uint8_t>(data, data + size);
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    EnumResourceLanguagesW(module, type, name, OnLanguage, param);
    return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR param) {
    EnumResourceNamesW(module, type, OnName, param);
    return TRUE;
}

bool ReadFileBytes(const char *path, std::vector<uint8_t> &out) {
    FILE *file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        out.insert(out.end(), chunk, chunk + n);
    }
    std::fclose(file);
    return true;
}

std::wstring Widen(const char *text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: module_host MODULE.DLL MODULE.res\n");
        return 2;
    }
    const std::wstring dll = Widen(argv[1]);

    // The compiled script as the Linux layer reads it.
    std::vector<uint8_t> image;
    if (!ReadFileBytes(argv[2], image)) {
        Fail(std::string("cannot read ") + argv[2]);
        return 1;
    }
    auto entries = winapi_internal::ParseResFile(image.data(), image.size());
    if (!entries) {
        Fail("the .res does not read");
        return 1;
    }
    Resources expected;
    for (const auto &e : *entries) {
        if (!e.type.isOrdinal || !e.name.isOrdinal) {
            Fail("the .res holds a resource named by a string");
            continue;
        }
        expected[Key{e.type.ordinal, e.name.ordinal, e.language}] =
            std::vector<uint8_t>(e.data, e.data + e.size);
    }

    // The module as a data module: every resource it lists.
    HMODULE data = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!data) {
        Fail("LoadLibraryEx as a data module: error " + std::to_string(GetLastError()));
        return 1;
    }
    Listing listing{data, {}, {}};
    EnumResourceTypesW(data, OnType, reinterpret_cast<LONG_PTR>(&listing));
    for (const std::string &named : listing.named) {
        Fail(named);
    }
    for (const auto &[key, bytes] : expected) {
        auto it = listing.found.find(key);
        if (it == listing.found.end()) {
            Fail("the module lacks " + Describe(key));
        } else if (it->second != bytes) {
            Fail("the module's " + Describe(key) + " differs from the .res (" +
                 std::to_string(it->second.size()) + " bytes against " + std::to_string(bytes.size()) + ")");
        }
    }
    for (const auto &entry : listing.found) {
        if (!expected.count(entry.first)) {
            Fail("the module has " + Describe(entry.first) + ", which the .res lacks");
        }
    }

    // Its strings through LoadStringW, against the string blocks as the layer reads them.
    int strings = 0;
    for (const auto &[key, bytes] : expected) {
        if (std::get<0>(key) != 6) {
            continue;
        }
        for (unsigned index = 0; index < 16; ++index) {
            std::u16string_view text = winapi_internal::StringFromBlock(bytes.data(), bytes.size(), index);
            if (text.empty()) {
                continue;
            }
            UINT id = (std::get<1>(key) - 1) * 16 + index;
            WCHAR buffer[512];
            int n = LoadStringW(data, id, buffer, 512);
            if (std::u16string(buffer, buffer + (n > 0 ? n : 0)) != std::u16string(text)) {
                Fail("LoadStringW of string " + std::to_string(id));
            }
            ++strings;
        }
    }

    // Read the driver's way, from what FindResource gives.
    minidriver::Module module;
    std::string error;
    auto load = [data](uint16_t type, uint16_t id, std::vector<uint8_t> &out) {
        HRSRC found =
            FindResourceExW(data, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), minidriver::kLanguage);
        if (!found) {
            return false;
        }
        const uint8_t *bytes = static_cast<const uint8_t *>(LockResource(LoadResource(data, found)));
        out.assign(bytes, bytes + SizeofResource(data, found));
        return true;
    };
    if (!minidriver::read_module(load, module, error)) {
        Fail("the module does not read the driver's way: " + error);
    }
    FreeLibrary(data);

    // Loaded as the driver loads it: its one export answers TRUE.
    HMODULE code = LoadLibraryW(dll.c_str());
    if (!code) {
        Fail("LoadLibrary: error " + std::to_string(GetLastError()));
    } else {
        typedef BOOL(WINAPI * InitProc)(PVOID, PVOID, PVOID);
        auto init =
            reinterpret_cast<InitProc>(reinterpret_cast<void (*)()>(GetProcAddress(code, "bInitProc")));
        auto byOrdinal = reinterpret_cast<InitProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(code, MAKEINTRESOURCEA(1))));
        if (!init || init != byOrdinal) {
            Fail("bInitProc is not export 1");
        } else if (init(nullptr, nullptr, nullptr) != TRUE) {
            Fail("bInitProc does not answer TRUE");
        }
        FreeLibrary(code);
    }

    std::printf("%s: %zu resources alike, %d strings, %zu models, %zu fonts, %zu glyph tables; %d failing\n",
                argv[1], listing.found.size(), strings, module.gpc.models.size(), module.fonts.size(),
                module.glyphTables.size(), failures);
    return failures == 0 ? 0 : 1;
}
