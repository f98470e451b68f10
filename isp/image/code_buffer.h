// The 64 KB code buffer: what is loaded, shown, edited, programmed and saved. The window holds
// the array (with the file extents and the view range as its own fields); the functions here are
// the one bounds-checked way to reach into it.
#pragma once

#include <array>
#include <cstdint>

namespace qvx {

// Chip addresses 0..0xFFFF; the element at 0x10000 is spare, so a store there is still taken.
inline constexpr int32_t kBufferLastIndex = 0x10000;
inline constexpr int32_t kChipLastAddress = 0xFFFF;
// Extents that any real file replaces: the "nothing loaded yet" marks set before a load.
inline constexpr int32_t kNoFileStart = 0x10FFFF;

using BufferBytes = std::array<uint8_t, kBufferLastIndex + 1>;

inline bool in_buffer(int64_t address) {
    return address >= 0 && address <= kBufferLastIndex;
}

// Stores the byte when the address lies inside the buffer; false (and nothing stored) otherwise.
bool store_byte(BufferBytes &buffer, int64_t address, uint8_t value);
// The byte at the address; 0 outside the buffer.
uint8_t byte_at(const BufferBytes &buffer, int64_t address);
// Sets bytes first..last (inclusive, clipped to the buffer) to the value.
void fill_range(BufferBytes &buffer, int64_t first, int64_t last, uint8_t value);
// fill_buffer: every chip address 0..0xFFFF set to the value (the spare element is left).
inline void fill_buffer(BufferBytes &buffer, uint8_t value) {
    fill_range(buffer, 0, kChipLastAddress, value);
}

} // namespace qvx
