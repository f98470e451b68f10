// Splits a fuzzer's input into text fields at the unit separator (0x1F), so one input can fill
// several boxes or settings keys at once. Missing fields are empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string_view> fields(const uint8_t *data, size_t size, size_t count) {
    std::vector<std::string_view> out;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    while (out.size() + 1 < count) {
        const size_t cut = rest.find('\x1F');
        if (cut == std::string_view::npos)
            break;
        out.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    out.push_back(rest);
    out.resize(count);
    return out;
}

} // namespace fuzz
