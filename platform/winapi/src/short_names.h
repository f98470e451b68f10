// The 8.3 short names of the simulated drive, as NTFS gives them: a name that is already a valid
// 8.3 name is its own short name; any other gets the first six of its usable characters in upper
// case, "~" and a number, and the first three of its extension ("Long Folder Name" is
// "LONGFO~1"). The numbers follow the folder's names sorted without regard to case, so the n-th
// name that shortens to the same six characters and extension gets ~n.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace winapi_internal {

// Whether a name is a valid 8.3 name as it stands (one to eight characters, at most one '.',
// then at most three; only characters that DOS names allow).
bool IsShortName(std::u16string_view name);

// The short name of an entry of a host folder (its name as the host has it).
std::u16string ShortNameOf(const std::filesystem::path &folder, const std::string &entry);

// The entry of a host folder whose generated short name is `shortName` (without regard to
// case), or nullopt.
std::optional<std::string> EntryWithShortName(const std::filesystem::path &folder,
                                              std::u16string_view shortName);

} // namespace winapi_internal
