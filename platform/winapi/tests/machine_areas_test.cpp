// DOS device names, semaphores and message boxes of the simulated machine as its control API
// shows them.
// What a real Win32 implementation can check too is in ../conformance (registry, win.ini,
// files, serial settings, semaphore rules).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <winapi_sim.h>
#include <winapi_sim_devices.h>
#include <winapi_sim_user.h>

namespace {

// Reads up to the first terminator, so of a list of strings it yields only the first one.
std::u16string Str(LPCWSTR s) {
    return std::u16string((const char16_t *)s);
}

TEST(DosDevices, NewestDefinitionFirstAndRemovedFirst) {
    // The comparison below is with the whole list, so definitions left by another test would break
    // it.
    winapi_sim::ResetDevices();
    EXPECT_TRUE(
        DefineDosDeviceW(DDD_RAW_TARGET_PATH, WSTR("NONSPOOLED_LPT1"), WSTR("\\Device\\ParallelPort0")));
    // The same name in another case adds to the first definition and does not replace it.
    EXPECT_TRUE(DefineDosDeviceW(DDD_RAW_TARGET_PATH, WSTR("nonspooled_lpt1"), WSTR("\\Device\\Other")));
    WCHAR list[64];
    DWORD n = QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 64);
    // The length is passed because the text holds terminators: 13 + 1 for the newer target, 21 + 1
    // for the older one and 1 that ends the list make 37.
    EXPECT_EQ(std::u16string((const char16_t *)list, n),
              std::u16string(u"\\Device\\Other\0\\Device\\ParallelPort0\0\0", 37));
    EXPECT_EQ(QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 10), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // Without a target the newest definition goes, so the older one shows again.
    EXPECT_TRUE(DefineDosDeviceW(DDD_REMOVE_DEFINITION, WSTR("NONSPOOLED_LPT1"), nullptr));
    n = QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 64);
    EXPECT_EQ(Str(list), u"\\Device\\ParallelPort0");
    EXPECT_TRUE(DefineDosDeviceW(DDD_REMOVE_DEFINITION, WSTR("NONSPOOLED_LPT1"), nullptr));
    EXPECT_EQ(QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 64), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(Semaphores, NamedSemaphoresAreSharedAndTimeOut) {
    HANDLE a = CreateSemaphoreW(nullptr, 1, 1, WSTR("TestSem"));
    ASSERT_NE(a, nullptr);
    HANDLE b = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, WSTR("TestSem"));
    ASSERT_NE(b, nullptr);
    // Takes the only count through one handle; the wait through the other handle then times out,
    // as both name one object.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 10), (DWORD)WAIT_TIMEOUT);
    // Either handle can give the count back, whichever one took it.
    EXPECT_TRUE(ReleaseSemaphore(b, 1, nullptr));
    EXPECT_FALSE(ReleaseSemaphore(b, 1, nullptr)); // above its maximum
    CloseHandle(a);
    CloseHandle(b);
    // The name goes with the last handle, so both must be closed before this check.
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"TestSem"));
    EXPECT_EQ(OpenSemaphoreW(SYNCHRONIZE, FALSE, WSTR("TestSem")), nullptr);
}

// Each case scripts one click and checks what the box returns. A click on a button the box lacks
// is passed over, and the box then returns IDOK, or IDYES for a yes/no box.
TEST(MessageBoxes, AUserAnswersOnlyWithTheBoxsOwnButtons) {
    struct Case {
        UINT type;
        int scripted, answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OK, IDYES, IDOK},
        {MB_OK | MB_ICONWARNING, IDCANCEL, IDOK},
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNO, IDOK, IDYES},
        {MB_YESNO, IDCANCEL, IDYES},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL, IDNO, IDOK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " answer " << c.scripted);
        // Starts each case afresh, as the count of ignored steps below is for this case alone.
        winapi_sim::ResetUser();
        winapi_sim::ScriptUser({winapi_sim::AnswerMessageBox(c.scripted)});
        EXPECT_EQ(MessageBoxW(nullptr, WSTR("Text"), WSTR("Caption"), c.type), c.answer);
        // The step is used up even when it was ignored.
        EXPECT_EQ(winapi_sim::UserStepsLeft(), 0u);
        // An answer the box has no button for is a step the user could not take.
        EXPECT_EQ(winapi_sim::IgnoredSteps().size(), c.scripted == c.answer ? 0u : 1u);
    }
    winapi_sim::ResetUser();
}

} // namespace
