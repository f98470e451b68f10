/*
 * Translates absolute Windows paths on drive C: into host paths below a root folder that comes
 * from the environment. MapWindowsPath first has the text split and normalised without touching
 * the disk, then walks the parts down from the drive folder, asking the disk for the real spelling
 * of each until one is missing. The answer therefore depends on what is on the disk at that
 * moment; nothing is created or cached here.
 */
#include "sim_paths.h"

#include <cstdlib>
#include <vector>

#include "short_names.h"
#include "text.h"

namespace fs = std::filesystem;

namespace winapi_internal {

// The environment is read at each call, so a changed variable moves every folder derived from here
// at once. An empty variable counts as unset, for HOME too.
fs::path RootFolder() {
    if (const char *root = std::getenv("QVX_WINAPI_ROOT"); root && *root) {
        return fs::path(root);
    }
    const char *home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".qvx-winapi";
}

fs::path DriveCFolder() {
    return RootFolder() / "drive_c";
}

fs::path MachineFolder() {
    return RootFolder() / "machine";
}

namespace {

// The entry of folder whose name matches name without regard to case, or whose short name it
// is, or name itself.
std::string MatchEntry(const fs::path &folder, const std::string &name, bool &exists) {
    std::error_code ec;
    // The exact spelling goes first: it saves the scan, and it picks the right entry where a host
    // folder holds names that differ only in case.
    if (fs::exists(folder / name, ec)) {
        exists = true;
        return name;
    }
    std::u16string wanted = WideFromUtf8(name);
    // A folder that cannot be read sets ec and ends the loop, which then counts as no match.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualNoCase(WideFromUtf8(entry), wanted)) {
            exists = true;
            return entry;
        }
    }
    // A short name ("LONGFO~1") names the entry it was given to.
    if (wanted.find(u'~') != std::u16string::npos) {
        if (std::optional<std::string> entry = EntryWithShortName(folder, wanted)) {
            exists = true;
            return *entry;
        }
    }
    exists = false;
    return name;
}

} // namespace

std::optional<std::vector<std::u16string>> WindowsPathParts(std::u16string_view windowsPath) {
    if (windowsPath.size() < 3 || FoldCase(windowsPath[0]) != u'C' || windowsPath[1] != u':' ||
        (windowsPath[2] != u'\\' && windowsPath[2] != u'/')) {
        return std::nullopt;
    }
    std::vector<std::u16string> parts;
    std::u16string part;
    // Ends one component. Doubled separators give empty parts, which are dropped, and ".." at the
    // top stays at the top: "C:\a\.\b\..\\c" gives {a, c}, and "C:\..\a" gives {a}.
    auto flush = [&]() {
        if (part == u"..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (size_t i = 3; i < windowsPath.size(); ++i) {
        char16_t c = windowsPath[i];
        if (c == u'\\' || c == u'/') {
            flush();
        } else {
            part += c;
        }
    }
    // The last component has no separator after it, so it is still pending here.
    flush();
    return parts;
}

std::optional<HostPathResult> MapWindowsPath(std::u16string_view windowsPath) {
    std::optional<std::vector<std::u16string>> split = WindowsPathParts(windowsPath);
    if (!split) {
        return std::nullopt;
    }
    const std::vector<std::u16string> &parts = *split;

    HostPathResult result;
    result.path = DriveCFolder();
    bool exists = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 == parts.size()) {
            // Must be taken before MatchEntry overwrites exists with the answer for the last
            // component itself.
            result.parentExists = exists;
        }
        std::string name = Utf8FromWide(parts[i]);
        if (exists) {
            name = MatchEntry(result.path, name, exists);
        }
        result.path /= name;
    }
    // "C:\" alone never enters the loop, so its flag is set here.
    if (parts.empty()) {
        result.parentExists = true;
    }
    return result;
}

} // namespace winapi_internal
