/*
 * Turns a host path back into a Windows path by comparing it, purely as text, with the drive
 * folder.
 */
#include "sim_paths.h"

#include "text.h"

namespace fs = std::filesystem;

namespace winapi_internal {

std::optional<std::u16string> WindowsPathOf(const fs::path &hostPath) {
    fs::path drive = fs::absolute(DriveCFolder()).lexically_normal();
    fs::path path = fs::absolute(hostPath).lexically_normal();
    fs::path relative = path.lexically_relative(drive);
    // A path beside or above the drive folder starts with "..".
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::u16string windows = u"C:";
    for (const fs::path &part : relative) {
        if (part == ".")
            continue;
        windows += u'\\';
        windows += WideFromUtf8(part.string());
    }
    // The drive folder itself yields only ".", so "C:" still needs its backslash.
    if (windows.size() == 2)
        windows += u'\\';
    return windows;
}

} // namespace winapi_internal
