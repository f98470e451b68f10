// CRC-16/MODBUS computed bit by bit, the way the protocol describes it: register 0xFFFF, reflected
// polynomial 0xA001, no final XOR. Tests and simulated peers check the tool's table-driven CRC
// against it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx_test {

inline uint16_t crc16_reference(const uint8_t *data, size_t count) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace qvx_test
