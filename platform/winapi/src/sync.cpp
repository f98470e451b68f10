// Critical sections and semaphores. Named semaphores are shared by every handle to the name
// within the process and live while a handle is open, as kernel objects do; each handle can do
// what it was opened for (waiting needs SYNCHRONIZE, releasing SEMAPHORE_MODIFY_STATE).
#include "handle_table.h"
#include "security_descriptor.h"
#include "text.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <winapi_sim_devices.h>

using namespace winapi_internal;

namespace {

struct SemaphoreState {
    std::mutex lock;
    std::condition_variable freed;
    LONG count = 0;
    LONG maximum = 1;
    std::string security;
};

struct SemaphoreObject : KernelObject {
    std::shared_ptr<SemaphoreState> state;
    DWORD access = SEMAPHORE_ALL_ACCESS; // what this handle was opened for
    DWORD Wait(DWORD milliseconds) override {
        if (!(access & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        std::unique_lock<std::mutex> guard(state->lock);
        auto available = [this] { return state->count > 0; };
        if (milliseconds == INFINITE)
            state->freed.wait(guard, available);
        else if (!state->freed.wait_for(guard, std::chrono::milliseconds(milliseconds), available))
            return WAIT_TIMEOUT;
        state->count--;
        return WAIT_OBJECT_0;
    }
};

std::mutex namesLock;
std::map<std::u16string, std::weak_ptr<SemaphoreState>> &Names() {
    static std::map<std::u16string, std::weak_ptr<SemaphoreState>> names;
    return names;
}
std::set<std::u16string> &FailingNames() {
    static std::set<std::u16string> names;
    return names;
}

// Names of kernel objects are matched exactly, case included.
std::u16string Key(std::u16string_view name) {
    return std::u16string(name);
}

// The rights a handle gets for the access asked, generic rights mapped as for semaphores.
DWORD SemaphoreRights(DWORD desired) {
    const DWORD queryState = 0x0001; // SEMAPHORE_QUERY_STATE
    DWORD rights =
        desired & ~(DWORD)(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | 0x02000000);
    if (desired & GENERIC_READ)
        rights |= READ_CONTROL | queryState;
    if (desired & GENERIC_WRITE)
        rights |= READ_CONTROL | SEMAPHORE_MODIFY_STATE;
    if (desired & GENERIC_EXECUTE)
        rights |= READ_CONTROL | SYNCHRONIZE;
    if (desired & (GENERIC_ALL | 0x02000000)) // and MAXIMUM_ALLOWED
        rights |= SEMAPHORE_ALL_ACCESS;
    return rights;
}

} // namespace

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    cs->impl = new std::recursive_mutex;
}
extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex *>(cs->impl)->lock();
}
extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex *>(cs->impl)->unlock();
}
extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete static_cast<std::recursive_mutex *>(cs->impl);
    cs->impl = nullptr;
}

extern "C" HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES sa, LONG lInitialCount, LONG lMaximumCount,
                                          LPCWSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(namesLock);
    std::shared_ptr<SemaphoreState> state;
    std::u16string key = lpName ? Key(View(lpName)) : std::u16string();
    if (!key.empty()) {
        if (FailingNames().count(key)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        state = Names()[key].lock();
        if (state) {
            auto object = std::make_shared<SemaphoreObject>();
            object->state = state;
            HANDLE h = AddHandle(object);
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }
    state = std::make_shared<SemaphoreState>();
    state->count = lInitialCount;
    state->maximum = lMaximumCount;
    if (sa != nullptr && sa->lpSecurityDescriptor != nullptr)
        state->security = DescriptorText(sa->lpSecurityDescriptor);
    if (!key.empty())
        Names()[key] = state;
    auto object = std::make_shared<SemaphoreObject>();
    object->state = state;
    SetLastError(0);
    return AddHandle(object);
}

extern "C" HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
    if (lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(namesLock);
    auto it = Names().find(Key(View(lpName)));
    std::shared_ptr<SemaphoreState> state = it == Names().end() ? nullptr : it->second.lock();
    if (!state) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto object = std::make_shared<SemaphoreObject>();
    object->state = state;
    object->access = SemaphoreRights(dwDesiredAccess);
    return AddHandle(object);
}

extern "C" BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, PLONG lpPreviousCount) {
    auto object = FindHandleAs<SemaphoreObject>(hSemaphore);
    if (!object)
        return FALSE;
    if (!(object->access & SEMAPHORE_MODIFY_STATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(object->state->lock);
    if (lReleaseCount <= 0 || object->state->count + lReleaseCount > object->state->maximum) {
        SetLastError(298); // ERROR_TOO_MANY_POSTS
        return FALSE;
    }
    if (lpPreviousCount)
        *lpPreviousCount = object->state->count;
    object->state->count += lReleaseCount;
    object->state->freed.notify_all();
    return TRUE;
}

namespace winapi_sim {

std::string SemaphoreSecurity(const std::u16string &name) {
    std::lock_guard<std::mutex> guard(namesLock);
    auto it = Names().find(Key(name));
    std::shared_ptr<SemaphoreState> state = it == Names().end() ? nullptr : it->second.lock();
    return state ? state->security : "?";
}

bool SemaphoreExists(const std::u16string &name) {
    return SemaphoreSecurity(name) != "?";
}

void FailSemaphoreCreation(const std::u16string &name, bool fail) {
    std::lock_guard<std::mutex> guard(namesLock);
    if (fail)
        FailingNames().insert(Key(name));
    else
        FailingNames().erase(Key(name));
}

} // namespace winapi_sim
