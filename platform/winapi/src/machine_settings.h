// Settings of the simulated machine itself, kept as small files under machine/ so that
// separate processes on one root agree.
#pragma once

#include <optional>
#include <string>

namespace winapi_internal {

std::optional<std::string> ReadMachineSetting(const std::string &name);
bool WriteMachineSetting(const std::string &name, const std::string &value);

} // namespace winapi_internal
