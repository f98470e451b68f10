// The registry of the simulated machine, kept under <root>/registry so that every process of
// one machine sees the same keys. A key is a folder named after its case-folded name, with a
// file "#name" that keeps the name as it was created; each value is a file holding its type,
// its place among the key's values, its name as written and its data.
//
// The machine's hives (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS) may be read by
// everyone and changed by SYSTEM and administrators only; a key handle carries the rights it was
// opened with. HKEY_LOCAL_MACHINE\HARDWARE is the machine's own description: programs may read
// it, no program may change it (tests build it through winapi_sim_hardware.h).
#include <windows.h>
#include <winapi_sim_faults.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "accounts.h"
#include "call_faults.h"
#include "registry_internal.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;
using winapi_sim::RegistryCall;

namespace {

struct KeyObject {
    fs::path folder;
    REGSAM access; // generic bits mapped
    bool machineHive;
};

// Rights that change a key, its values or its security (generic bits mapped).
constexpr REGSAM kWriteAccess =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr const char *kNameFile = "#name";

std::recursive_mutex registryLock;
std::set<KeyObject *> &OpenKeys() {
    static std::set<KeyObject *> keys;
    return keys;
}

// Counts the call; the injected error, or 0.
LSTATUS Counted(RegistryCall kind) {
    return static_cast<LSTATUS>(RegistryFaults().Count(static_cast<int>(kind)));
}

bool CallerMayChangeMachineKeys() {
    return CallerIdentity().IsAdministrator();
}

// The rights a caller is granted on a key of a hive, or FALSE when it asks for more than it may.
bool GrantKeyAccess(bool machineHive, REGSAM desired, REGSAM *granted) {
    bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    REGSAM want = MapGenericBits(desired & ~MAXIMUM_ALLOWED, kKeyMapping);
    bool mayChange = !machineHive || CallerMayChangeMachineKeys();
    if ((want & kWriteAccess) && !mayChange)
        return false;
    *granted = want | (maximum ? (mayChange ? KEY_ALL_ACCESS : KEY_READ) : 0);
    return true;
}

std::string Encode(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t &c : folded)
        c = FoldCase(c);
    std::string utf8 = Utf8FromWide(folded);
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-' ||
            c == '.') {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out.empty() ? "%" : out;
}

std::u16string Decode(const std::string &folder) {
    std::string utf8;
    for (size_t i = 0; i < folder.size(); i++) {
        if (folder[i] == '%' && i + 2 < folder.size()) {
            utf8 += (char)std::stoi(folder.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else if (folder[i] != '%') {
            utf8 += folder[i];
        }
    }
    return WideFromUtf8(utf8);
}

fs::path HiveFolder(const char *hive) {
    return RootFolder() / "registry" / hive;
}

bool IsHardwareFolder(const fs::path &folder) {
    fs::path relative = folder.lexically_relative(HiveFolder("HKLM"));
    return !relative.empty() && *relative.begin() == "HARDWARE";
}

// The folder of a key handle (predefined or opened), the rights it carries and whether it lies
// in one of the machine's hives. A predefined key carries what its caller may do.
bool KeyFolder(HKEY key, fs::path *folder, REGSAM *access, bool *machineHive = nullptr) {
    ULONG_PTR v = reinterpret_cast<ULONG_PTR>(key);
    const char *hive = nullptr;
    bool machine = true;
    switch (v) {
    case 0x80000000:
        hive = "HKCR";
        break;
    case 0x80000001:
        hive = "HKCU";
        machine = false;
        break;
    case 0x80000002:
        hive = "HKLM";
        break;
    case 0x80000003:
        hive = "HKU";
        break;
    }
    if (hive) {
        *folder = HiveFolder(hive);
        *access = (!machine || CallerMayChangeMachineKeys()) ? KEY_ALL_ACCESS : KEY_READ;
        if (machineHive)
            *machineHive = machine;
        return true;
    }
    KeyObject *object = reinterpret_cast<KeyObject *>(key);
    if (!OpenKeys().count(object))
        return false;
    *folder = object->folder;
    *access = object->access;
    if (machineHive)
        *machineHive = object->machineHive;
    return true;
}

// KeyFolder with the answer a call gives: an unknown handle, or one whose key was deleted
// while it was open (every call on it then fails, as on NT).
LSTATUS KeyStatus(HKEY key, fs::path *folder, REGSAM *access, bool *machineHive = nullptr) {
    if (!KeyFolder(key, folder, access, machineHive))
        return ERROR_INVALID_HANDLE;
    std::error_code ec;
    bool predefined = (reinterpret_cast<ULONG_PTR>(key) & 0xFFFFFFF0u) == 0x80000000u;
    if (!predefined && !fs::is_directory(*folder, ec))
        return 1018; // ERROR_KEY_DELETED
    return ERROR_SUCCESS;
}

std::vector<std::u16string> PathParts(LPCWSTR subKey) {
    std::vector<std::u16string> parts;
    if (subKey == nullptr)
        return parts;
    std::u16string part;
    std::u16string_view s = View(subKey);
    for (size_t i = 0; i <= s.size(); i++) {
        if (i == s.size() || s[i] == u'\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += s[i];
        }
    }
    return parts;
}

fs::path SubKeyFolder(fs::path base, LPCWSTR subKey) {
    for (const std::u16string &part : PathParts(subKey))
        base /= Encode(part);
    return base;
}

// Creates the folders of missing keys below base, each with the name it was given.
bool CreateParts(fs::path folder, const std::vector<std::u16string> &parts, fs::path *out) {
    std::error_code ec;
    for (const std::u16string &part : parts) {
        folder /= Encode(part);
        if (fs::is_directory(folder, ec))
            continue;
        if (!fs::create_directories(folder, ec) && ec)
            return false;
        std::ofstream name(folder / kNameFile, std::ios::binary | std::ios::trunc);
        name << Utf8FromWide(part);
    }
    *out = folder;
    return true;
}

std::u16string KeyName(const fs::path &folder) {
    std::ifstream in(folder / kNameFile, std::ios::binary);
    if (in) {
        std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!utf8.empty())
            return WideFromUtf8(utf8);
    }
    return Decode(folder.filename().string());
}

HKEY NewKey(const fs::path &folder, REGSAM access, bool machineHive) {
    KeyObject *object = new KeyObject{folder, access, machineHive};
    OpenKeys().insert(object);
    return reinterpret_cast<HKEY>(object);
}

fs::path ValueFile(const fs::path &folder, std::u16string_view name) {
    return folder / ("=" + Encode(name));
}
fs::path ValueFile(const fs::path &folder, LPCWSTR name) {
    return ValueFile(folder, name ? View(name) : std::u16string_view());
}

// A value as stored: [type u32][name length u32][place u64][name][data].
struct StoredValue {
    DWORD type = 0;
    uint64_t place = 0;
    std::u16string name;
    std::vector<BYTE> data;
};
constexpr size_t kValueHeader = 16;

std::optional<StoredValue> ReadValue(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (raw.size() < kValueHeader)
        return std::nullopt;
    StoredValue v;
    DWORD nameChars;
    std::memcpy(&v.type, raw.data(), 4);
    std::memcpy(&nameChars, raw.data() + 4, 4);
    std::memcpy(&v.place, raw.data() + 8, 8);
    size_t offset = kValueHeader + (size_t)nameChars * 2;
    if (offset > raw.size())
        return std::nullopt;
    v.name.resize(nameChars);
    std::memcpy(v.name.data(), raw.data() + kValueHeader, (size_t)nameChars * 2);
    v.data.assign(raw.begin() + (std::ptrdiff_t)offset, raw.end());
    return v;
}

bool WriteValue(const fs::path &folder, std::u16string_view name, DWORD type, const BYTE *data, DWORD size) {
    fs::path file = ValueFile(folder, name);
    // A value keeps its place when it is rewritten; a new one goes after the others.
    const std::optional<StoredValue> old = ReadValue(file);
    uint64_t place = old ? old->place
                         : (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    if (old)
        name = old->name; // a value keeps the name it was created with
    DWORD nameChars = (DWORD)name.size();
    std::string raw(kValueHeader + nameChars * 2 + size, '\0');
    std::memcpy(&raw[0], &type, 4);
    std::memcpy(&raw[4], &nameChars, 4);
    std::memcpy(&raw[8], &place, 8);
    if (nameChars)
        std::memcpy(&raw[kValueHeader], name.data(), nameChars * 2); // the default value has no name
    if (size)
        std::memcpy(&raw[kValueHeader + nameChars * 2], data, size);
    fs::path temp = file;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(raw.data(), (std::streamsize)raw.size()))
            return false;
    }
    std::error_code ec;
    fs::rename(temp, file, ec); // readers in other processes see the old value or the new one
    return !ec;
}

// Subkeys in the order Windows enumerates them: by name without regard to case.
std::vector<fs::path> SubKeys(const fs::path &folder) {
    std::vector<std::pair<std::u16string, fs::path>> keys;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec))
            keys.push_back({KeyName(entry.path()), entry.path()});
    }
    std::sort(keys.begin(), keys.end(),
              [](const auto &a, const auto &b) { return CompareNoCase(a.first, b.first) < 0; });
    std::vector<fs::path> out;
    for (auto &k : keys)
        out.push_back(k.second);
    return out;
}

// Values in the order they were created.
std::vector<StoredValue> Values(const fs::path &folder) {
    std::vector<StoredValue> values;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        std::string file = entry.path().filename().string();
        if (file.empty() || file[0] != '=' || entry.path().extension() == ".new")
            continue;
        if (std::optional<StoredValue> v = ReadValue(entry.path()))
            values.push_back(std::move(*v));
    }
    std::sort(values.begin(), values.end(), [](const StoredValue &a, const StoredValue &b) {
        return a.place != b.place ? a.place < b.place : CompareNoCase(a.name, b.name) < 0;
    });
    return values;
}

// A value's data into the caller's buffer, or the size it needs (ERROR_MORE_DATA).
LSTATUS CopyData(const StoredValue &v, LPBYTE data, LPDWORD size) {
    DWORD needed = (DWORD)v.data.size();
    if (data != nullptr) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, v.data.data(), needed); // an empty value has no data to copy
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

FILETIME LastWriteTime(const fs::path &folder) {
    std::error_code ec;
    auto t = fs::last_write_time(folder, ec);
    auto sys = std::chrono::file_clock::to_sys(t);
    // 100-ns intervals since 1601-01-01.
    uint64_t ticks =
        (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count() / 100 +
        116444736000000000ull;
    return FILETIME{(DWORD)ticks, (DWORD)(ticks >> 32)};
}

// The subkey a call names below an open key.
struct SubKeyTarget {
    fs::path base;   // the open key's folder
    REGSAM access;   // what its handle may do
    bool machine;    // whether it is in a machine hive
    fs::path folder; // the subkey's folder, which need not exist
    bool exists;
};

// A call on an open key: counted (an injected fault ends it), run under the registry lock with
// the handle checked for the rights the call needs; body(the key's folder) does the rest.
template <typename Body> LSTATUS OnOpenKey(RegistryCall kind, HKEY hKey, REGSAM needed, Body body) {
    if (LSTATUS fault = Counted(kind))
        return fault;
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    fs::path folder;
    REGSAM access;
    if (LSTATUS status = KeyStatus(hKey, &folder, &access))
        return status;
    if ((access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return body(folder);
}

// A call that names a subkey of an open key: counted, under the registry lock; body(the subkey)
// checks the rights and does the rest.
template <typename Body> LSTATUS OnSubKey(RegistryCall kind, HKEY hKey, LPCWSTR subKey, Body body) {
    if (LSTATUS fault = Counted(kind))
        return fault;
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    SubKeyTarget key;
    if (LSTATUS status = KeyStatus(hKey, &key.base, &key.access, &key.machine))
        return status;
    key.folder = SubKeyFolder(key.base, subKey);
    std::error_code ec;
    key.exists = fs::is_directory(key.folder, ec);
    return body(key);
}

} // namespace

namespace winapi_internal {

fs::path CreateMachineKey(std::u16string_view path) {
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    std::u16string text(path);
    fs::path folder;
    std::error_code ec;
    fs::create_directories(HiveFolder("HKLM"), ec);
    CreateParts(HiveFolder("HKLM"), PathParts(text.c_str()), &folder);
    return folder;
}

bool StoreMachineValue(const fs::path &keyFolder, std::u16string_view name, DWORD type, const BYTE *data,
                       DWORD size) {
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    return WriteValue(keyFolder, name, type, data, size);
}

} // namespace winapi_internal

extern "C" LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired,
                                        PHKEY phkResult) {
    return OnSubKey(RegistryCall::Open, hKey, lpSubKey, [&](SubKeyTarget &key) -> LSTATUS {
        if (phkResult == nullptr)
            return ERROR_INVALID_HANDLE;
        if (!key.exists)
            return ERROR_FILE_NOT_FOUND;
        REGSAM granted;
        if (!GrantKeyAccess(key.machine, samDesired, &granted) ||
            ((granted & kWriteAccess) && IsHardwareFolder(key.folder)))
            return ERROR_ACCESS_DENIED;
        *phkResult = NewKey(key.folder, granted, key.machine);
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD,
                                          REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                                          LPDWORD lpdwDisposition) {
    return OnSubKey(RegistryCall::Open, hKey, lpSubKey, [&](SubKeyTarget &key) -> LSTATUS {
        if (phkResult == nullptr)
            return ERROR_INVALID_HANDLE;
        REGSAM granted;
        if (!GrantKeyAccess(key.machine, samDesired, &granted))
            return ERROR_ACCESS_DENIED;
        if (IsHardwareFolder(key.folder) && (!key.exists || (granted & kWriteAccess)))
            return ERROR_ACCESS_DENIED;
        // A new key needs the right to create subkeys of the key it is made under.
        if (!key.exists &&
            (!(key.access & KEY_CREATE_SUB_KEY) || (key.machine && !CallerMayChangeMachineKeys())))
            return ERROR_ACCESS_DENIED;
        if (!key.exists && !CreateParts(key.base, PathParts(lpSubKey), &key.folder))
            return ERROR_ACCESS_DENIED;
        if (lpdwDisposition)
            *lpdwDisposition = key.exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        *phkResult = NewKey(key.folder, granted, key.machine);
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    if ((reinterpret_cast<ULONG_PTR>(hKey) & 0xFFFFFFF0u) == 0x80000000u)
        return ERROR_SUCCESS;
    KeyObject *object = reinterpret_cast<KeyObject *>(hKey);
    if (!OpenKeys().erase(object))
        return ERROR_INVALID_HANDLE;
    delete object;
    return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
    return OnOpenKey(RegistryCall::Read, hKey, KEY_QUERY_VALUE, [&](const fs::path &folder) -> LSTATUS {
        std::optional<StoredValue> v = ReadValue(ValueFile(folder, lpValueName));
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (lpType)
            *lpType = v->type;
        if (lpData != nullptr && lpcbData == nullptr)
            return ERROR_INVALID_PARAMETER;
        return CopyData(*v, lpData, lpcbData);
    });
}

extern "C" LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType,
                                         const BYTE *lpData, DWORD cbData) {
    return OnOpenKey(RegistryCall::Write, hKey, KEY_SET_VALUE, [&](const fs::path &folder) -> LSTATUS {
        std::u16string_view name = lpValueName ? View(lpValueName) : std::u16string_view();
        return WriteValue(folder, name, dwType, lpData, cbData) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    });
}

extern "C" LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return OnOpenKey(RegistryCall::Delete, hKey, KEY_SET_VALUE, [&](const fs::path &folder) -> LSTATUS {
        std::error_code ec;
        return fs::remove(ValueFile(folder, lpValueName), ec) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

extern "C" LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    return OnSubKey(RegistryCall::Delete, hKey, lpSubKey, [&](SubKeyTarget &key) -> LSTATUS {
        if (!key.exists)
            return ERROR_FILE_NOT_FOUND;
        // Deleting asks for DELETE on the key itself.
        if (IsHardwareFolder(key.folder) || (key.machine && !CallerMayChangeMachineKeys()))
            return ERROR_ACCESS_DENIED;
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(key.folder, ec)) {
            if (entry.is_directory())
                return ERROR_ACCESS_DENIED; // a key with subkeys cannot be deleted
        }
        fs::remove_all(key.folder, ec);
        return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                                        LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    auto nth = [&](const fs::path &folder) -> LSTATUS {
        if (lpName == nullptr || lpcchName == nullptr)
            return ERROR_INVALID_PARAMETER;
        std::vector<fs::path> keys = SubKeys(folder);
        if (dwIndex >= keys.size())
            return ERROR_NO_MORE_ITEMS;
        std::u16string name = KeyName(keys[dwIndex]);
        if (name.size() >= *lpcchName)
            return ERROR_MORE_DATA;
        std::copy(name.begin(), name.end(), lpName);
        lpName[name.size()] = 0;
        *lpcchName = (DWORD)name.size();
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0)
            lpClass[0] = 0;
        if (lpcchClass != nullptr)
            *lpcchClass = 0;
        if (lpftLastWriteTime != nullptr)
            *lpftLastWriteTime = LastWriteTime(keys[dwIndex]);
        return ERROR_SUCCESS;
    };
    return OnOpenKey(RegistryCall::EnumKey, hKey, KEY_ENUMERATE_SUB_KEYS, nth);
}

extern "C" LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return OnOpenKey(RegistryCall::Read, hKey, KEY_QUERY_VALUE, [&](const fs::path &folder) -> LSTATUS {
        if (lpValueName == nullptr || lpcchValueName == nullptr || (lpData != nullptr && lpcbData == nullptr))
            return ERROR_INVALID_PARAMETER;
        std::vector<StoredValue> values = Values(folder);
        if (dwIndex >= values.size())
            return ERROR_NO_MORE_ITEMS;
        const StoredValue &v = values[dwIndex];
        if (v.name.size() >= *lpcchValueName)
            return ERROR_MORE_DATA;
        std::copy(v.name.begin(), v.name.end(), lpValueName);
        lpValueName[v.name.size()] = 0;
        *lpcchValueName = (DWORD)v.name.size();
        if (lpType)
            *lpType = v.type;
        return CopyData(v, lpData, lpcbData);
    });
}

extern "C" LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD,
                                           LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                           LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                           LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                           LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    return OnOpenKey(RegistryCall::QueryInfo, hKey, KEY_QUERY_VALUE, [&](const fs::path &folder) -> LSTATUS {
        std::vector<fs::path> keys = SubKeys(folder);
        std::vector<StoredValue> values = Values(folder);
        DWORD longestKey = 0, longestName = 0, longestData = 0;
        for (const fs::path &k : keys)
            longestKey = std::max(longestKey, (DWORD)KeyName(k).size());
        for (const StoredValue &v : values) {
            longestName = std::max(longestName, (DWORD)v.name.size());
            longestData = std::max(longestData, (DWORD)v.data.size());
        }
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0)
            lpClass[0] = 0;
        if (lpcchClass)
            *lpcchClass = 0;
        if (lpcSubKeys)
            *lpcSubKeys = (DWORD)keys.size();
        if (lpcbMaxSubKeyLen)
            *lpcbMaxSubKeyLen = longestKey;
        if (lpcbMaxClassLen)
            *lpcbMaxClassLen = 0;
        if (lpcValues)
            *lpcValues = (DWORD)values.size();
        if (lpcbMaxValueNameLen)
            *lpcbMaxValueNameLen = longestName;
        if (lpcbMaxValueLen)
            *lpcbMaxValueLen = longestData;
        if (lpcbSecurityDescriptor)
            *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime)
            *lpftLastWriteTime = LastWriteTime(folder);
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    return OnOpenKey(RegistryCall::Flush, hKey, 0, [](const fs::path &) -> LSTATUS { return ERROR_SUCCESS; });
}
