// AttachThreadInput: the pairs of threads that share input now, and every call for the tests.
// As on Windows, a thread cannot attach to itself or to no thread, and only an attached pair
// can be detached.
#include <windows.h>
#include <winapi_sim_user.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "thread_input.h"

namespace {

std::mutex inputLock;
std::vector<std::pair<DWORD, DWORD>> &Attached() {
    static std::vector<std::pair<DWORD, DWORD>> pairs;
    return pairs;
}
std::vector<winapi_sim::InputAttachRecord> &Calls() {
    static std::vector<winapi_sim::InputAttachRecord> calls;
    return calls;
}

} // namespace

namespace winapi_internal {

void ClearInputAttachments() {
    std::lock_guard<std::mutex> guard(inputLock);
    Attached().clear();
    Calls().clear();
}

} // namespace winapi_internal

namespace winapi_sim {

std::vector<InputAttachRecord> InputAttachCalls() {
    std::lock_guard<std::mutex> guard(inputLock);
    return Calls();
}

int AttachedInputPairs() {
    std::lock_guard<std::mutex> guard(inputLock);
    return (int)Attached().size();
}

} // namespace winapi_sim

extern "C" BOOL WINAPI AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach) {
    std::lock_guard<std::mutex> guard(inputLock);
    BOOL ok = idAttach != 0 && idAttachTo != 0 && idAttach != idAttachTo;
    if (ok) {
        auto &pairs = Attached();
        auto it = std::find(pairs.begin(), pairs.end(), std::make_pair(idAttach, idAttachTo));
        if (fAttach)
            pairs.emplace_back(idAttach, idAttachTo);
        else if (it != pairs.end())
            pairs.erase(it);
        else
            ok = FALSE;
    }
    Calls().push_back({idAttach, idAttachTo, fAttach != FALSE, ok != FALSE});
    if (!ok)
        SetLastError(ERROR_INVALID_PARAMETER);
    return ok;
}
