/*
 * Checks the file search calls against a simulated file system. Each test sets up a ScopedRoot
 * before it puts or looks for files, and FindAll turns a whole search into a list of names, or an
 * error code when the search cannot start.
 */
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> FindAll(LPCWSTR pattern, DWORD *error = nullptr) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) {
            *error = GetLastError();
        }
        return names;
    }
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    // Checked before FindClose, which could change the last error. The loop must have ended
    // because the names ran out, not through some other failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

} // namespace

TEST(FindFile, WildcardsInTheSystemFolder) {
    winapi_sim::ScopedRoot root;
    winapi_sim::PutFile(u"C:\\WINNT\\system32\\VKWPSE00.DLL");
    winapi_sim::PutFile(u"C:\\WINNT\\system32\\vkwpsj00.dll", "12345");
    winapi_sim::PutFile(u"C:\\WINNT\\system32\\VKWPHE.HLP");

    using V = std::vector<std::u16string>;
    // The '?' stands for both 'E' and 'j', and the results keep the case in which the files were
    // put.
    EXPECT_EQ(FindAll(WSTR("C:\\WINNT\\system32\\VKWPS?00.DLL")), (V{u"VKWPSE00.DLL", u"vkwpsj00.dll"}));
    EXPECT_EQ(FindAll(WSTR("c:\\winnt\\SYSTEM32\\VKWPSJ00.DLL")), (V{u"vkwpsj00.dll"}));
    EXPECT_EQ(FindAll(WSTR("C:\\WINNT\\system32\\*.HLP")), (V{u"VKWPHE.HLP"}));
    // No folder was made explicitly: system32 exists because files were put in it.
    EXPECT_EQ(FindAll(WSTR("C:\\WINNT\\*")), (V{u".", u"..", u"system32"}));

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(WSTR("C:\\WINNT\\system32\\VKWPSJ00.DLL"), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
}

TEST(FindFile, FailuresSayWhy) {
    winapi_sim::ScopedRoot root;
    struct Case {
        LPCWSTR pattern;
        DWORD error;
    } cases[] = {
        {WSTR("C:\\WINNT\\system32\\VKWPSJ00.DLL"), ERROR_FILE_NOT_FOUND},
        {WSTR("C:\\NOFOLDER\\*.*"), ERROR_PATH_NOT_FOUND},
        {WSTR("D:\\*.*"), ERROR_PATH_NOT_FOUND},
        {WSTR("C:\\WINNT\\"), ERROR_FILE_NOT_FOUND},
    };
    // A missing folder or drive gives a path error, while an existing folder with no match, or
    // with nothing after the last backslash, gives a file error.
    for (const Case &c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(FindAll(c.pattern, &error).empty());
        EXPECT_EQ(error, c.error) << std::string(c.pattern, c.pattern + lstrlenW(c.pattern));
    }
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
