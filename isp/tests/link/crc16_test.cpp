#include "link/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace isp;

TEST(Crc16, ModbusCheckValueAndEmptyRange) {
    const char *text = "123456789";
    const auto crc = crc16_modbus(reinterpret_cast<const uint8_t *>(text), std::strlen(text));
    EXPECT_EQ(crc[0], 0x37); // low byte first, as sent
    EXPECT_EQ(crc[1], 0x4B);
    const auto empty = crc16_modbus(nullptr, 0);
    EXPECT_EQ(empty[0], 0xFF);
    EXPECT_EQ(empty[1], 0xFF);
}

TEST(Crc16, TableEntriesAreTheStandardOnes) {
    EXPECT_EQ(crc16_table_lo(0), 0x00);
    EXPECT_EQ(crc16_table_hi(0), 0x00);
    // Entry 1 is 0xC0C1 and entry 255 is 0x4040 in the reflected 0xA001 table.
    EXPECT_EQ(crc16_table_lo(1), 0xC1);
    EXPECT_EQ(crc16_table_hi(1), 0xC0);
    EXPECT_EQ(crc16_table_lo(255), 0x40);
    EXPECT_EQ(crc16_table_hi(255), 0x40);
}

TEST(Crc16, AFrameWithItsCrcAppendedChecksToZeroRemainder) {
    // MODBUS property: running the CRC over data followed by its CRC (low, high) gives 0.
    uint8_t frame[] = {0x68, 0x00, 0x09, 0x86, 0x01, 0x02, 0, 0};
    const auto crc = crc16_modbus(frame, 6);
    frame[6] = crc[0];
    frame[7] = crc[1];
    const auto check = crc16_modbus(frame, 8);
    EXPECT_EQ(check[0], 0);
    EXPECT_EQ(check[1], 0);
}
