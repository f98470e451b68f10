// Short names of the simulated drive and GetShortPathName.
#include "short_names.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "sim_paths.h"
#include "text.h"

namespace fs = std::filesystem;

namespace winapi_internal {

namespace {

// Builds 8.3 names for a host folder on demand and uses them to rewrite a Windows path component
// by component. Nothing is cached: ShortNames lists and sorts the folder on each call, and both
// ShortNameOf and EntryWithShortName search that list, so the two directions agree only while the
// folder's contents stay the same. GetShortPathNameW checks that a component exists before it
// replaces it, and GetShortPathNameA wraps that function with text conversion. Both hand their
// result out through HandOut.
bool DosCharacter(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u"!#$%&'()-@^_`{}~").find(c) != std::u16string_view::npos;
}

// The characters of a name part a short name keeps: no blanks or dots, upper case, '_' for those
// DOS names do not allow.
std::u16string Usable(std::u16string_view part) {
    std::u16string out;
    for (char16_t c : part) {
        if (c != u' ' && c != u'.')
            out += DosCharacter(c) ? FoldCase(c) : u'_';
    }
    return out;
}

struct Shortened {
    std::u16string stem; // at most six characters
    std::u16string extension;
};

Shortened Shorten(std::u16string_view name) {
    size_t dot = name.find_last_of(u'.');
    std::u16string_view base = name, extension;
    // Only the last dot splits, so "a.b.html" gives the stem "AB" and the extension "HTM". A dot
    // at position 0 starts no extension: ".profile" becomes the stem "PROFIL".
    if (dot != std::u16string_view::npos && dot > 0) {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    std::u16string stem = Usable(base).substr(0, 6);
    // A base of blanks and dots alone has no usable character left; " .txt" ends up as "_~1.TXT".
    if (stem.empty())
        stem = u"_";
    return {stem, Usable(extension).substr(0, 3)};
}

std::u16string Compose(const Shortened &s, unsigned number) {
    // The number takes its room from the stem, so both together stay within eight characters:
    // LONGFO with 1 gives LONGFO~1, with 10 it gives LONGF~10.
    std::u16string tail = u"~" + WideFromUtf8(std::to_string(number));
    std::u16string name = s.stem.substr(0, 8 - tail.size()) + tail;
    if (!s.extension.empty())
        name += u"." + s.extension;
    return name;
}

// Every entry of a host folder (its host name) with its short name.
std::vector<std::pair<std::string, std::u16string>> ShortNames(const fs::path &folder) {
    std::vector<std::pair<std::u16string, std::string>> names;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be opened gives an empty list, and
    // an error while stepping ends the listing early.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string host = it->path().filename().string();
        names.push_back({WideFromUtf8(host), host});
    }
    // The host lists entries in no fixed order; sorting first makes the numbers repeatable between
    // calls.
    std::sort(names.begin(), names.end(),
              [](const auto &a, const auto &b) { return CompareNoCase(a.first, b.first) < 0; });
    std::map<std::u16string, unsigned> taken; // stem and extension -> names given so far
    std::vector<std::pair<std::string, std::u16string>> out;
    for (const auto &[wide, host] : names) {
        // Names already in 8.3 form keep their own case and use up no number.
        if (IsShortName(wide)) {
            out.push_back({host, wide});
            continue;
        }
        Shortened s = Shorten(wide);
        // Usable strips dots from both halves, so the "." in the key keeps different pairs apart.
        // The pre-increment makes the first name ~1.
        unsigned number = ++taken[s.stem + u"." + s.extension];
        out.push_back({host, Compose(s, number)});
    }
    return out;
}

} // namespace

// The split is at the first dot, so a second one lands in the extension, where DosCharacter
// refuses it: "a.b.c" is not a short name, and neither is "a." with its empty extension.
bool IsShortName(std::u16string_view name) {
    size_t dot = name.find(u'.');
    std::u16string_view base = name.substr(0, dot);
    std::u16string_view extension = dot == std::u16string_view::npos ? u"" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::u16string_view::npos && extension.empty()))
        return false;
    return std::all_of(base.begin(), base.end(), DosCharacter) &&
           std::all_of(extension.begin(), extension.end(), DosCharacter);
}

std::u16string ShortNameOf(const fs::path &folder, const std::string &entry) {
    for (const auto &[host, shortName] : ShortNames(folder)) {
        if (host == entry)
            return shortName;
    }
    // An entry missing from the listing still gets a name, as if it were the first of its stem and
    // extension.
    std::u16string wide = WideFromUtf8(entry);
    return IsShortName(wide) ? wide : Compose(Shorten(wide), 1);
}

std::optional<std::string> EntryWithShortName(const fs::path &folder, std::u16string_view shortName) {
    for (const auto &[host, name] : ShortNames(folder)) {
        if (EqualNoCase(name, shortName))
            return host;
    }
    return std::nullopt;
}

} // namespace winapi_internal

using namespace winapi_internal;

namespace {

// A path handed to the caller: its length, or the room it needs (terminator included) when the
// buffer is missing or too small.
template <typename Char> DWORD HandOut(const std::basic_string<Char> &text, Char *out, DWORD room) {
    DWORD length = static_cast<DWORD>(text.size());
    // "C:\LONGFO~1" has 11 characters: with room for 11 nothing is written and 12 is returned,
    // with room for 12 it is copied and 11 is returned.
    if (out == nullptr || room <= length)
        return length + 1;
    std::copy(text.begin(), text.end(), out);
    out[length] = 0;
    return length;
}

} // namespace

extern "C" DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
    if (lpszLongPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view given = View(lpszLongPath);
    std::optional<std::vector<std::u16string>> parts = WindowsPathParts(given);
    if (!parts) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // Each component must exist; one already in 8.3 form stays as written.
    std::u16string result = u"C:\\";
    fs::path host = DriveCFolder();
    for (size_t i = 0; i < parts->size(); ++i) {
        const std::u16string &part = (*parts)[i];
        // result ends with a backslash here and holds the short forms of the earlier components,
        // so this lookup depends on MapWindowsPath resolving generated names.
        std::optional<HostPathResult> mapped = MapWindowsPath(result + part);
        std::error_code ec;
        if (!mapped || !fs::exists(mapped->path, ec)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        // ShortNameOf compares entries exactly, so it gets the host's own spelling and not the
        // caller's. host must still be the parent folder here, which is why it moves on only
        // afterwards.
        result += IsShortName(part) ? part : ShortNameOf(host, mapped->path.filename().string());
        host = mapped->path;
        if (i + 1 < parts->size() || given.back() == u'\\' || given.back() == u'/')
            result += u'\\';
    }
    return HandOut(result, reinterpret_cast<char16_t *>(lpszShortPath), cchBuffer);
}

extern "C" DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    if (lpszLongPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WideArg longPath(lpszLongPath);
    std::u16string wide(MAX_PATH, u'\0');
    DWORD length = GetShortPathNameW(longPath.get(), reinterpret_cast<LPWSTR>(wide.data()), MAX_PATH);
    if (length >= MAX_PATH) { // longer than any path of the drive: ask again with room for it
        wide.assign(length, u'\0');
        // The first call's result already counts the terminator, so it is exactly the room needed.
        length = GetShortPathNameW(longPath.get(), reinterpret_cast<LPWSTR>(wide.data()), length);
    }
    if (length == 0)
        return 0;
    return HandOut(AnsiFromWide(std::u16string_view(wide.data(), length)), lpszShortPath, cchBuffer);
}
