// Semaphores and handles as the monitor uses them for its port and language-library locks:
// counts and limits, names shared while a handle is open, and a handle that can do only what it
// was opened for.
#include "conformance.h"

namespace {

const DWORD kTooManyPosts = 298; // ERROR_TOO_MANY_POSTS

} // namespace

CONFORMANCE_TEST(Semaphores, CountsAndLimits) {
    // An initial count above the maximum, a maximum of zero, and a negative initial count.
    struct Bad {
        LONG initial, maximum;
    } bad[] = {{2, 1}, {0, 0}, {-1, 1}};
    for (const Bad &b : bad) {
        conformance::Context context("initial " + std::to_string(b.initial) + ", maximum " +
                                     std::to_string(b.maximum));
        // Without the reset, the error left by the previous case would satisfy the check even if
        // this call set none.
        SetLastError(0);
        CHECK(CreateSemaphoreW(nullptr, b.initial, b.maximum, nullptr) == nullptr);
        CHECK_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    REQUIRE(s != nullptr);
    // The first wait takes the only count, leaving 0, so both waits after it time out, at once or
    // after 20 ms.
    CHECK_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    CHECK_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CHECK_EQ(WaitForSingleObject(s, 20), WAIT_TIMEOUT);
    LONG previous = -1;
    CHECK(ReleaseSemaphore(s, 1, &previous));
    CHECK_EQ(previous, 0);
    SetLastError(0);
    // A refused release adds nothing at all, not even the one count that would fit. The next
    // release shows it by reporting a previous count of 1.
    CHECK(!ReleaseSemaphore(s, 2, &previous)); // 1 + 2 is above the maximum
    CHECK_EQ(GetLastError(), kTooManyPosts);
    CHECK(ReleaseSemaphore(s, 1, &previous));
    CHECK_EQ(previous, 1);
    CHECK(CloseHandle(s));
}

CONFORMANCE_TEST(Semaphores, NamesAreSharedWhileAHandleIsOpen) {
    const WCHAR *name = WSTR("QvxConformanceSyncShared");
    // A nonzero start shows that creating a new named object itself sets the last error to 0,
    // which is how a caller tells it from opening an existing one.
    SetLastError(1234);
    HANDLE first = CreateSemaphoreW(nullptr, 1, 1, name);
    REQUIRE(first != nullptr);
    CHECK_EQ(GetLastError(), 0u);
    // Creating it again opens the same semaphore; the counts given are ignored.
    HANDLE again = CreateSemaphoreW(nullptr, 0, 5, name);
    REQUIRE(again != nullptr);
    CHECK_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, name);
    REQUIRE(opened != nullptr);
    // All three handles refer to one count: taken through this one, it is missing for the other
    // two, and a release through "again" gives it back.
    CHECK_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    CHECK_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    CHECK_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
    CHECK(ReleaseSemaphore(again, 1, nullptr));
    SetLastError(0);
    CHECK(!ReleaseSemaphore(first, 1, nullptr)); // its maximum is still 1
    CHECK_EQ(GetLastError(), kTooManyPosts);

    // Names of kernel objects are matched exactly, case included.
    SetLastError(0);
    CHECK(OpenSemaphoreW(SYNCHRONIZE, FALSE, WSTR("qvxconformancesyncshared")) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // With these two closed, "opened" is the only handle left. The name lasts until that one and
    // "still" are closed too, after which opening it fails.
    CloseHandle(first);
    CloseHandle(again);
    HANDLE still = OpenSemaphoreW(SYNCHRONIZE, FALSE, name);
    CHECK(still != nullptr); // one handle keeps it alive
    CloseHandle(still);
    CloseHandle(opened);
    SetLastError(0);
    CHECK(OpenSemaphoreW(SYNCHRONIZE, FALSE, name) == nullptr);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The owner's handle keeps the semaphore alive throughout. The waiter takes the only count, and
// its refused release must leave the count at 0: had it gone through, the releaser's release would
// exceed the maximum of 1.
CONFORMANCE_TEST(Semaphores, AHandleCanDoOnlyWhatItWasOpenedFor) {
    const WCHAR *name = WSTR("QvxConformanceSyncAccess");
    HANDLE owner = CreateSemaphoreW(nullptr, 1, 1, name);
    REQUIRE(owner != nullptr);

    HANDLE waiter = OpenSemaphoreW(SYNCHRONIZE, FALSE, name);
    REQUIRE(waiter != nullptr);
    CHECK_EQ(WaitForSingleObject(waiter, 0), WAIT_OBJECT_0);
    SetLastError(0);
    CHECK(!ReleaseSemaphore(waiter, 1, nullptr));
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    HANDLE releaser = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, name);
    REQUIRE(releaser != nullptr);
    CHECK(ReleaseSemaphore(releaser, 1, nullptr));
    SetLastError(0);
    // The count is 1 by now, so a permitted wait would succeed. Lacking SYNCHRONIZE, the call
    // fails outright instead of timing out.
    CHECK_EQ(WaitForSingleObject(releaser, 0), WAIT_FAILED);
    CHECK_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    CloseHandle(waiter);
    CloseHandle(releaser);
    CloseHandle(owner);
}

CONFORMANCE_TEST(Handles, AClosedHandleIsInvalid) {
    HANDLE s = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    REQUIRE(s != nullptr);
    CHECK(CloseHandle(s));
    SetLastError(0);
    // No other handle is opened in this test after the close, because a new one could be given the
    // same value and s would then name a live object.
    CHECK(!CloseHandle(s));
    CHECK_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    CHECK_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);
    CHECK_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    CHECK(!ReleaseSemaphore(s, 1, nullptr));
    CHECK_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// There is nothing to check: if the second entry blocked, the test would never end. Each entry
// needs its own leave, and the section is deleted only once it is free.
CONFORMANCE_TEST(CriticalSections, AThreadMayEnterAgain) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);
}
