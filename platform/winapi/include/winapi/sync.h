// Critical sections and (named) semaphores.
#pragma once

#include <winapi/types.h>
#include <winapi/handles.h>

#define SEMAPHORE_MODIFY_STATE 0x0002
// The low bits 0x3 include SEMAPHORE_MODIFY_STATE (0x2), so a handle with all access may also
// release.
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define ERROR_ALREADY_EXISTS 183

// Holds only a pointer, so InitializeCriticalSection has to run before the first Enter, and
// DeleteCriticalSection comes after the last Leave.
typedef struct _CRITICAL_SECTION {
    void *impl; // the lock of this layer, made by InitializeCriticalSection
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                               LONG lMaximumCount, LPCWSTR lpName);
HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, PLONG lpPreviousCount);
}

// Interlocked operations on 32-bit values, full barriers as on Windows.
inline LONG InterlockedCompareExchange(LONG volatile *target, LONG exchange, LONG comparand) {
    // The builtin takes the comparand before the new value, the reverse of this signature. It
    // returns the old value: with 5 stored, comparand 5 and exchange 9 give 5 and leave 9.
    return __sync_val_compare_and_swap(target, comparand, exchange);
}
inline LONG InterlockedExchange(LONG volatile *target, LONG value) {
    // The exchange below is only an acquire barrier; this makes earlier writes visible first.
    __sync_synchronize();
    return __sync_lock_test_and_set(target, value);
}
inline LONG InterlockedIncrement(LONG volatile *target) {
    return __sync_add_and_fetch(target, 1);
}
inline LONG InterlockedDecrement(LONG volatile *target) {
    // Yields the new value, so the caller that takes 1 to 0 sees 0.
    return __sync_sub_and_fetch(target, 1);
}
