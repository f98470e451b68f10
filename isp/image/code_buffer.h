// The 64 KB code buffer: what is loaded, shown, edited, programmed and saved, with the extents of
// the loaded file and the range the hex view scrolls over and the programming step writes.
#pragma once

#include <array>
#include <cstdint>

namespace qvx {

// Chip addresses 0..0xFFFF; the element at 0x10000 is spare, so a store there is still taken.
inline constexpr int32_t kBufferLastIndex = 0x10000;
inline constexpr int32_t kChipLastAddress = 0xFFFF;
// Extents that any real file replaces: the "nothing loaded yet" marks set before a load.
inline constexpr int32_t kNoFileStart = 0x10FFFF;

struct CodeBuffer {
    std::array<uint8_t, kBufferLastIndex + 1> bytes{};
    int32_t file_start = 0;
    int32_t file_end = 1023;
    int32_t range_start = 0;
    int32_t range_end = 1023;
    bool file_loaded = false;

    static bool in_bounds(int64_t address) { return address >= 0 && address <= kBufferLastIndex; }

    // Stores the byte when the address lies inside the buffer; false (and nothing stored) otherwise.
    bool store(int64_t address, uint8_t value);
    // The byte at the address; 0 outside the buffer.
    uint8_t at(int64_t address) const;

    // fill_buffer: every chip address 0..0xFFFF set to the value.
    void fill(uint8_t value);
    // Sets bytes first..last (inclusive, clipped to the buffer) to the value.
    void fill_range(int64_t first, int64_t last, uint8_t value);
    // The buffer part of init_buffer: filled, extents and range 0..1023.
    void reset(uint8_t value);
    // Before a load that clears the buffer: filled, nothing loaded, extents marked empty.
    void clear_for_load(uint8_t fill_byte);
    // Before a load over the present content: the range grows to the present file extents.
    void widen_range_to_file();
};

} // namespace qvx
