// The SoftICE monitor image that turns a QVX73C/LV516KD or 58KD chip into a soft-emulator chip:
// the common monitor part and the model's part (two ROM files beside the program), the loader and
// tail rows the tool carries itself, and a jump to the monitor at address 0. Pure code.
//
//   0000-0002  02 22 00 (LJMP 2200), the rest of 0000-007F 0xFF
//   2000-217F  the first 384 bytes of QVX2000.rom
//   2180-22EF  23 built-in loader rows
//   2300-32FF  the first 4096 bytes of the model's ROM file
//   3300-335F  6 built-in tail rows
#pragma once

#include "image/code_buffer.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace download {

inline constexpr char kSoftIceCommonFile[] = "QVX2000.rom";
inline constexpr char kSoftIce516File[] = "QVX516_2003.ROM";
inline constexpr uint32_t kSoftIceBlankLast = 0x3400; // 0..0x3400 start as 0xFF
inline constexpr size_t kSoftIceCommonSize = 384;
inline constexpr uint32_t kSoftIceCommonAt = 0x2000;
inline constexpr uint32_t kSoftIceLoaderRowsAt = 0x2180;
inline constexpr size_t kSoftIceModelSize = 4096;
inline constexpr uint32_t kSoftIceModelAt = 0x2300;
inline constexpr uint32_t kSoftIceTailRowsAt = 0x3300;
inline constexpr int kSoftIceLoaderRows = 23;
inline constexpr int kSoftIceTailRows = 6;
inline constexpr int kSoftIceRowSize = 16;
// The two programming passes: the monitor, then the page with the jump to it.
inline constexpr int32_t kSoftIceMonitorFirst = 0x2000;
inline constexpr int32_t kSoftIceMonitorLast = 0x33FF;
inline constexpr int32_t kSoftIceStartFirst = 0x0000;
inline constexpr int32_t kSoftIceStartLast = 0x007F;

// Moves what a ROM file's read left at 0..count-1 to `to` and sets 0..count-1 back to 0xFF.
void place_rom_prefix(qvx::BufferBytes &buffer, size_t count, uint32_t to);

// The loader rows at 0x2180 and the tail rows at 0x3300: the 516 rows for "QVX516_2003.ROM", the 58
// rows for any other image file name.
void place_builtin_rows(qvx::BufferBytes &buffer, const QString &image_file);

// 02 22 00 at address 0: the chip starts in the monitor.
void place_start_jump(qvx::BufferBytes &buffer);

} // namespace download
