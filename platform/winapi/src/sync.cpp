// Critical sections and semaphores. Named semaphores are shared by every handle to the name
// within the process and live while a handle is open, as kernel objects do; each carries the
// owner and DACL it was created with, and a handle only the rights its opener was granted.
#include "accounts.h"
#include "handle_table.h"
#include "object_security.h"
#include "text.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <winapi_sim_devices.h>

using namespace winapi_internal;

namespace {

// The semaphore itself, shared by all handles to it. The count stays between 0 and maximum and is
// read and changed under lock; maximum is set at creation and only read afterwards.
struct SemaphoreState {
    std::mutex lock;
    std::condition_variable freed;
    LONG count = 0;
    LONG maximum = 1;
    Security security; // under lock
};

// One opening of a semaphore: its own granted rights over the shared state. Holding the state by
// shared pointer is what keeps a named semaphore in existence.
struct SemaphoreObject : KernelObject, SecuredObject {
    std::shared_ptr<SemaphoreState> state;
    ACCESS_MASK granted = 0;

    DWORD Wait(DWORD milliseconds) override {
        if (!(granted & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        std::unique_lock<std::mutex> guard(state->lock);
        // Tested again under the lock after each wake-up, so a spurious wake-up, or another waiter
        // taking the last count, just sends this thread back to sleep.
        auto available = [this] { return state->count > 0; };
        // INFINITE needs its own branch: taken as a number of milliseconds it would run out after
        // about 49 days. A timeout of 0 only tests the count and returns.
        if (milliseconds == INFINITE)
            state->freed.wait(guard, available);
        else if (!state->freed.wait_for(guard, std::chrono::milliseconds(milliseconds), available))
            return WAIT_TIMEOUT;
        state->count--;
        return WAIT_OBJECT_0;
    }
    ACCESS_MASK GrantedAccess() const override { return granted; }
    const GenericMapping &Mapping() const override { return kSemaphoreMapping; }
    Security ReadSecurity() override {
        std::lock_guard<std::mutex> guard(state->lock);
        return state->security;
    }
    void WriteSecurity(const Security &security) override {
        std::lock_guard<std::mutex> guard(state->lock);
        state->security = security;
    }
};

HANDLE NewSemaphoreHandle(std::shared_ptr<SemaphoreState> state, ACCESS_MASK granted) {
    auto object = std::make_shared<SemaphoreObject>();
    object->state = std::move(state);
    object->granted = granted;
    return AddHandle(object);
}

// Whether the caller may open the semaphore with these rights; the rights granted.
bool MayOpen(SemaphoreState &state, ACCESS_MASK desired, ACCESS_MASK *granted) {
    // The security is copied out so that the access check runs without the semaphore's lock.
    // Callers come here holding namesLock, so the order is namesLock first, then the state's lock;
    // taking them the other way round could deadlock.
    Security security;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        security = state.security;
    }
    return CheckAccess(CallerIdentity(), security, desired, kSemaphoreMapping, granted);
}

// Guards both Names() and FailingNames(). The map holds weak pointers, so it does not keep a
// semaphore alive; an entry can outlast its semaphore, and a lookup must check that the pointer
// still leads somewhere.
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

} // namespace

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    // Recursive because the thread that owns a critical section may enter it again; it must then
    // leave as many times as it entered.
    cs->impl = new std::recursive_mutex;
}
extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex *>(cs->impl)->lock();
}
extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex *>(cs->impl)->unlock();
}
extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    // No thread may still be inside: destroying a locked mutex is undefined behaviour.
    delete static_cast<std::recursive_mutex *>(cs->impl);
    cs->impl = nullptr;
}

extern "C" HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES sa, LONG lInitialCount, LONG lMaximumCount,
                                          LPCWSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DescriptorParts given;
    bool hasDescriptor = sa != nullptr && sa->lpSecurityDescriptor != nullptr;
    if (hasDescriptor && !ReadDescriptor(sa->lpSecurityDescriptor, &given))
        return nullptr;
    // Held from the lookup to the registration, so that two threads creating the same name cannot
    // each make their own semaphore.
    std::lock_guard<std::mutex> guard(namesLock);
    // A null or empty name means an unnamed semaphore, which is new at each call and never entered
    // in the map.
    std::u16string key = lpName ? Key(View(lpName)) : std::u16string();
    if (!key.empty()) {
        if (FailingNames().count(key)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Indexing adds an empty entry for a new name. Its lock() gives null, so the name still
        // counts as absent if creation fails further down.
        std::shared_ptr<SemaphoreState> state = Names()[key].lock();
        if (state) {
            // Creating an existing semaphore opens it with every right, if the caller has them.
            ACCESS_MASK granted;
            if (!MayOpen(*state, SEMAPHORE_ALL_ACCESS, &granted))
                return nullptr;
            HANDLE h = NewSemaphoreHandle(state, granted);
            // Set after the handle is made, so that making it cannot replace the code. The caller
            // gets a handle either way and tells the cases apart by this; the counts it passed are
            // ignored for an existing semaphore.
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }
    auto state = std::make_shared<SemaphoreState>();
    state->count = lInitialCount;
    state->maximum = lMaximumCount;
    // No lock is needed yet, as no other thread can reach this state. The name is registered only
    // after this succeeds.
    if (!NewObjectSecurity(CallerIdentity(), hasDescriptor ? &given : nullptr, kSemaphoreMapping,
                           &state->security))
        return nullptr;
    if (!key.empty())
        Names()[key] = state;
    // Clears any older code, which could otherwise be read as ERROR_ALREADY_EXISTS.
    SetLastError(0);
    // The creator gets every right whatever the descriptor says; the descriptor is checked for
    // later openers.
    return NewSemaphoreHandle(state, SEMAPHORE_ALL_ACCESS);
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
    ACCESS_MASK granted;
    if (!MayOpen(*state, dwDesiredAccess, &granted))
        return nullptr;
    return NewSemaphoreHandle(state, granted);
}

extern "C" BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, PLONG lpPreviousCount) {
    auto object = FindHandleAs<SemaphoreObject>(hSemaphore);
    if (!object)
        return FALSE;
    // The rights were fixed when the handle was opened, so a later change of the DACL does not
    // affect it.
    if (!(object->granted & SEMAPHORE_MODIFY_STATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(object->state->lock);
    // A release is all or nothing: with maximum 3 and count 2, releasing 2 would give 4, so it is
    // refused and the count stays 2.
    if (lReleaseCount <= 0 || object->state->count + lReleaseCount > object->state->maximum) {
        SetLastError(298); // ERROR_TOO_MANY_POSTS
        return FALSE;
    }
    if (lpPreviousCount)
        *lpPreviousCount = object->state->count;
    object->state->count += lReleaseCount;
    // One release can satisfy several waiters, so all are woken and those left without a count
    // wait on.
    object->state->freed.notify_all();
    return TRUE;
}

namespace winapi_sim {

std::string SemaphoreSecurity(const std::u16string &name) {
    std::shared_ptr<SemaphoreState> state;
    {
        // namesLock is dropped before the state's lock is taken; the shared pointer keeps the
        // state alive in between.
        std::lock_guard<std::mutex> guard(namesLock);
        auto it = Names().find(Key(name));
        state = it == Names().end() ? nullptr : it->second.lock();
    }
    if (!state)
        return "?";
    std::lock_guard<std::mutex> guard(state->lock);
    return SecurityText(state->security);
}

bool SemaphoreExists(const std::u16string &name) {
    std::lock_guard<std::mutex> guard(namesLock);
    auto it = Names().find(Key(name));
    return it != Names().end() && !it->second.expired();
}

// Only CreateSemaphoreW looks at these names, and before it searches for an existing semaphore;
// OpenSemaphoreW is not affected.
void FailSemaphoreCreation(const std::u16string &name, bool fail) {
    std::lock_guard<std::mutex> guard(namesLock);
    if (fail)
        FailingNames().insert(Key(name));
    else
        FailingNames().erase(Key(name));
}

} // namespace winapi_sim
