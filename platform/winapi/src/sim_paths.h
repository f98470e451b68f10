// Where the simulated machine keeps things on the host, and how Windows paths map there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winapi_internal {

std::filesystem::path RootFolder();
std::filesystem::path DriveCFolder();
std::filesystem::path MachineFolder();

inline constexpr std::u16string_view kWindowsDirectory = u"C:\\WINNT";
inline constexpr std::u16string_view kSystemDirectory = u"C:\\WINNT\\system32";

struct HostPathResult {
    std::filesystem::path path;
    bool parentExists = false; // every folder above the last component exists
};

// The components of an absolute Windows path on drive C: below C:\, with "." and ".." resolved;
// nullopt for paths that are not absolute paths on drive C:.
std::optional<std::vector<std::u16string>> WindowsPathParts(std::u16string_view windowsPath);

// Maps an absolute Windows path on drive C: ("C:\a\b", "C:/a/b", with "." and "..") to the
// host. Each existing component is matched without regard to case, or by its short name
// (short_names.h); components that do not exist keep their spelling. nullopt for paths that are not absolute
// paths on drive C:.
std::optional<HostPathResult> MapWindowsPath(std::u16string_view windowsPath);

// The other way: the Windows path ("C:\\...") of a host path inside drive C: (taken as it
// stands, symbolic links not followed), or nullopt for a path outside it.
std::optional<std::u16string> WindowsPathOf(const std::filesystem::path &hostPath);

} // namespace winapi_internal
