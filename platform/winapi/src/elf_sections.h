// Finding a named section in an ELF file image (32- or 64-bit, little-endian): how a module of
// this layer's build is read without loading it, as Windows reads a PE file's resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace winapi_internal {

struct SectionSpan {
    size_t offset = 0;
    size_t size = 0;
};

// The file bytes of the section with that name, or nullopt when the image is no ELF image, has
// no such section, or a header or table runs past its end.
std::optional<SectionSpan> FindElfSection(const uint8_t *image, size_t size, std::string_view name);

} // namespace winapi_internal
