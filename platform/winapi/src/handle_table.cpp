/*
 * Maps handle values to shared kernel objects, so that one CloseHandle and one WaitForSingleObject
 * serve every kind of object. AddHandle enters an object in the table, FindHandle returns a shared
 * reference to it, and CloseHandle removes the entry. One mutex guards the table and the counter,
 * but it is held only for the lookup or change itself, never during a wait or an object's
 * clean-up.
 */
#include "handle_table.h"

#include <map>
#include <mutex>

namespace winapi_internal {

namespace {

std::mutex tableLock;
std::map<ULONG_PTR, std::shared_ptr<KernelObject>> &Table() {
    static std::map<ULONG_PTR, std::shared_ptr<KernelObject>> table;
    return table;
}
ULONG_PTR nextHandle = 0x1000;

} // namespace

// The default for objects that cannot be waited on; waitable kinds override it.
DWORD KernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(tableLock);
    // Values only go up, the first being 0x1004, so a closed handle is not soon mistaken for a
    // newer object.
    nextHandle += 4;
    Table()[nextHandle] = std::move(object);
    return reinterpret_cast<HANDLE>(nextHandle);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(tableLock);
    auto it = Table().find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == Table().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

} // namespace winapi_internal

using namespace winapi_internal;

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(tableLock);
        auto it = Table().find(reinterpret_cast<ULONG_PTR>(hObject));
        if (it == Table().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        Table().erase(it);
    }
    object.reset(); // the object's own clean-up runs outside the table lock
    return TRUE;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    // This reference keeps the object alive if another thread closes the handle during the wait.
    std::shared_ptr<KernelObject> object = FindHandle(hHandle);
    if (!object)
        return WAIT_FAILED;
    return object->Wait(dwMilliseconds);
}
