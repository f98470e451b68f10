// The process heap, local and global memory on the host's allocator.
#include <windows.h>
#include <winapi_sim_faults.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "call_faults.h"

using winapi_internal::GlobalMemoryFaults;

namespace {
// Only its address matters: a non-null handle, the same for the whole process. The heap functions
// below ignore the handle they get.
int processHeap;
}

extern "C" HANDLE WINAPI GetProcessHeap() {
    return &processHeap;
}

extern "C" LPVOID WINAPI HeapAlloc(HANDLE, DWORD dwFlags, SIZE_T dwBytes) {
    // A request for zero bytes allocates one, because malloc may answer 0 with null, which callers
    // would take for a failure.
    void *p = (dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, dwBytes ? dwBytes : 1)
                                           : std::malloc(dwBytes ? dwBytes : 1);
    if (p == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

extern "C" LPVOID WINAPI HeapReAlloc(HANDLE, DWORD, LPVOID lpMem, SIZE_T dwBytes) {
    // When this fails, the old block is still valid and still belongs to the caller.
    void *p = std::realloc(lpMem, dwBytes ? dwBytes : 1);
    if (p == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

extern "C" BOOL WINAPI HeapFree(HANDLE, DWORD, LPVOID lpMem) {
    std::free(lpMem);
    return TRUE;
}

extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return HeapAlloc(nullptr, (uFlags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, uBytes);
}

extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

// ---- Global memory ----
namespace {

// A moveable block's handle is the address of this record, and its data is reached through
// GlobalLock. A fixed block's handle is the data address itself, so the table is what leads from
// either kind to the record.
struct GlobalBlock {
    void *data;
    SIZE_T size;
    bool moveable;
    // Stays 0 for fixed blocks, which are not counted.
    int locks;
};
enum GlobalCall { kGlobalAlloc, kGlobalLock };

std::mutex globalLock;
std::map<HGLOBAL, GlobalBlock *> &GlobalBlocks() {
    static std::map<HGLOBAL, GlobalBlock *> blocks;
    return blocks;
}

// The caller must hold globalLock.
GlobalBlock *FindGlobal(HGLOBAL h) {
    auto it = GlobalBlocks().find(h);
    return it == GlobalBlocks().end() ? nullptr : it->second;
}

} // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // An error scheduled for this call is reported before anything is allocated.
    if (DWORD error = GlobalMemoryFaults().Count(kGlobalAlloc)) {
        SetLastError(error);
        return nullptr;
    }
    auto *block = new GlobalBlock{nullptr, dwBytes, (uFlags & GMEM_MOVEABLE) != 0, 0};
    // A moveable block of zero bytes starts out discarded, without data: GlobalLock reports
    // ERROR_DISCARDED and GlobalSize 0. A fixed one still gets a byte, since its data address has
    // to serve as the handle.
    if (!block->moveable || dwBytes != 0) {
        block->data = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, dwBytes ? dwBytes : 1)
                                               : std::malloc(dwBytes ? dwBytes : 1);
        if (block->data == nullptr) {
            delete block;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    HGLOBAL handle = block->moveable ? static_cast<HGLOBAL>(block) : block->data;
    std::lock_guard<std::mutex> guard(globalLock);
    GlobalBlocks()[handle] = block;
    return handle;
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    if (DWORD error = GlobalMemoryFaults().Count(kGlobalLock)) {
        SetLastError(error);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(globalLock);
    GlobalBlock *block = FindGlobal(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->data == nullptr) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    if (block->moveable)
        block->locks++;
    return block->data;
}

// TRUE means still locked. After two locks, the first unlock returns TRUE, the second FALSE with
// NO_ERROR, and a third FALSE with ERROR_NOT_LOCKED, so callers tell the last two apart by the
// error code.
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> guard(globalLock);
    GlobalBlock *block = FindGlobal(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Fixed blocks have no count, so unlocking one succeeds however often it is done.
    if (!block->moveable)
        return TRUE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

// Null means success; the handle comes back when it is unknown. The lock count is not consulted.
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    GlobalBlock *block;
    {
        std::lock_guard<std::mutex> guard(globalLock);
        block = FindGlobal(hMem);
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
        // The entry must go before the memory does. Once freed, a fixed block's address may be
        // handed to another thread's GlobalAlloc, and erasing afterwards would remove that new
        // block's entry.
        GlobalBlocks().erase(hMem);
    }
    std::free(block->data);
    delete block;
    return nullptr;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    std::lock_guard<std::mutex> guard(globalLock);
    GlobalBlock *block = FindGlobal(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The size that was requested, so a fixed block of zero bytes reports 0 although it occupies
    // one.
    return block->data == nullptr ? 0 : block->size;
}

namespace winapi_sim {

void FailGlobalAlloc(int nth) {
    GlobalMemoryFaults().Fail(kGlobalAlloc, nth, ERROR_NOT_ENOUGH_MEMORY);
}
void FailGlobalLock(int nth) {
    GlobalMemoryFaults().Fail(kGlobalLock, nth, ERROR_NOT_ENOUGH_MEMORY);
}
// Counts blocks allocated and not yet freed, fixed and moveable alike.
int GlobalBlocksInUse() {
    std::lock_guard<std::mutex> guard(globalLock);
    return static_cast<int>(GlobalBlocks().size());
}
// Clears the scheduled failures only; live blocks and their count remain.
void ResetGlobalMemory() {
    GlobalMemoryFaults().Reset();
}

} // namespace winapi_sim
