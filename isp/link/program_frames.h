// Program frames and the plan of a range: the boot-loader and demo program frames, the checks of
// their answers, the answer time, how a block is cut into frames and a range into blocks, the
// firmware size limit, and the progress figures. No widgets here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace isp {

// Boot-loader program frame from 0x6A to 0x16: flag 0x30 on a block's first frame sent again after a
// failed try, else 0x00; 32-bit address; 16-bit count (1..128); data; 8-bit sum.
std::vector<uint8_t> programFrame(uint32_t address, const uint8_t *data, uint16_t count, bool retry);
// Demo loader program frame: 5A A5, length, B4 (retry) or B3, address, count, data, 16-bit sum, 16.
std::vector<uint8_t> demoProgramFrame(uint32_t address, const uint8_t *data, uint16_t count, bool retry);

// 8-bit and full sums of a frame's data bytes, for the answer checks.
uint8_t dataSum8(const uint8_t *data, size_t count);
uint32_t dataSum(const uint8_t *data, size_t count);

// A checked reply (from its 0x68 on, `count` bytes held) accepts a program frame when byte 3 is 0x80
// and either its length is 6 or byte 4 is the data sum. A reply too short to hold the byte it is
// judged by does not count.
bool programReplyAccepted(const uint8_t *reply, size_t count, uint8_t dataSum8);
// A checked demo reply (from its 0x5A on) accepts when bytes 5, 6 hold the data sum.
bool demoProgramReplyAccepted(const uint8_t *reply, size_t count, uint32_t dataSum);

// Answer time of a program frame in ms for the chip clock and the baud rate in force.
int answerTimeoutMs(double chipClockHz, double baud);

// The frames of one block [first, last]: with split, 128-byte frames whose starts after the first
// lie on multiples of 128; without, one frame. Only the first frame carries the retry flag.
struct FrameSpan {
    uint32_t address = 0;
    uint16_t count = 0;
    bool retry = false;
};
std::vector<FrameSpan> blockFrames(bool split, uint32_t first, uint32_t last, bool retry);

// Firmware size limit: the last address allowed for a range, or nullopt when no limit applies.
struct SizeLimitInputs {
    std::string chipModelText;
    int modelFamily = 0;
    int dataFlashSize = 0;
    bool demoMode = false;
    int32_t usableEnd = 0;
};
std::optional<int32_t> sizeLimitEnd(const SizeLimitInputs &in, int32_t end);
// The notice appended when the limit cut the range (K = kilobytes allowed), one text per line.
std::vector<std::string> sizeLimitNotice(int32_t limitedEnd);

// A range cut into blocks. The end is raised to at least 0x027F; the range is held to 0..0xFFFF.
struct Block {
    uint32_t first = 0;
    uint32_t last = 0;
};
struct RangePlan {
    bool oneBlock = false;
    Block single;                // the one block when oneBlock
    bool lastBlockFirst = false; // families 1 and 2 send the last block before the others
    std::vector<Block> leading;  // blocks F .. L-1 in address order
    Block lastBlock;             // block L
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t blockSize = 0;
};
// Empty when the range is empty after clamping (nothing can be sent).
std::optional<RangePlan> planRange(int32_t start, int32_t end, int blockSize, int modelFamily);

// Progress value for the address just past a finished block: bytes, or units of 256 bytes (halves
// to even) while the range reaches above 0x7FFF.
int32_t progressValue(int64_t pastEnd, int32_t start, int32_t end);
// `labKbyte`: bytes / 1024 formatted "####.000" followed by "K" (0.5 K shows as ".500K").
std::string kbyteText(int64_t bytes);

} // namespace isp
