// Who may change what on drive C:, and who owns what is there.
#pragma once

#include <filesystem>
#include <string_view>

namespace winapi_internal {

// Whether the calling thread may create, write or delete the file or folder at an absolute
// Windows path: under the Windows folder only SYSTEM and administrators may. FALSE with
// ERROR_ACCESS_DENIED set.
bool MayChangeFile(std::u16string_view windowsPath);

// Records the calling thread's default owner as the owner of a file or folder it has just
// created (by its host path), and forgets the record when the file goes.
void RecordFileOwner(const std::filesystem::path &host);
void ForgetFileOwner(const std::filesystem::path &host);
// A renamed file keeps its owner.
void MoveFileOwner(const std::filesystem::path &from, const std::filesystem::path &to);

} // namespace winapi_internal
