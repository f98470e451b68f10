/*
 * Builds complete command frames, checksum included, for a caller to send as they stand.
 */
#include "link/command_frames.h"

namespace isp {

std::optional<std::array<uint8_t, 6>> short_command_frame(int cmd) {
    if (cmd != 0x80 && cmd != 0x82)
        return std::nullopt;
    const auto c = static_cast<uint8_t>(cmd);
    const auto sum = static_cast<uint8_t>(0x6A + 0x00 + 0x06 + c);
    return std::array<uint8_t, 6>{0x6A, 0x00, 0x06, c, sum, 0x16};
}

std::array<uint8_t, 8> demo_command_frame(uint8_t cmd) {
    // For 0xB0 the sum is 0x1B7, sent as 0x01 and then 0xB7.
    const int32_t sum = 0x5A + 0xA5 + 0x00 + 0x08 + cmd;
    return {0x5A, 0xA5, 0x00, 0x08, cmd, static_cast<uint8_t>(sum / 256), static_cast<uint8_t>(sum % 256),
            0x16};
}

} // namespace isp
