/*
 * Keeps services in two places: their configuration as registry values under one key per service,
 * and their running state as one line of text in a file per service. A caller takes ServiceLock
 * first and holds it across its reads and the writes that depend on them, because the functions
 * here take no lock themselves. State is read with ReadServiceRuntime, brought up to date in
 * memory by SettleServiceRuntime, and lasts only once WriteServiceRuntime stores it. A registry
 * key counts as a service when it has a Type value.
 */
#include "service_store.h"

#include <winapi_sim_security.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "machine_lock.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;

namespace winapi_internal {

namespace {

const char16_t *const kServicesKey = u"SYSTEM\\CurrentControlSet\\Services";

fs::path ServicesFolder() {
    return MachineFolder() / "services";
}

// Registry keys ignore case but file names may not, so the name is folded to give each spelling
// the same file.
fs::path RuntimeFile(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t &c : folded)
        c = FoldCase(c);
    return ServicesFolder() / Utf8FromWide(folded);
}

// The pointer lives as long as the string. W(KeyPath(name)) as an argument works because the
// temporary lasts until the call returns.
LPCWSTR W(const std::u16string &s) {
    return reinterpret_cast<LPCWSTR>(s.c_str());
}

std::u16string KeyPath(std::u16string_view name) {
    return std::u16string(kServicesKey) + u"\\" + std::u16string(name);
}

// Missing, of another type or of another size all give nullopt, which leaves the default to the
// caller.
std::optional<DWORD> ReadDword(HKEY key, const char16_t *value) {
    DWORD data = 0, size = sizeof(data), type = 0;
    if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(value), nullptr, &type,
                         reinterpret_cast<BYTE *>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(data))
        return std::nullopt;
    return data;
}

std::u16string ReadText(HKEY key, const char16_t *value) {
    // The first query has no buffer and asks for the type and the size in bytes; the second
    // fetches the text.
    DWORD size = 0, type = 0;
    if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(value), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::u16string text(size / 2, u'\0');
    if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(value), nullptr, &type,
                         reinterpret_cast<BYTE *>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    text.resize(size / 2);
    // The stored size includes the terminator. SetText writes "abc" as 8 bytes, which come back as
    // 4 units and are trimmed to 3.
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

bool SetDword(HKEY key, const char16_t *value, DWORD data) {
    return RegSetValueExW(key, reinterpret_cast<LPCWSTR>(value), 0, REG_DWORD,
                          reinterpret_cast<const BYTE *>(&data), sizeof(data)) == ERROR_SUCCESS;
}

bool SetText(HKEY key, const char16_t *value, DWORD type, const std::u16string &text) {
    return RegSetValueExW(key, reinterpret_cast<LPCWSTR>(value), 0, type,
                          reinterpret_cast<const BYTE *>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
}

// The name a key was created with.
std::u16string KeyName(HKEY parent, DWORD index) {
    // An empty result means the end of the list or a failure, and the enumerating loops stop at
    // either.
    WCHAR name[260];
    DWORD length = 260;
    if (RegEnumKeyExW(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return {};
    return std::u16string(View(name));
}

// Holds off other threads of this process, while the machine's file lock holds off other
// processes. Being recursive, it lets its owning thread enter again.
std::recursive_mutex processLock;

} // namespace

// The order of the members matters: they are destroyed from last to first, so the thread stops
// acting as SYSTEM before the file lock goes, and the mutex is released last.
struct ServiceLock::State {
    std::unique_lock<std::recursive_mutex> process{processLock};
    std::optional<MachineFileLock> machine;
    std::optional<winapi_sim::ActAs> system;
};

ServiceLock::ServiceLock() : state_(new State) {
    std::error_code ec;
    // The folder must exist before the lock file in it can be opened. An error is not thrown here.
    fs::create_directories(ServicesFolder(), ec);
    state_->machine.emplace(ServicesFolder() / ".lock");
    state_->system.emplace(winapi_sim::Account::System);
}

ServiceLock::~ServiceLock() {
    delete state_;
}

bool ValidServiceName(std::u16string_view name) {
    // A backslash would make KeyPath name a deeper key, and a separator would split the path that
    // RuntimeFile builds.
    return !name.empty() && name.size() <= 256 && name.find_first_of(u"\\/") == std::u16string_view::npos;
}

std::optional<ServiceConfig> ReadServiceConfig(std::u16string_view name) {
    if (!ValidServiceName(name))
        return std::nullopt;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(KeyPath(name)), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    ServiceConfig config;
    // Type is read first because it decides whether the key is a service; the other values fall
    // back to defaults when missing.
    std::optional<DWORD> type = ReadDword(key, u"Type");
    if (type) {
        config.type = *type;
        config.start = ReadDword(key, u"Start").value_or(SERVICE_DEMAND_START);
        config.errorControl = ReadDword(key, u"ErrorControl").value_or(SERVICE_ERROR_NORMAL);
        config.deleteFlag = ReadDword(key, u"DeleteFlag").value_or(0) != 0;
        config.imagePath = ReadText(key, u"ImagePath");
        config.displayName = ReadText(key, u"DisplayName");
    }
    RegCloseKey(key);
    if (!type)
        return std::nullopt; // a key without a type is no service (the event log's sources, say)
    // The name as the key keeps it.
    HKEY services;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kServicesKey), 0, KEY_READ, &services) ==
        ERROR_SUCCESS) {
        // The key opens under any casing, so the parent is searched for the stored spelling:
        // asking for "spooler" can give "Spooler".
        for (DWORD i = 0;; ++i) {
            std::u16string each = KeyName(services, i);
            if (each.empty())
                break;
            if (EqualNoCase(each, name)) {
                config.name = each;
                break;
            }
        }
        RegCloseKey(services);
    }
    if (config.name.empty())
        config.name = std::u16string(name);
    return config;
}

std::vector<ServiceConfig> AllServices() {
    std::vector<ServiceConfig> all;
    HKEY services;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kServicesKey), 0, KEY_READ, &services) !=
        ERROR_SUCCESS)
        return all;
    // Names are gathered and the key closed before any service is read, since ReadServiceConfig
    // opens the same key again. Keys without a Type drop out there.
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        std::u16string each = KeyName(services, i);
        if (each.empty())
            break;
        names.push_back(each);
    }
    RegCloseKey(services);
    for (const std::u16string &name : names) {
        if (std::optional<ServiceConfig> config = ReadServiceConfig(name))
            all.push_back(*config);
    }
    return all;
}

bool WriteServiceConfig(const ServiceConfig &config) {
    HKEY key;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(KeyPath(config.name)), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return false;
    }
    // Writing stops at the first value that fails. DeleteFlag is not among them, as
    // SetServiceDeleteFlag alone sets it.
    bool ok = SetDword(key, u"Type", config.type) && SetDword(key, u"Start", config.start) &&
              SetDword(key, u"ErrorControl", config.errorControl) &&
              SetText(key, u"ImagePath", REG_EXPAND_SZ, config.imagePath) &&
              SetText(key, u"DisplayName", REG_SZ, config.displayName);
    RegCloseKey(key);
    if (!ok) {
        // A new service that could not be written whole is none; a changed one keeps its key.
        if (disposition == REG_CREATED_NEW_KEY)
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, W(KeyPath(config.name)));
        SetLastError(ERROR_ACCESS_DENIED);
    }
    return ok;
}

bool SetServiceDeleteFlag(std::u16string_view name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(KeyPath(name)), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool ok = SetDword(key, u"DeleteFlag", 1);
    RegCloseKey(key);
    return ok;
}

void RemoveService(std::u16string_view name) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, W(KeyPath(name)));
    // Failures are ignored: a service without a state file is removed all the same.
    std::error_code ec;
    fs::remove(RuntimeFile(name), ec);
}

ServiceRuntime ReadServiceRuntime(std::u16string_view name) {
    ServiceRuntime r;
    std::ifstream in(RuntimeFile(name));
    unsigned state, checkPoint, waitHint, stopEnds, deadline, stopAfter, neverStops, stopWaitHint;
    // All eight fields or none: a missing or short file leaves the defaults, a stopped service.
    // The order must match WriteServiceRuntime, which stores a new service as "1 0 0 1 0 0 0
    // 3000".
    if (in >> state >> checkPoint >> waitHint >> stopEnds >> deadline >> stopAfter >> neverStops >>
        stopWaitHint) {
        r.state = state;
        r.checkPoint = checkPoint;
        r.waitHint = waitHint;
        r.stopEnds = stopEnds != 0;
        r.stopDeadline = deadline;
        r.stopAfter = stopAfter;
        r.neverStops = neverStops != 0;
        r.stopWaitHint = stopWaitHint;
    }
    return r;
}

void WriteServiceRuntime(std::u16string_view name, const ServiceRuntime &r) {
    std::ofstream out(RuntimeFile(name), std::ios::trunc);
    out << r.state << ' ' << r.checkPoint << ' ' << r.waitHint << ' ' << (r.stopEnds ? 1 : 0) << ' '
        << r.stopDeadline << ' ' << r.stopAfter << ' ' << (r.neverStops ? 1 : 0) << ' ' << r.stopWaitHint
        << '\n';
}

void SettleServiceRuntime(ServiceRuntime *r) {
    // The signed difference survives the tick count's wrap to 0. With a deadline of 0x10, tick
    // 0xFFFFFFF8 gives -24 and the stop goes on; at 0x10 it gives 0 and the stop is over. This
    // holds while the two are less than 2^31 ms apart. The change is made in memory only.
    if (r->state == SERVICE_STOP_PENDING && r->stopEnds &&
        static_cast<int32_t>(GetTickCount() - r->stopDeadline) >= 0) {
        r->state = SERVICE_STOPPED;
        r->checkPoint = 0;
        r->waitHint = 0;
    }
}

} // namespace winapi_internal
