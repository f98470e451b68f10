/*
 * Checks the folder that stands for the simulated machine: its life, how Windows paths map to host
 * paths below drive_c, and how long names get short ones. ScopedRoot makes the folder and removes
 * it again, PutFile fills it, and MapWindowsPath turns a Windows path into a host path plus a flag
 * for its parent folder. Paths that are not absolute on drive C map to nothing.
 */
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim_paths.h"

namespace fs = std::filesystem;
using winapi_internal::MapWindowsPath;

TEST(SimRoot, FreshRootHasTheSystemFolderAndIsRemovedAfterwards) {
    fs::path kept;
    {
        winapi_sim::ScopedRoot root;
        // Copied out of the inner block, since the path is needed after the root has been
        // destroyed.
        kept = root.path();
        EXPECT_EQ(winapi_sim::Root(), root.path());
        EXPECT_EQ(std::getenv("QVX_WINAPI_ROOT"), root.path().string());
        EXPECT_TRUE(fs::is_directory(root.path() / "drive_c" / "WINNT" / "system32"));
        WCHAR dir[MAX_PATH];
        UINT n = GetSystemDirectoryW(dir, MAX_PATH);
        EXPECT_EQ(std::u16string(dir), u"C:\\WINNT\\system32");
        // The result leaves out the terminator: 3 + 5 + 1 + 8 characters are 17, which is why a
        // buffer of 17 is one too small below.
        EXPECT_EQ(n, 17u);
        EXPECT_EQ(GetSystemDirectoryW(dir, 17), 18u) << "too small: the size needed with the terminator";
        EXPECT_EQ(GetWindowsDirectoryW(dir, MAX_PATH), 8u);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(SimRoot, WindowsPathsMapIntoDriveCWithoutRegardToCase) {
    winapi_sim::ScopedRoot root;
    fs::path drive = root.path() / "drive_c";
    winapi_sim::PutFile(u"C:\\WINNT\\system32\\VkWpSj00.Dll");

    // Names that exist take the spelling they have on the host, and a name not found keeps the
    // caller's. Going up stops at the drive's root, so "C:\\..\\..\\etc\\passwd" stays below
    // drive_c.
    struct Case {
        const char16_t *windows;
        fs::path host;
    } cases[] = {
        {u"C:\\WINNT\\SYSTEM32\\VKWPSJ00.DLL", drive / "WINNT/system32/VkWpSj00.Dll"},
        {u"c:/winnt/system32/new.txt", drive / "WINNT/system32/new.txt"},
        {u"C:\\WINNT\\.\\Temp\\..\\system32", drive / "WINNT/system32"},
        {u"C:\\..\\..\\etc\\passwd", drive / "etc/passwd"},
        {u"C:\\", drive},
    };
    for (const Case &c : cases) {
        auto mapped = MapWindowsPath(c.windows);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->path, c.host);
    }
    // Only the folder has to exist, so a caller can tell whether a new file could be made there.
    EXPECT_TRUE(MapWindowsPath(u"C:\\WINNT\\x")->parentExists);
    EXPECT_FALSE(MapWindowsPath(u"C:\\NOPE\\x")->parentExists);
    for (const char16_t *outside : {u"D:\\x", u"\\\\server\\share", u"relative\\x", u"C:x", u""}) {
        EXPECT_FALSE(MapWindowsPath(outside));
    }
}

TEST(SimRoot, LongNamesHaveShortNamesThatNameThemToo) {
    winapi_sim::ScopedRoot root;
    fs::path drive = root.path() / "drive_c";
    // The two folders share the beginning SETUPF. They differ after "Setup files", where a space
    // sorts before a comma, so this one gets ~1 and the other ~2.
    winapi_sim::PutFile(u"C:\\Program Files\\Setup files of the package\\Read me first.text", "first");
    winapi_sim::PutFile(u"C:\\Program Files\\Setup files, second disk\\a+b.txt", "second");
    winapi_sim::PutFile(u"C:\\Program Files\\SETUP.INI", "");

    // In "a+b.txt" the plus becomes an underscore, and the name gets a number though it is short.
    // "setup.ini" comes back as the caller spelled it, not as the file is stored.
    struct Case {
        const char16_t *longName;
        const char16_t *shortName;
    } cases[] = {
        // Six usable characters in upper case, "~" and the n-th of the same beginning in sorted
        // order, three of the last extension; an 8.3 name is its own short name.
        {u"C:\\Program Files\\Setup files of the package\\Read me first.text",
         u"C:\\PROGRA~1\\SETUPF~1\\README~1.TEX"},
        {u"C:\\Program Files\\Setup files, second disk\\a+b.txt", u"C:\\PROGRA~1\\SETUPF~2\\A_B~1.TXT"},
        {u"c:\\program files\\setup.ini", u"C:\\PROGRA~1\\setup.ini"},
        {u"C:\\Program Files\\Setup files of the package\\", u"C:\\PROGRA~1\\SETUPF~1\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.longName, c.longName + std::char_traits<char16_t>::length(c.longName)));
        WCHAR shortName[MAX_PATH];
        DWORD length = GetShortPathNameW(reinterpret_cast<LPCWSTR>(c.longName), shortName, MAX_PATH);
        // The returned length leaves out the terminator, so it is just the length of the text.
        EXPECT_EQ(std::u16string(shortName, length), c.shortName);
        // Both forms name the same thing.
        EXPECT_EQ(MapWindowsPath(c.shortName)->path, MapWindowsPath(c.longName)->path);
    }
    EXPECT_EQ(MapWindowsPath(u"C:\\progra~1\\setupf~2\\new.txt")->path,
              drive / "Program Files/Setup files, second disk/new.txt")
        << "a new file in a folder named by its short name";
    // Only one folder starts with PROGRA, so number 2 names nothing.
    EXPECT_FALSE(MapWindowsPath(u"C:\\PROGRA~2\\x")->parentExists) << "no such short name";
}
