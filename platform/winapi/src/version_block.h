// The version block (VS_VERSIONINFO) of a module's RT_VERSION resource: a tree of nodes, each
// [u16 length][u16 value length][u16 type: 1 text, 0 binary][key, UTF-16, terminated][pad to 4]
// [value][pad to 4][children], the root's value the fixed file information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace winapi_internal {

struct VersionValue {
    size_t offset = 0;   // of the value, from the start of the block
    uint32_t length = 0; // text: characters with the terminator, else bytes (the stored length)
    bool text = false;
};

// The value at a sub-block path ("\", "\VarFileInfo\Translation",
// "\StringFileInfo\040904B0\FileVersion"; keys without regard to case) inside a block of size
// bytes, or nullopt when there is none or the block does not hold together there.
std::optional<VersionValue> QueryVersionValue(const uint8_t *block, size_t size, std::u16string_view path);

struct FixedVersion {
    uint32_t fileMS = 0, fileLS = 0;
    uint32_t fileType = 0;
};
// The fixed file information of the root, or nullopt when the block has none (or the wrong
// signature).
std::optional<FixedVersion> FixedVersionOf(const uint8_t *block, size_t size);

} // namespace winapi_internal
