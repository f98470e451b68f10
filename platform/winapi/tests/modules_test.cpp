/*
 * Loads test modules and checks which exports can be found, how loads and frees are counted, and
 * which error a failed load leaves. The tests look functions up through Proc and call them by
 * typed pointers. Such a pointer is good only while the module is loaded, so calls through it come
 * before the last FreeLibrary. Each test opens a ScopedRoot before its first load, so it works on
 * a machine folder of its own.
 */
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Goes through void * to change one function pointer type into another. A missing export stays
// null, so callers can test the result.
template <typename Fn> Fn Proc(HMODULE h, LPCSTR name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(h, name)));
}

typedef int(WINAPI *NoArgs)();
typedef int(WINAPI *TwoArgs)(int, int);

} // namespace

TEST(Modules, BareNameFindsTheBuiltModuleAndDecoratedNamesResolve) {
    winapi_sim::ScopedRoot root;
    HMODULE h = LoadLibraryW(WSTR("conftest.dll"));
    ASSERT_NE(h, nullptr);
    // The decorated name of a stdcall function ends in the bytes of its arguments: two 4-byte ints
    // make 8.
    auto add = Proc<TwoArgs>(h, "_AddTwo@8");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    auto plain = Proc<NoArgs>(h, "PlainExport");
    // The macro puts the ordinal where the name pointer would be, and GetProcAddress takes so
    // small a value as a number.
    auto byOrdinal3 = Proc<NoArgs>(h, MAKEINTRESOURCEA(3));
    auto byOrdinal1 = Proc<TwoArgs>(h, MAKEINTRESOURCEA(1));
    ASSERT_TRUE(plain && byOrdinal3 && byOrdinal1);
    EXPECT_EQ(plain(), 2);
    EXPECT_EQ(byOrdinal3(), 3);
    EXPECT_EQ(byOrdinal1(1, 1), 2);

    // Only the names of the export list: not the undecorated symbol, not a NONAME export by
    // name, not a visible symbol outside the list.
    for (const char *absent : {"AddTwo", "OrdinalOnly", "NotExported", "DllMain"}) {
        // Clears the code first, so one left by an earlier call cannot pass for this lookup's
        // error.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, absent), nullptr) << absent;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(9)), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Modules, PathIntoTheSystemFolderAndReferenceCounting) {
    winapi_sim::ScopedRoot root;
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\CONFTEST.DLL", CONFTEST_PATH);
    HMODULE a = LoadLibraryA("C:\\WINNT\\SYSTEM32\\CONFTEST.DLL");
    ASSERT_NE(a, nullptr);
    HMODULE b = LoadLibraryW(WSTR("CONFTEST")); // ".DLL" added, same module
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetModuleHandleW(WSTR("conftest")), a);
    auto attachCount = Proc<NoArgs>(a, "AttachCount");
    ASSERT_NE(attachCount, nullptr);
    EXPECT_EQ(attachCount(), 1) << "DllMain runs once per process attach";
    // Both loads gave the same handle, so this drops one of two references and the module stays
    // callable.
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(attachCount(), 1) << "still loaded after the first FreeLibrary";
    EXPECT_TRUE(FreeLibrary(a));
    // The two loads are already balanced, so a third free finds no module behind the handle.
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Modules, LoadFailuresSayWhy) {
    winapi_sim::ScopedRoot root;
    // The file is found but holds no module image, which sets its error apart from that of a
    // missing file.
    winapi_sim::PutFile(u"C:\\WINNT\\system32\\EMPTY.DLL");
    struct Case {
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {WSTR("NOSUCH.DLL"), ERROR_MOD_NOT_FOUND},
        {WSTR("C:\\WINNT\\CONFTEST.DLL"), ERROR_MOD_NOT_FOUND}, // a path is only looked at there
        {WSTR("EMPTY.DLL"), ERROR_BAD_EXE_FORMAT},
        {WSTR(""), ERROR_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(Modules, EntryPointRefusingTheAttachFailsTheLoad) {
    winapi_sim::ScopedRoot root;
    EXPECT_EQ(LoadLibraryW(WSTR("CONFREFU.DLL")), nullptr);
    // The module was found, so the error is about its entry point and not about a missing file.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
}
