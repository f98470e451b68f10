/*
 * Checks that the default language identifiers follow what a test sets on the simulated machine,
 * and that the last error code belongs to one thread.
 */
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <thread>

TEST(Locale, DefaultLanguagesComeFromTheMachine) {
    winapi_sim::ScopedRoot root;
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    // The sublanguage sits above the low ten bits: 3 << 10 | 0x04 gives 0x0C04.
    winapi_sim::SetUserDefaultLangID(MAKELANGID(0x04, 3));
    winapi_sim::SetSystemDefaultLangID(0x0411);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0C04);
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), 0x04);
    EXPECT_EQ(SUBLANGID(GetUserDefaultLangID()), 3);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 99;
    std::thread other([&]() {
        seenByOther = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    other.join();
    // A new thread starts with error 0, not with the code its creator has set.
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
