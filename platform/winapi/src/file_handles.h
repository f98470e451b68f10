// What other areas may learn of a file handle of files.cpp.
#pragma once

#include <filesystem>

#include <windows.h>

namespace winapi_internal {

// The host descriptor of a file handle, or -1 (ERROR_INVALID_HANDLE) for another handle.
int FileDescriptorOf(HANDLE handle);
// Whether the handle was opened with write access.
bool FileHandleWrites(HANDLE handle);
// Whether this process holds the file open on a handle that does not share deletion (it can
// then be neither deleted nor renamed).
bool FileHeldAgainstDeletion(const std::filesystem::path &hostPath);

} // namespace winapi_internal
