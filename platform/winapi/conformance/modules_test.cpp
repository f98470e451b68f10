// Modules and their resources as the printer programs load them: LoadLibraryW by bare name,
// exports by decorated name and by ordinal, reference counts, an entry point that refuses,
// FindResource/LoadResource with the language choice, and LoadStringW.
#include "conformance.h"

#include <cstring>

#include "module/conftest_ids.h"

using conformance::Text;
using conformance::WText;

namespace {

typedef int(WINAPI *AddTwoProc)(int, int);
typedef int(WINAPI *NoArgProc)();

// An export as the function type it has (through the generic function pointer type).
template <typename F> F Export(HMODULE module, LPCSTR name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

LPCSTR Ordinal(WORD n) {
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(n));
}

// The bytes of a resource, empty when it cannot be had.
std::string Bytes(HMODULE module, HRSRC found) {
    if (!found) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const char *data = static_cast<const char *>(LockResource(loaded));
    DWORD size = SizeofResource(module, found);
    return data ? std::string(data, size) : std::string();
}

} // namespace

CONFORMANCE_TEST(Modules, ExportsByNameAndOrdinal) {
    HMODULE module = LoadLibraryW(WSTR("CONFTEST.DLL"));
    REQUIRE(module != nullptr);
    auto add = Export<AddTwoProc>(module, "_AddTwo@8");
    REQUIRE(add != nullptr);
    CHECK_EQ(add(2, 3), 5);
    CHECK(add == Export<AddTwoProc>(module, Ordinal(1)));

    SetLastError(0);
    CHECK(GetProcAddress(module, "AddTwo") == nullptr); // the undecorated name is not exported
    CHECK_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    CHECK(GetProcAddress(module, "addtwo@8") == nullptr);

    auto ordinalOnly = Export<NoArgProc>(module, Ordinal(3));
    REQUIRE(ordinalOnly != nullptr);
    CHECK_EQ(ordinalOnly(), 3);
    CHECK(GetProcAddress(module, "OrdinalOnly") == nullptr); // exported without its name
    SetLastError(0);
    CHECK(GetProcAddress(module, Ordinal(9)) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    auto plain = Export<NoArgProc>(module, "PlainExport");
    REQUIRE(plain != nullptr);
    CHECK_EQ(plain(), 2);
    CHECK(FreeLibrary(module));
}

CONFORMANCE_TEST(Modules, LoadsAreCountedAndNamesCompleted) {
    HMODULE first = LoadLibraryW(WSTR("conftest"));
    REQUIRE(first != nullptr);
    HMODULE second = LoadLibraryW(WSTR("CONFTEST.DLL"));
    CHECK(second == first);
    CHECK(GetModuleHandleW(WSTR("ConfTest")) == first);
    CHECK(GetModuleHandleW(WSTR("conftest.dll")) == first);
    auto attaches = Export<NoArgProc>(first, "AttachCount");
    REQUIRE(attaches != nullptr);
    CHECK_EQ(attaches(), 1); // attached once for both loads

    CHECK(FreeLibrary(first));
    CHECK(GetModuleHandleW(WSTR("CONFTEST.DLL")) == first); // one load still holds it
    CHECK(FreeLibrary(second));
    SetLastError(0);
    CHECK(GetModuleHandleW(WSTR("CONFTEST.DLL")) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

CONFORMANCE_TEST(Modules, LoadFailuresSayWhy) {
    SetLastError(0);
    CHECK(LoadLibraryW(WSTR("QVXNOSUCH.DLL")) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    SetLastError(0);
    CHECK(LoadLibraryW(WSTR("CONFREFU.DLL")) == nullptr); // its entry point refuses the attach
    CHECK_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    CHECK(GetModuleHandleW(WSTR("CONFREFU.DLL")) == nullptr);
    CHECK(LoadLibraryA("QVXNOSUCH.DLL") == nullptr);
    CHECK_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

CONFORMANCE_TEST(Resources, FindByIdNameTypeAndLanguage) {
    HMODULE module = LoadLibraryW(WSTR("CONFTEST.DLL"));
    REQUIRE(module != nullptr);
    CHECK_EQ(GetUserDefaultLangID(), 0x0409); // both runs use English (United States)

    CHECK(Bytes(module, FindResourceW(module, MAKEINTRESOURCEW(ID_BLOB), RT_RCDATA)) ==
          std::string("AB\1\2", 4));
    CHECK(Bytes(module, FindResourceW(module, WSTR("#7"), RT_RCDATA)) == std::string("AB\1\2", 4));
    CHECK(Bytes(module, FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(ID_BLOB), 0x0407)) == "DE");
    CHECK(Bytes(module, FindResourceW(module, WSTR("blob"), RT_RCDATA)) == std::string("AB\1\2", 4));
    CHECK(Bytes(module, FindResourceW(module, WSTR("BLOB"), RT_RCDATA)) == std::string("AB\1\2", 4));
    // A resource in English only is found for any language asked without a language.
    CHECK(Bytes(module, FindResourceW(module, MAKEINTRESOURCEW(ID_ENGLISH_ONLY), RT_RCDATA)) == "\3\4");

    SetLastError(0);
    CHECK(FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(ID_BLOB), 0x040C) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
    SetLastError(0);
    CHECK(FindResourceW(module, MAKEINTRESOURCEW(99), RT_RCDATA) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(0);
    CHECK(FindResourceW(module, MAKEINTRESOURCEW(1), RT_DIALOG) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    CHECK(FreeLibrary(module));
}

CONFORMANCE_TEST(Resources, LoadStringCutsAndPoints) {
    HMODULE module = LoadLibraryW(WSTR("CONFTEST.DLL"));
    REQUIRE(module != nullptr);
    WCHAR buffer[64];
    CHECK_EQ(LoadStringW(module, IDS_ONE, buffer, 64), 3);
    CHECK_TEXT(buffer, "one");
    CHECK_EQ(LoadStringW(module, IDS_SEVENTEEN, buffer, 64), 9);
    CHECK_TEXT(buffer, "seventeen");
    CHECK_EQ(LoadStringW(module, IDS_WIDE, buffer, 64), 8);
    CHECK_TEXT(buffer, "Größe 尺寸");

    // Cut to the buffer, terminated.
    CHECK_EQ(LoadStringW(module, IDS_LONG, buffer, 4), 3);
    CHECK_TEXT(buffer, "a s");

    // Size 0: a read-only pointer to the string in the module, not terminated.
    const WCHAR *inside = nullptr;
    CHECK_EQ(LoadStringW(module, IDS_LONG, reinterpret_cast<LPWSTR>(&inside), 0), 38);
    REQUIRE(inside != nullptr);
    CHECK_EQ(Text(inside, 8), Text(WSTR("a string")));

    // A missing string leaves the buffer alone; an empty one is 0 characters.
    buffer[0] = '#';
    CHECK_EQ(LoadStringW(module, 999, buffer, 64), 0);
    CHECK_EQ(static_cast<int>(buffer[0]), '#');
    CHECK_EQ(LoadStringW(module, IDS_EMPTY, buffer, 64), 0);
    CHECK(FreeLibrary(module));
}
