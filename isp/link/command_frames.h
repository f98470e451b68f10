// The two frames that are built whole rather than byte by byte: the boot loader's short command
// (6A 00 06 cmd sum 16) and the demo loader's command (5A A5 00 08 cmd sumHi sumLo 16); and the
// frame header that goes before a boot-loader frame, and comes before its reply, when the chip
// asked for it (frmMain::send_frame_header sends it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace isp {

inline constexpr uint8_t kFrameHeader1 = 0x46;
inline constexpr uint8_t kFrameHeader2 = 0xB9;

// Only 0x80 (connect) and 0x82 (run) travel as short commands; any other code has no frame.
std::optional<std::array<uint8_t, 6>> short_command_frame(int cmd);

std::array<uint8_t, 8> demo_command_frame(uint8_t cmd);

} // namespace isp
