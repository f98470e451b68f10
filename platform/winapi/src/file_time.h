// FILETIME (100-ns intervals since 1 January 1601) and the host's timespec.
#pragma once

#include <ctime>

#include <windows.h>

namespace winapi_internal {

FILETIME FileTimeFromTimespec(const struct timespec &t);
struct timespec TimespecFromFileTime(const FILETIME &t);

} // namespace winapi_internal
