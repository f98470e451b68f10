// Threads as the port monitor meets them: thread-local slots, a window's thread, and threads
// whose input is attached while a dialog runs for another thread's window.
#include <windows.h>
#include <winapi_sim.h>
#include <winapi_sim_user.h>

#include <gtest/gtest.h>

#include <thread>

TEST(ThreadLocalSlots, EachThreadSeesItsOwnValue) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, (DWORD)TLS_OUT_OF_INDEXES);
    int mine = 1, theirs = 2;
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    std::thread other([&] {
        // A stale error is planted first. Null is also a valid slot value, so only the cleared
        // last error tells this success from a failure.
        SetLastError(99);
        EXPECT_EQ(TlsGetValue(slot), nullptr) << "a new thread starts with null";
        EXPECT_EQ(GetLastError(), 0u) << "success clears the last error";
        TlsSetValue(slot, &theirs);
        EXPECT_EQ(TlsGetValue(slot), &theirs);
    });
    // After the join the other thread has stored its own value, so the next check would catch a
    // slot shared between threads.
    other.join();
    EXPECT_EQ(TlsGetValue(slot), &mine);

    // A freed slot is refused; taken again, it starts null on every thread.
    ASSERT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsSetValue(slot, &mine));
    DWORD again = TlsAlloc();
    ASSERT_EQ(again, slot) << "the lowest free slot";
    EXPECT_EQ(TlsGetValue(again), nullptr);
    TlsFree(again);
    // The constant is a count, so as an index it lies one past the last slot expected here and is
    // refused.
    EXPECT_EQ(TlsGetValue(TLS_MINIMUM_AVAILABLE), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(ThreadLocalSlots, TheyRunOut) {
    std::vector<DWORD> slots;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        slots.push_back(slot);
    // At most, not exactly: slots already held elsewhere in the process lower the number this loop
    // can get.
    EXPECT_LE(slots.size(), (size_t)TLS_MINIMUM_AVAILABLE);
    // Without this, later tests in the same process would find no slot left.
    for (DWORD slot : slots)
        TlsFree(slot);
}

TEST(ThreadInput, AttachedPairsAreDetachedOnlyOnce) {
    // The pair and call counts below are absolute, so they hold only from a reset simulation.
    winapi_sim::ResetUser();
    DWORD self = GetCurrentThreadId();
    DWORD process = 0;
    DWORD app = GetWindowThreadProcessId(winapi_sim::ApplicationWindow(), &process);
    EXPECT_NE(app, 0u);
    EXPECT_NE(app, self);
    EXPECT_NE(process, 0u);
    EXPECT_EQ(GetWindowThreadProcessId(nullptr, nullptr), 0u);

    EXPECT_FALSE(AttachThreadInput(self, self, TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(AttachThreadInput(self, 0, TRUE));
    EXPECT_FALSE(AttachThreadInput(self, app, FALSE)) << "nothing attached yet";
    EXPECT_TRUE(AttachThreadInput(self, app, TRUE));
    EXPECT_EQ(winapi_sim::AttachedInputPairs(), 1);
    EXPECT_TRUE(AttachThreadInput(self, app, FALSE));
    EXPECT_FALSE(AttachThreadInput(self, app, FALSE));
    EXPECT_EQ(winapi_sim::AttachedInputPairs(), 0);
    // Refused calls are recorded too: three before the attach, the attach itself, the detach and
    // the repeated detach make six.
    EXPECT_EQ(winapi_sim::InputAttachCalls().size(), 6u);
    EXPECT_TRUE(SetForegroundWindow(winapi_sim::ApplicationWindow()));
    EXPECT_FALSE(SetForegroundWindow(nullptr));
}

TEST(Modules, ThreadNotificationsAreStoppedOnlyForALoadedLibrary) {
    winapi_sim::ScopedRoot root;
    HMODULE h = LoadLibraryW(WSTR("CONFTEST.DLL"));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(DisableThreadLibraryCalls(h));
    // This undoes the test's only load, so h is stale from here on. The last error is then set to
    // 0 so that the code checked below must come from the refused call.
    FreeLibrary(h);
    SetLastError(0);
    EXPECT_FALSE(DisableThreadLibraryCalls(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(DisableThreadLibraryCalls(nullptr));
}
