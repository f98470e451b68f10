/*
 * Works through the data a byte at a time with one table lookup per byte, holding the 16-bit
 * register as two separate bytes that both start at FF.
 */
#include "link/crc16.h"

namespace isp {

namespace {

// Entry i is i run through eight reflected reduction steps; built once at compile time.
constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t v = static_cast<uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            v = (v & 1) ? static_cast<uint16_t>((v >> 1) ^ 0xA001) : static_cast<uint16_t>(v >> 1);
        t[i] = v;
    }
    return t;
}

constexpr std::array<uint16_t, 256> kTable = make_table();

} // namespace

uint8_t crc16_table_lo(int Ind) {
    return static_cast<uint8_t>(kTable[static_cast<size_t>(Ind) & 0xFF] & 0xFF);
}

uint8_t crc16_table_hi(int Ind) {
    return static_cast<uint8_t>(kTable[static_cast<size_t>(Ind) & 0xFF] >> 8);
}

std::array<uint8_t, 2> crc16_modbus(const uint8_t *data, size_t count) {
    uint8_t lo = 0xFF;
    uint8_t hi = 0xFF;
    for (size_t i = 0; i < count; ++i) {
        const int index = data[i] ^ lo;
        // The old high byte moves down into lo, so lo must be computed before hi is replaced. For
        // the single byte 00 the index is FF, its entry is 0x4040, and the result is BF 40.
        lo = static_cast<uint8_t>(hi ^ crc16_table_lo(index));
        hi = crc16_table_hi(index);
    }
    return {lo, hi};
}

} // namespace isp
