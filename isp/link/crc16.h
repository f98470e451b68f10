// CRC-16/MODBUS as the offline download board and its replies use it: reflected polynomial 0xA001,
// register preset to 0xFFFF, no final XOR, sent and checked low byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isp {

// Low and high byte of entry `Ind` (0..255) of the 256-entry lookup table.
uint8_t crc16_table_lo(int Ind);
uint8_t crc16_table_hi(int Ind);

// CRC of `count` bytes starting at `data`: {low byte, high byte}. An empty range gives FF FF.
std::array<uint8_t, 2> crc16_modbus(const uint8_t *data, size_t count);

} // namespace isp
