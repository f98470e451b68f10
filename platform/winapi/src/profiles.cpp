// win.ini and private profile files: sections and keys without regard to case. A write
// rewrites the whole file through a temporary file, and needs the right to change the file
// (win.ini lives in the Windows folder: administrators and SYSTEM only).
#include <windows.h>
#include <winapi_sim_faults.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "call_faults.h"
#include "file_security.h"
#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// Reads and writes profiles by parsing the whole file into a list of sections, each with its keys
// in file order. GetString and GetInt search that list and copy out a value or the default;
// WriteString changes the list and has Save write all of it back. Nothing is cached between calls,
// so each call that reaches the file sees its present content. The exported functions only choose
// the file, a null name meaning win.ini.
struct Section {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> keys;
};

// Held from loading to saving, so that two threads of this process cannot lose each other's
// changes or write the same temporary file at once. It does not reach other processes.
std::mutex profileLock;

std::u16string Trim(std::u16string s) {
    size_t b = s.find_first_not_of(u" \t\r");
    if (b == std::u16string::npos)
        return u"";
    size_t e = s.find_last_not_of(u" \t\r");
    return s.substr(b, e - b + 1);
}

// The Windows path of a profile: win.ini, a bare name in the Windows folder, or the path given.
std::u16string ProfileWindowsPath(LPCWSTR fileName) {
    if (fileName == nullptr)
        return std::u16string(kWindowsDirectory) + u"\\win.ini";
    if (View(fileName).find_first_of(u"\\/") == std::u16string_view::npos)
        return std::u16string(kWindowsDirectory) + u"\\" + std::u16string(View(fileName));
    return std::u16string(View(fileName));
}

// Gives the host path to open, or nothing when the Windows path has no place on the host.
std::optional<fs::path> ProfilePath(LPCWSTR fileName) {
    std::optional<HostPathResult> host = MapWindowsPath(ProfileWindowsPath(fileName));
    if (!host)
        return std::nullopt;
    return host->path;
}

// A file that cannot be opened gives an empty list, the same as an empty file. Blank lines,
// comments and lines ahead of the first section are not kept, so they are gone from the file after
// the next Save.
std::vector<Section> Load(const fs::path &file) {
    std::vector<Section> sections;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::u16string text = Trim(WideFromUtf8(line));
        if (text.empty() || text[0] == u';')
            continue;
        if (text[0] == u'[') {
            // For "[ab]" close is 3 and the name is the 2 characters from index 1; without a
            // bracket the name runs to the end of the line.
            size_t close = text.find(u']');
            sections.push_back(
                {Trim(text.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1)), {}});
            continue;
        }
        if (sections.empty())
            continue;
        // Only the first equals sign divides the line: "a=b=c" is key "a" with value "b=c".
        size_t eq = text.find(u'=');
        if (eq == std::u16string::npos)
            sections.back().keys.push_back({text, u""});
        else
            sections.back().keys.push_back({Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))});
    }
    return sections;
}

// Builds the full text in memory first, then replaces the file by a rename, so a reader finds
// either the old profile or the new one.
bool Save(const fs::path &file, const std::vector<Section> &sections) {
    std::ostringstream out;
    for (const Section &s : sections) {
        out << "[" << Utf8FromWide(s.name) << "]\r\n";
        for (const auto &k : s.keys)
            out << Utf8FromWide(k.first) << "=" << Utf8FromWide(k.second) << "\r\n";
        out << "\r\n";
    }
    std::error_code ec;
    if (!fs::is_directory(file.parent_path(), ec))
        return false; // a profile is never written into a folder that does not exist
    fs::path temp = file;
    temp += ".new";
    {
        // The enclosing block ends the stream's life, which flushes and closes the file before it
        // is renamed.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        std::string data = out.str();
        if (!f.write(data.data(), (std::streamsize)data.size()))
            return false;
    }
    fs::rename(temp, file, ec);
    return !ec;
}

// The first of several sections with the same name wins. The pointer goes into the vector and is
// invalid once a section is added or removed.
Section *FindSection(std::vector<Section> &sections, std::u16string_view name) {
    for (Section &s : sections) {
        if (EqualNoCase(s.name, name))
            return &s;
    }
    return nullptr;
}

// Copies a list of strings, each terminated, with a final terminator; truncation as Windows does.
DWORD CopyList(const std::vector<std::u16string> &items, LPWSTR out, DWORD size) {
    if (size == 0)
        return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const std::u16string &item : items) {
        for (char16_t c : item) {
            // Two places are kept for the closing terminators. With "ab" and "c", size 8 returns
            // 5; size 5 stops before "c", writes two nulls at 3 and 4 and returns 3.
            if (pos + 2 >= size) {
                out[pos] = 0;
                out[pos + 1] = 0;
                return size - 2;
            }
            out[pos++] = c;
        }
        if (pos + 2 >= size) {
            out[pos] = 0;
            out[pos + 1] = 0;
            return size - 2;
        }
        out[pos++] = 0;
    }
    out[pos] = 0;
    return pos;
}

DWORD CopyValue(std::u16string_view value, LPWSTR out, DWORD size) {
    if (size == 0)
        return 0;
    // One place is kept for the terminator: "hello" with size 4 becomes "hel" and returns 3.
    DWORD n = value.size() < size - 1 ? (DWORD)value.size() : size - 1;
    std::copy(value.begin(), value.begin() + n, out);
    out[n] = 0;
    return n;
}

// A null app lists the section names and a null key lists the keys of the section; otherwise the
// first matching key gives the value. The default is used only when no key matches.
DWORD GetString(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size, LPCWSTR file) {
    // An injected failure reads like a file that cannot be read: nothing is found.
    DWORD fault = ProfileFaults().Count(static_cast<int>(winapi_sim::ProfileCall::Read));
    if (fault)
        SetLastError(fault);
    std::lock_guard<std::mutex> guard(profileLock);
    std::optional<fs::path> path = fault ? std::nullopt : ProfilePath(file);
    std::vector<Section> sections = path ? Load(*path) : std::vector<Section>();
    if (app == nullptr) {
        std::vector<std::u16string> names;
        for (const Section &s : sections)
            names.push_back(s.name);
        return CopyList(names, out, size);
    }
    Section *section = FindSection(sections, View(app));
    if (key == nullptr) {
        std::vector<std::u16string> names;
        if (section) {
            for (const auto &k : section->keys)
                names.push_back(k.first);
        }
        return CopyList(names, out, size);
    }
    if (section) {
        for (const auto &k : section->keys) {
            if (!EqualNoCase(k.first, View(key)))
                continue;
            // One pair of double quotes around a value is not part of it.
            std::u16string_view value = k.second;
            // The length test keeps a lone quote from counting as both ends of a pair.
            if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
                value = value.substr(1, value.size() - 2);
            return CopyValue(value, out, size);
        }
    }
    // The default loses its trailing blanks.
    std::u16string_view fallback = def ? View(def) : std::u16string_view();
    while (!fallback.empty() && fallback.back() == u' ')
        fallback.remove_suffix(1);
    return CopyValue(fallback, out, size);
}

// A text of length zero gives def, but a text that does not start with a number gives 0.
UINT GetInt(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file) {
    WCHAR text[64];
    if (GetString(app, key, WSTR(""), text, 64, file) == 0)
        return (UINT)def;
    std::u16string_view v = View(text);
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
        negative = v[i++] == u'-';
    UINT value = 0;
    size_t start = i;
    // Stops at the first character that is not a digit, so "12ab" gives 12.
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; i++)
        value = value * 10 + (UINT)(v[i] - u'0');
    if (i == start)
        return 0;
    // "-5" comes back as 4294967291, which is -5 again when the caller reads it as an INT.
    return negative ? (UINT)(-(INT)value) : value;
}

// A null key removes the whole section, a null value removes one key, and anything else sets or
// adds the key.
BOOL WriteString(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (DWORD fault = ProfileFaults().Count(static_cast<int>(winapi_sim::ProfileCall::Write))) {
        SetLastError(fault);
        return FALSE;
    }
    if (app == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(profileLock);
    std::optional<fs::path> path = ProfilePath(file);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!MayChangeFile(ProfileWindowsPath(file)))
        return FALSE;
    // Must be asked before Save, which creates the file; only a new file gets its owner recorded.
    bool existed = fs::exists(*path);
    std::vector<Section> sections = Load(*path);
    Section *section = FindSection(sections, View(app));
    if (key == nullptr) {
        if (section)
            sections.erase(sections.begin() + (section - sections.data()));
    } else {
        if (!section) {
            // Removing a key from a section that does not exist succeeds without rewriting the
            // file.
            if (value == nullptr)
                return TRUE;
            sections.push_back({std::u16string(View(app)), {}});
            // Adding to the vector may move its elements, so the pointer is taken afresh.
            section = &sections.back();
        }
        auto &keys = section->keys;
        auto it = keys.begin();
        while (it != keys.end() && !EqualNoCase(it->first, View(key)))
            ++it;
        if (value == nullptr) {
            if (it != keys.end())
                keys.erase(it);
        } else if (it != keys.end()) {
            it->second = std::u16string(View(value));
        } else {
            keys.push_back({std::u16string(View(key)), std::u16string(View(value))});
        }
    }
    if (!Save(*path, sections)) {
        std::error_code ec;
        // Save reports only success or failure, so the folder is looked at again to choose the
        // error.
        SetLastError(fs::is_directory(path->parent_path(), ec) ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!existed)
        RecordFileOwner(*path);
    return TRUE;
}

} // namespace

extern "C" DWORD WINAPI GetProfileStringW(LPCWSTR a, LPCWSTR k, LPCWSTR d, LPWSTR o, DWORD n) {
    return GetString(a, k, d, o, n, nullptr);
}
extern "C" UINT WINAPI GetProfileIntW(LPCWSTR a, LPCWSTR k, INT d) {
    return GetInt(a, k, d, nullptr);
}
extern "C" BOOL WINAPI WriteProfileStringW(LPCWSTR a, LPCWSTR k, LPCWSTR v) {
    return WriteString(a, k, v, nullptr);
}
extern "C" DWORD WINAPI GetPrivateProfileStringW(LPCWSTR a, LPCWSTR k, LPCWSTR d, LPWSTR o, DWORD n,
                                                 LPCWSTR f) {
    return GetString(a, k, d, o, n, f);
}
extern "C" UINT WINAPI GetPrivateProfileIntW(LPCWSTR a, LPCWSTR k, INT d, LPCWSTR f) {
    return GetInt(a, k, d, f);
}
extern "C" BOOL WINAPI WritePrivateProfileStringW(LPCWSTR a, LPCWSTR k, LPCWSTR v, LPCWSTR f) {
    return WriteString(a, k, v, f);
}
