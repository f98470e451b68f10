/*
 * Stores each setting as the entire content of one file, returned byte for byte, so a trailing
 * line break belongs to the value.
 */
#include "machine_settings.h"

#include <fstream>
#include <iterator>

#include "sim_paths.h"

namespace winapi_internal {

std::optional<std::string> ReadMachineSetting(const std::string &name) {
    std::ifstream in(MachineFolder() / name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteMachineSetting(const std::string &name, const std::string &value) {
    std::error_code ec;
    std::filesystem::create_directories(MachineFolder(), ec);
    std::ofstream out(MachineFolder() / name, std::ios::binary | std::ios::trunc);
    out << value;
    // Flushing before the test makes a failed write show up here; a file that could not be opened
    // gives false too.
    return static_cast<bool>(out.flush());
}

} // namespace winapi_internal
