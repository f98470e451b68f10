// The version block of a file, for the version library's calls.
#pragma once

#include <optional>
#include <vector>

#include <windows.h>

#include "version_block.h"

namespace winapi_internal {

// The RT_VERSION resource of a file (its block as long as the block says), or nullopt with the
// error GetFileVersionInfoSize gives.
std::optional<std::vector<uint8_t>> ReadVersionResource(LPCWSTR fileName);
std::optional<FixedVersion> FileFixedVersion(LPCWSTR fileName);
// The first language and code page pair of the file's translation list (language in the low word).
std::optional<DWORD> FileTranslation(LPCWSTR fileName);

} // namespace winapi_internal
