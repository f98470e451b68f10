// DOS device names: each name has a stack of targets, the newest first.
#include "sim_devices.h"

#include <map>

#include "text.h"

using namespace winapi_internal;

namespace {

// Guards the table that Names() returns. Each function takes it itself and it is not recursive, so
// none of them may call another while holding it.
std::mutex dosLock;
std::map<std::u16string, std::deque<std::u16string>> &Names() {
    static std::map<std::u16string, std::deque<std::u16string>> names;
    return names;
}

// Lets "com1:", "COM1" and "Com1" reach the same entry by dropping one trailing colon and folding
// case. Every lookup and insertion must go through it, or the entry will not be found.
std::u16string Key(std::u16string_view name) {
    std::u16string key(name);
    if (!key.empty() && key.back() == u':')
        key.pop_back();
    for (char16_t &c : key)
        c = FoldCase(c);
    return key;
}

} // namespace

namespace winapi_internal {

void ClearDosDevices() {
    std::lock_guard<std::mutex> guard(dosLock);
    Names().clear();
}

// Copies the newest target out while the lock is held, so the caller's text survives later
// changes. *target is untouched when the name is unknown.
bool FirstDosTarget(std::u16string_view name, std::u16string *target) {
    std::lock_guard<std::mutex> guard(dosLock);
    auto it = Names().find(Key(name));
    if (it == Names().end() || it->second.empty())
        return false;
    *target = it->second.front();
    return true;
}

} // namespace winapi_internal

namespace winapi_sim {

// Replaces the whole stack, with the first element of targets as the newest. An empty list removes
// the name altogether.
void SetDosDevice(const std::u16string &name, const std::vector<std::u16string> &targets) {
    std::lock_guard<std::mutex> guard(dosLock);
    if (targets.empty())
        Names().erase(Key(name));
    else
        Names()[Key(name)] = std::deque<std::u16string>(targets.begin(), targets.end());
}

std::vector<std::u16string> DosDeviceTargets(const std::u16string &name) {
    std::lock_guard<std::mutex> guard(dosLock);
    auto it = Names().find(Key(name));
    if (it == Names().end())
        return {};
    return std::vector<std::u16string>(it->second.begin(), it->second.end());
}

} // namespace winapi_sim

// Returns a list of strings, each ended by a null, with one more null closing the list; a null
// device name lists the names instead of targets. The result counts all terminators: a single
// 15-character target gives 17, so a buffer of 16 characters fails.
extern "C" DWORD WINAPI QueryDosDeviceW(LPCWSTR lpDeviceName, LPWSTR lpTargetPath, DWORD ucchMax) {
    std::u16string list;
    {
        std::lock_guard<std::mutex> guard(dosLock);
        if (lpDeviceName == nullptr) {
            for (auto &entry : Names()) {
                list += entry.first;
                list += u'\0';
            }
        } else {
            auto it = Names().find(Key(View(lpDeviceName)));
            if (it == Names().end() || it->second.empty()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return 0;
            }
            for (auto &target : it->second) {
                list += target;
                list += u'\0';
            }
        }
    }
    list += u'\0';
    // The size is checked before anything is copied, so a buffer that is too small receives no
    // partial list.
    if (list.size() > ucchMax) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(list.begin(), list.end(), lpTargetPath);
    return (DWORD)list.size();
}

// Adds a definition on top of the earlier ones or, with DDD_REMOVE_DEFINITION, takes one away.
// Earlier targets stay underneath and become current again once the newer ones are removed.
extern "C" BOOL WINAPI DefineDosDeviceW(DWORD dwFlags, LPCWSTR lpDeviceName, LPCWSTR lpTargetPath) {
    if (lpDeviceName == nullptr || *lpDeviceName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(dosLock);
    std::u16string key = Key(View(lpDeviceName));
    if (dwFlags & DDD_REMOVE_DEFINITION) {
        auto it = Names().find(key);
        if (it == Names().end() || it->second.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        auto &targets = it->second;
        if (lpTargetPath == nullptr || !(dwFlags & DDD_EXACT_MATCH_ON_REMOVE)) {
            // Without an exact target, the newest definition (or the first one the target starts) goes.
            auto victim = targets.begin();
            if (lpTargetPath != nullptr) {
                std::u16string_view want = View(lpTargetPath);
                for (auto t = targets.begin(); t != targets.end(); ++t) {
                    // Compares only as many characters as were asked for, so "\Device\Ser" finds
                    // "\Device\Serial0". substr shortens itself for targets that are smaller.
                    if (CompareNoCase(std::u16string_view(*t).substr(0, want.size()), want) == 0) {
                        victim = t;
                        break;
                    }
                }
            }
            targets.erase(victim);
        } else {
            auto t = targets.begin();
            while (t != targets.end() && !EqualNoCase(*t, View(lpTargetPath)))
                ++t;
            // With DDD_EXACT_MATCH_ON_REMOVE a path that matches no target in full removes nothing
            // and fails.
            if (t == targets.end()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return FALSE;
            }
            targets.erase(t);
        }
        // A name without targets is dropped, or a listing of all names would still show it. The
        // reference targets is dead after this.
        if (targets.empty())
            Names().erase(it);
        return TRUE;
    }
    if (lpTargetPath == nullptr || *lpTargetPath == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Names()[key].push_front(std::u16string(View(lpTargetPath)));
    return TRUE;
}
