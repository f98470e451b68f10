// The registry of the simulated machine, kept under <root>/registry so that every process of
// one machine sees the same keys. A key is a folder named after its case-folded name; each value
// is a file holding its type, its name as written and its data. The machine's hives
// (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS) may be read by everyone and changed by
// SYSTEM and administrators only; a key handle carries the rights it was opened with.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

#include "accounts.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

struct KeyObject {
    fs::path folder;
    REGSAM access; // generic bits mapped
    bool machineHive;
};

// Rights that change a key, its values or its security.
constexpr REGSAM kKeyChangeRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

bool CallerMayChangeMachineKeys() {
    return CallerIdentity().IsAdministrator();
}

// The rights a caller is granted on a key of this hive, or FALSE (ERROR_ACCESS_DENIED).
bool GrantKeyAccess(bool machineHive, REGSAM desired, REGSAM *granted) {
    bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    REGSAM want = MapGenericBits(desired & ~MAXIMUM_ALLOWED, kKeyMapping);
    bool mayChange = !machineHive || CallerMayChangeMachineKeys();
    if ((want & kKeyChangeRights) && !mayChange)
        return false;
    *granted = want | (maximum ? (mayChange ? KEY_ALL_ACCESS : KEY_READ) : 0);
    return true;
}

std::mutex registryLock;
std::set<KeyObject *> &OpenKeys() {
    static std::set<KeyObject *> keys;
    return keys;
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
        *folder = RootFolder() / "registry" / hive;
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

bool SubKeyFolder(fs::path base, LPCWSTR subKey, fs::path *out) {
    if (subKey != nullptr) {
        std::u16string part;
        std::u16string_view s = View(subKey);
        for (size_t i = 0; i <= s.size(); i++) {
            if (i == s.size() || s[i] == u'\\') {
                if (!part.empty())
                    base /= Encode(part);
                part.clear();
            } else {
                part += s[i];
            }
        }
    }
    *out = base;
    return true;
}

HKEY NewKey(const fs::path &folder, REGSAM access, bool machineHive) {
    KeyObject *object = new KeyObject{folder, access, machineHive};
    OpenKeys().insert(object);
    return reinterpret_cast<HKEY>(object);
}

fs::path ValueFile(const fs::path &folder, LPCWSTR name) {
    return folder / ("=" + Encode(name ? View(name) : std::u16string_view()));
}

} // namespace

extern "C" LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired,
                                        PHKEY phkResult) {
    std::lock_guard<std::mutex> guard(registryLock);
    fs::path base, folder;
    REGSAM access, granted;
    bool machine;
    if (phkResult == nullptr || !KeyFolder(hKey, &base, &access, &machine))
        return ERROR_INVALID_HANDLE;
    SubKeyFolder(base, lpSubKey, &folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return ERROR_FILE_NOT_FOUND;
    if (!GrantKeyAccess(machine, samDesired, &granted))
        return ERROR_ACCESS_DENIED;
    *phkResult = NewKey(folder, granted, machine);
    return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD,
                                          REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                                          LPDWORD lpdwDisposition) {
    std::lock_guard<std::mutex> guard(registryLock);
    fs::path base, folder;
    REGSAM access, granted;
    bool machine;
    if (phkResult == nullptr || !KeyFolder(hKey, &base, &access, &machine))
        return ERROR_INVALID_HANDLE;
    SubKeyFolder(base, lpSubKey, &folder);
    std::error_code ec;
    bool existed = fs::is_directory(folder, ec);
    if (!GrantKeyAccess(machine, samDesired, &granted))
        return ERROR_ACCESS_DENIED;
    if (!existed) {
        // A new key needs the right to create subkeys of the key it is made under.
        if (!(access & KEY_CREATE_SUB_KEY) || (machine && !CallerMayChangeMachineKeys()))
            return ERROR_ACCESS_DENIED;
        if (!fs::create_directories(folder, ec) && ec)
            return ERROR_ACCESS_DENIED;
    }
    if (lpdwDisposition)
        *lpdwDisposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = NewKey(folder, granted, machine);
    return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    std::lock_guard<std::mutex> guard(registryLock);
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
    std::lock_guard<std::mutex> guard(registryLock);
    fs::path folder;
    REGSAM access;
    if (!KeyFolder(hKey, &folder, &access))
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::ifstream in(ValueFile(folder, lpValueName), std::ios::binary);
    if (!in)
        return ERROR_FILE_NOT_FOUND;
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (raw.size() < 8)
        return ERROR_FILE_NOT_FOUND;
    DWORD type, nameChars;
    std::memcpy(&type, raw.data(), 4);
    std::memcpy(&nameChars, raw.data() + 4, 4);
    size_t offset = 8 + (size_t)nameChars * 2;
    if (offset > raw.size())
        return ERROR_FILE_NOT_FOUND;
    DWORD size = (DWORD)(raw.size() - offset);
    if (lpType)
        *lpType = type;
    if (lpData != nullptr) {
        if (lpcbData == nullptr)
            return ERROR_INVALID_PARAMETER;
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, raw.data() + offset, size);
    }
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType,
                                         const BYTE *lpData, DWORD cbData) {
    std::lock_guard<std::mutex> guard(registryLock);
    fs::path folder;
    REGSAM access;
    if (!KeyFolder(hKey, &folder, &access))
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::u16string name = lpValueName ? std::u16string(View(lpValueName)) : std::u16string();
    DWORD nameChars = (DWORD)name.size();
    std::string raw(8 + nameChars * 2 + cbData, '\0');
    std::memcpy(&raw[0], &dwType, 4);
    std::memcpy(&raw[4], &nameChars, 4);
    std::memcpy(&raw[8], name.data(), nameChars * 2);
    if (cbData)
        std::memcpy(&raw[8 + nameChars * 2], lpData, cbData);
    fs::path file = ValueFile(folder, lpValueName);
    fs::path temp = file;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(raw.data(), (std::streamsize)raw.size()))
            return ERROR_ACCESS_DENIED;
    }
    std::error_code ec;
    fs::rename(temp, file, ec); // readers in other processes see the old value or the new one
    return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

extern "C" LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    std::lock_guard<std::mutex> guard(registryLock);
    fs::path folder;
    REGSAM access;
    if (!KeyFolder(hKey, &folder, &access))
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::error_code ec;
    return fs::remove(ValueFile(folder, lpValueName), ec) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

extern "C" LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    std::lock_guard<std::mutex> guard(registryLock);
    fs::path base, folder;
    REGSAM access;
    bool machine;
    if (!KeyFolder(hKey, &base, &access, &machine))
        return ERROR_INVALID_HANDLE;
    SubKeyFolder(base, lpSubKey, &folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return ERROR_FILE_NOT_FOUND;
    if (machine && !CallerMayChangeMachineKeys())
        return ERROR_ACCESS_DENIED; // deleting asks for DELETE on the key itself
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory())
            return ERROR_ACCESS_DENIED; // a key with subkeys cannot be deleted
    }
    fs::remove_all(folder, ec);
    return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}
