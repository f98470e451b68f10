// Thread-local storage slots as kernel32 has them: a fixed number of process-wide indexes, one
// value per thread and index. Freeing an index forgets its value on every thread.
#include <windows.h>

#include <mutex>

namespace {

std::mutex tlsLock;
bool allocated[TLS_MINIMUM_AVAILABLE];
// Bumped on every TlsAlloc of an index, so that a value a thread stored under an earlier owner
// of the index reads as null.
DWORD generation[TLS_MINIMUM_AVAILABLE];

struct ThreadSlot {
    LPVOID value = nullptr;
    DWORD generation = 0;
};
thread_local ThreadSlot slots[TLS_MINIMUM_AVAILABLE];

bool Allocated(DWORD index, DWORD *gen) {
    std::lock_guard<std::mutex> guard(tlsLock);
    if (index >= TLS_MINIMUM_AVAILABLE || !allocated[index])
        return false;
    *gen = generation[index];
    return true;
}

} // namespace

extern "C" DWORD WINAPI TlsAlloc() {
    std::lock_guard<std::mutex> guard(tlsLock);
    for (DWORD i = 0; i < TLS_MINIMUM_AVAILABLE; i++) {
        if (!allocated[i]) {
            allocated[i] = true;
            generation[i]++;
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

extern "C" BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
    std::lock_guard<std::mutex> guard(tlsLock);
    if (dwTlsIndex >= TLS_MINIMUM_AVAILABLE || !allocated[dwTlsIndex]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    allocated[dwTlsIndex] = false;
    return TRUE;
}

extern "C" LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
    DWORD gen = 0;
    if (!Allocated(dwTlsIndex, &gen)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    const ThreadSlot &slot = slots[dwTlsIndex];
    return slot.generation == gen ? slot.value : nullptr;
}

extern "C" BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    DWORD gen = 0;
    if (!Allocated(dwTlsIndex, &gen)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    slots[dwTlsIndex] = ThreadSlot{lpTlsValue, gen};
    return TRUE;
}
