// The registry's store, for the parts of this layer that build the machine itself (the
// read-only HARDWARE tree that tests describe), bypassing the rules programs are held to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <windows.h>

namespace winapi_internal {

// Creates every missing key of a path under HKEY_LOCAL_MACHINE ("HARDWARE\DESCRIPTION\...")
// and returns the last key's folder.
std::filesystem::path CreateMachineKey(std::u16string_view path);
// Writes a value into a key folder (created or replaced, keeping its place among the values).
bool StoreMachineValue(const std::filesystem::path &keyFolder, std::u16string_view name, DWORD type,
                       const BYTE *data, DWORD size);

} // namespace winapi_internal
