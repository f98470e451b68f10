// Frames of the offline download board. Every frame to the board carries the header 46 B9 and a
// CRC-16/MODBUS (low byte first) in place of the boot loader's 8-bit sum; the board's replies are
// reply frames checked the same way. Pure code: no port, no widget.
//
// Command frame (11 bytes):  46 B9 6A 00 09 cmd family arg crcLo crcHi 16   (CRC of 6A..arg)
// CRC program frame:         46 B9 6A Lhi Llo flag 00 00 addrHi addrLo cntHi cntLo data... crcLo crcHi 16
//                            (L = count + 13, flag 0x30 on a retried block's first frame, CRC of 6A..data)
#pragma once

#include "link/program_frames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace isp {

inline constexpr uint8_t kBoardRetryFlag = 0x30;
inline constexpr size_t kReplyCommandByte = 3;  // reply byte that names what the board answers
inline constexpr uint8_t kBoardAccepted = 0x80; // reply byte 3 of an accepted program frame
inline constexpr uint16_t kBoardFrameMaxData = 128;
inline constexpr uint32_t kBoardBlockSize = 512;

std::array<uint8_t, 11> board_command_frame(uint8_t command, uint8_t family, uint8_t argument);

// The CRC program frame for `count` bytes (1..128) of `image` from `address` on; empty when the
// count is outside 1..128 or the bytes would run past the image.
std::vector<uint8_t> crc_program_frame(const uint8_t *image, size_t image_size, uint32_t address,
                                       uint16_t count, bool retry);

// The board's own answer to the frame just sent, judged from what the receiver holds once the
// answer wait ended: `buffer` is rx_buffer, `held` the receiver's count (rx_count), the reply from
// its 0x68 on and whatever came behind it in the same read or before the wait saw the flag.
//
// An earlier frame's answer that came after its wait had run out can arrive after this frame went
// out, in front of its own answer; the answer to 0x80 and the acceptance of a program frame look
// alike (68 L L 80 ...), so the shape alone cannot tell which is which. The frame's answer is
// therefore the reply held only when it is the one reply held: a whole reply with a good CRC and
// nothing behind it. Where the frame's reply must name it in byte 3 (`names`: 0x0C, 0x0E, 0x80 for
// a program frame's acceptance), it must do so as well. Otherwise there is none: the frame counts
// as not answered and is sent again.
std::optional<std::span<const uint8_t>> own_board_reply(std::span<const uint8_t> buffer, size_t held,
                                                        std::optional<uint8_t> names = std::nullopt);

// Byte `index` (counted from the 0x68) of a board reply, when it lies in the reply's payload
// (between the length field and the CRC). A reply too short to carry the byte has none.
std::optional<uint8_t> board_reply_byte(std::span<const uint8_t> reply, size_t index);

// Board firmware version byte 0x14 as "1.4": its two hex digits with a point between them.
std::array<char, 2> board_version_digits(uint8_t version);

// A board range in 512-byte blocks aligned to 512: the whole blocks from the range's start (lowered
// to a multiple of 512), then the last part up to the range's last address. A range inside one
// block is only its last part, which never reaches past the last address.
struct CrcRangePlan {
    uint32_t start = 0; // first address lowered to a multiple of 512
    std::vector<Block> middle;
    Block last_part;
};
std::optional<CrcRangePlan> plan_crc_range(int32_t first, int32_t last);

// The frames of one block: with split, frames of up to 128 bytes from `from` on, each next one 128
// further; without, one frame of the whole block. Only the first frame carries the retry flag.
std::vector<FrameSpan> crc_block_frames(bool split, uint32_t from, uint32_t to, bool retry);

} // namespace isp
