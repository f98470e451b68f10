// The compressed-file format of COMPRESS.EXE and EXPAND.EXE that LZ32 reads: an "SZDD" header
// (the eight bytes 53 5A 44 44 88 F0 27 33, the method 'A', the last character of the original
// name, the expanded length as u32) followed by LZSS data: a flag byte, then for each of its
// bits from the lowest, 1 = one literal byte, 0 = a two-byte reference to up to 18 bytes
// earlier in a 4096-byte window that starts filled with blanks and is written from 4080 on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace winapi_internal {

inline constexpr size_t kLzHeaderSize = 14;

// Whether the image starts with the eight bytes that mark a compressed file.
bool HasLzMagic(const uint8_t *data, size_t size);
// Whether the image starts with a whole header of the method this format knows ('A').
bool IsLzCompressed(const uint8_t *data, size_t size);

// The expanded bytes of a compressed image, or nullopt when the image is not one or its data
// ends before the expanded length is reached.
std::optional<std::vector<uint8_t>> ExpandLz(const uint8_t *data, size_t size);

} // namespace winapi_internal
