// Reader of compiled resource files (.res, as windres and rc write them): a sequence of
// entries, each a header (data size, header size, type, name, language, ...) followed by the
// data, both padded to 4 bytes. Plain C++: the Windows build's host programs read the same
// .res files with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winapi_internal {

// A resource type or name: a 16-bit ordinal or a string (upper case, as resource compilers
// store names).
struct ResId {
    bool isOrdinal = true;
    uint16_t ordinal = 0;
    std::u16string name;
};

struct ResEntry {
    ResId type;
    ResId name;
    uint16_t language = 0;
    const uint8_t *data = nullptr;
    uint32_t size = 0;
};

// The entries of a .res image in file order, without the empty entry that starts every file.
// nullopt when the image is damaged (an entry runs past the end, a size is implausible, a
// name is not terminated). The entries point into image.
std::optional<std::vector<ResEntry>> ParseResFile(const uint8_t *image, size_t size);

// String number index (0..15) of a string-table block (RT_STRING, name = id / 16 + 1): the
// characters of that string, empty when the block does not hold it or is damaged.
std::u16string_view StringFromBlock(const uint8_t *data, size_t size, unsigned index);

} // namespace winapi_internal
