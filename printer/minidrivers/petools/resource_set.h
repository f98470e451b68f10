// Resources with numeric type and name, keyed the way the loader finds them, read from a
// 32-bit PE image's resource section or from a compiled resource (.res) file. Used to check
// that the Windows modules carry exactly the resources the resource script compiles to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace minidriver {

struct ResourceKey {
    uint16_t type = 0;
    uint16_t name = 0;
    uint16_t language = 0;
    auto operator<=>(const ResourceKey &) const = default;
};

using ResourceSet = std::map<ResourceKey, std::vector<uint8_t>>;

// Both return false with a reason on malformed input or on a resource named by a string.
bool read_pe_resources(const std::vector<uint8_t> &image, ResourceSet &out, std::string &error);
bool read_res_file(const std::vector<uint8_t> &file, ResourceSet &out, std::string &error);

} // namespace minidriver
