// Copying and moving files. A move delayed until the next start is what setup programs use to
// replace a file in use: it is written, as on NT, as a pair of names appended to the Session
// Manager's PendingFileRenameOperations ("\??\" before each name, an empty second name for a
// deletion, "!" before it for a move that may replace), and carried out by the machine's start
// (RestartMachine, winapi_sim_setup.h).
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "file_handles.h"
#include "file_moves.h"
#include "file_security.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// Copies files through the layer's own handle calls, and renames or deletes them on the host
// either at once or from a stored list. MoveFileExW picks the way: MoveNow acts straight away,
// while ScheduleMove appends a pair of names to a registry value. PendingFileRenames reads that
// value both for ScheduleMove and for CarryOutPendingFileRenames, which works through the pairs
// and then deletes the value. SplitMultiString and JoinMultiString have to agree on the byte
// format, because each scheduled move reads the whole list and writes it back.
const char16_t *const kSessionManagerKey = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char16_t *const kPendingValue = u"PendingFileRenameOperations";
const char16_t *const kNtPrefix = u"\\??\\";

// Reads little-endian UTF-16 and keeps empty strings, since one in the middle is the second name
// of a deletion. A lone last byte is ignored; a last string without its zero is still kept.
std::vector<std::u16string> SplitMultiString(const std::vector<BYTE> &data) {
    std::vector<std::u16string> strings;
    std::u16string current;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) {
            strings.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        strings.push_back(current);
    // The list ends with an empty string; an empty second name of the last pair is not it.
    if (strings.size() % 2 == 1 && strings.back().empty())
        strings.pop_back();
    // A single deletion is stored as a name and two empty strings. The loop yields three strings,
    // the odd count marks the last as the terminator, and the pair stays whole.
    return strings;
}

// An empty string becomes a bare zero, so a reader that stops at the first empty string would lose
// the pairs after a deletion; SplitMultiString does not stop there.
std::vector<BYTE> JoinMultiString(const std::vector<std::u16string> &strings) {
    std::vector<BYTE> data;
    auto put = [&data](char16_t c) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    };
    for (const std::u16string &s : strings) {
        for (char16_t c : s)
            put(c);
        put(0);
    }
    put(0);
    return data;
}

BOOL ScheduleMove(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    HKEY key;
    // Both rights are asked for before the list is read, so a caller lacking them fails with the
    // value untouched. Registry calls return their error, hence the SetLastError calls.
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kSessionManagerKey), 0,
                                     nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return FALSE;
    }
    // The value is replaced as a whole, so the earlier pairs are read and written back with it.
    // The new pair goes last because pairs are carried out in order.
    std::vector<std::u16string> pairs = PendingFileRenames();
    pairs.push_back(std::u16string(kNtPrefix) + std::u16string(View(existing)));
    if (newName == nullptr)
        pairs.push_back(u"");
    else
        pairs.push_back(((flags & MOVEFILE_REPLACE_EXISTING) ? u"!" : u"") + std::u16string(kNtPrefix) +
                        std::u16string(View(newName)));
    std::vector<BYTE> data = JoinMultiString(pairs);
    status = RegSetValueExW(key, reinterpret_cast<LPCWSTR>(kPendingValue), 0, REG_MULTI_SZ, data.data(),
                            static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The checks come first because rename() knows nothing of Windows rights, share modes or the
// replace flag and would overwrite an existing file silently. Their order decides which error the
// caller sees.
BOOL MoveNow(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    if (newName == nullptr)
        return DeleteFileW(existing);
    std::optional<HostPathResult> from = MapWindowsPath(View(existing));
    std::optional<HostPathResult> to = MapWindowsPath(View(newName));
    if (!from || !to || !to->parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::error_code ec;
    if (!fs::exists(from->path, ec)) {
        SetLastError(from->parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!MayChangeFile(View(existing)) || !MayChangeFile(View(newName)))
        return FALSE;
    // Two names for the same host file do not count as replacing, so such a move needs no flag.
    bool replacing = fs::exists(to->path, ec) && !fs::equivalent(from->path, to->path, ec);
    if (replacing && !(flags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // A rename takes the old name away as a deletion does, so a handle without FILE_SHARE_DELETE
    // blocks it. The target's handles matter only when it is to be replaced.
    if (FileHeldAgainstDeletion(from->path) || (replacing && FileHeldAgainstDeletion(to->path))) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (replacing && fs::is_directory(to->path, ec)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (std::rename(from->path.c_str(), to->path.c_str()) != 0) {
        SetLastError(errno == EXDEV ? 17 /* ERROR_NOT_SAME_DEVICE */ : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Owner records are kept by path, so the record has to follow the file, but only once the
    // rename has succeeded.
    MoveFileOwner(from->path, to->path);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

namespace winapi_internal {

// Gives an empty list when the key or value is missing or has another type. The first query only
// fetches the size for the buffer. The count returned is even, so callers may step by two.
std::vector<std::u16string> PendingFileRenames() {
    std::vector<std::u16string> pairs;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kSessionManagerKey), 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return pairs;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(kPendingValue), nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
        std::vector<BYTE> data(size);
        if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(kPendingValue), nullptr, &type, data.data(),
                             &size) == ERROR_SUCCESS)
            pairs = SplitMultiString(data);
    }
    RegCloseKey(key);
    if (pairs.size() % 2 == 1)
        pairs.push_back(u"");
    return pairs;
}

// Asks neither MayChangeFile nor FileHeldAgainstDeletion. Each pair sees the results of those
// before it: after a deletion of C:\b, a move from C:\a to C:\b works without "!".
void CarryOutPendingFileRenames() {
    std::vector<std::u16string> pairs = PendingFileRenames();
    auto strip = [](std::u16string name) {
        if (name.rfind(kNtPrefix, 0) == 0)
            name.erase(0, std::u16string_view(kNtPrefix).size());
        return name;
    };
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        std::optional<HostPathResult> from = MapWindowsPath(strip(pairs[i]));
        if (!from)
            continue;
        std::error_code ec;
        if (pairs[i + 1].empty()) {
            fs::remove(from->path, ec);
            ForgetFileOwner(from->path);
            continue;
        }
        // The "!" has to come off before strip, which recognises the prefix only at the start of
        // the name.
        bool replace = pairs[i + 1][0] == u'!';
        std::optional<HostPathResult> to =
            MapWindowsPath(strip(replace ? pairs[i + 1].substr(1) : pairs[i + 1]));
        if (!to || !fs::exists(from->path, ec) || (fs::exists(to->path, ec) && !replace))
            continue; // as the Session Manager does, a move that cannot be made is passed over
        fs::rename(from->path, to->path, ec);
        if (!ec)
            MoveFileOwner(from->path, to->path);
    }
    HKEY key;
    // The value goes even if some pairs were passed over, so they are not tried again at the next
    // start.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kSessionManagerKey), 0, KEY_SET_VALUE,
                      &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, reinterpret_cast<LPCWSTR>(kPendingValue));
        RegCloseKey(key);
    }
}

} // namespace winapi_internal

// Rights and share modes are checked by CreateFileW. If both names map to one host path, the
// second open fails with a sharing violation before anything is truncated, because the source
// handle shares only reading.
extern "C" BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    HANDLE source =
        CreateFileW(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE target = CreateFileW(lpNewFileName, GENERIC_WRITE, 0, nullptr,
                                bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(source);
        SetLastError(error);
        return FALSE;
    }
    std::vector<BYTE> buffer(64 * 1024);
    BOOL ok = TRUE;
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = FALSE;
            break;
        }
        if (got == 0)
            break;
        if (!WriteFile(target, buffer.data(), got, &put, nullptr) || put != got) {
            ok = FALSE;
            break;
        }
    }
    FILETIME written;
    // The copy takes over the source's write time. This has to follow the last write, which would
    // stamp a new time.
    if (ok && (!GetFileTime(source, nullptr, nullptr, &written) ||
               !SetFileTime(target, nullptr, nullptr, &written)))
        ok = FALSE;
    // Both handles are closed before the deletion below: the target was opened with share mode 0,
    // so DeleteFileW would refuse it as held. The error is saved first because these calls may
    // change it.
    DWORD error = GetLastError();
    CloseHandle(source);
    CloseHandle(target);
    if (!ok) {
        DeleteFileW(lpNewFileName); // no half copy stays behind
        SetLastError(error);
        return FALSE;
    }
    // Clears the ERROR_ALREADY_EXISTS that CREATE_ALWAYS leaves when it overwrites a file.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    WideArg existing(lpExistingFileName), newName(lpNewFileName);
    return CopyFileW(existing.get(), newName.get(), bFailIfExists);
}

extern "C" BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (lpExistingFileName == nullptr || *lpExistingFileName == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        // A delayed move is stored as names for a later rename, with no room for a permission to
        // copy.
        if (dwFlags & MOVEFILE_COPY_ALLOWED) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return ScheduleMove(lpExistingFileName, lpNewFileName, dwFlags);
    }
    return MoveNow(lpExistingFileName, lpNewFileName, dwFlags);
}

extern "C" BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    WideArg existing(lpExistingFileName), newName(lpNewFileName);
    return MoveFileExW(existing.get(), newName.get(), dwFlags);
}
