/*
 * Builds the frames sent to the download board, checks its replies and cuts address ranges into
 * blocks and frames. plan_crc_range yields 512-byte blocks, crc_block_frames turns one block into
 * spans, and crc_program_frame makes the bytes for one address and count. Both frame builders end
 * in closeFrame, and own_board_reply checks the same kind of CRC on the way back. A range that
 * cannot be used or a reply that fails a check gives an empty vector or optional, which the caller
 * has to test for.
 */
#include "link/board_frames.h"

#include "link/crc16.h"

#include <algorithm>

namespace isp {

namespace {

constexpr uint8_t kHeader1 = 0x46;
constexpr uint8_t kHeader2 = 0xB9;
constexpr uint8_t kFrameStart = 0x6A;
constexpr uint8_t kFrameEnd = 0x16;
constexpr uint8_t kReplyStart = 0x68;

// CRC of everything from the 0x6A (after the header) to the last byte so far, then the end byte.
void closeFrame(std::vector<uint8_t> &f) {
    // The two header bytes stay outside the CRC, so they must already be in f, and no data may be
    // appended afterwards.
    const auto crc = crc16_modbus(f.data() + 2, f.size() - 2);
    f.push_back(crc[0]);
    f.push_back(crc[1]);
    f.push_back(kFrameEnd);
}

} // namespace

std::array<uint8_t, 11> board_command_frame(uint8_t command, uint8_t family, uint8_t argument) {
    std::vector<uint8_t> f = {kHeader1, kHeader2, kFrameStart, 0x00, 0x09, command, family, argument};
    closeFrame(f);
    std::array<uint8_t, 11> out{};
    std::copy(f.begin(), f.end(), out.begin());
    return out;
}

std::vector<uint8_t> crc_program_frame(const uint8_t *image, size_t image_size, uint32_t address,
                                       uint16_t count, bool retry) {
    // The address is compared before the subtraction because both are unsigned: an address past
    // the image would wrap to a huge remainder and pass.
    if (count < 1 || count > kBoardFrameMaxData || address > image_size || image_size - address < count)
        return {};
    // 13 is the ten bytes from 0x6A to the count's low byte plus CRC and end byte; 128 data bytes
    // give 141, sent as 00 8D.
    const uint16_t length = static_cast<uint16_t>(count + 13);
    std::vector<uint8_t> f = {kHeader1,
                              kHeader2,
                              kFrameStart,
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length),
                              static_cast<uint8_t>(retry ? kBoardRetryFlag : 0x00),
                              0x00,
                              0x00,
                              static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address),
                              static_cast<uint8_t>(count >> 8),
                              static_cast<uint8_t>(count)};
    f.insert(f.end(), image + address, image + address + count);
    closeFrame(f);
    return f;
}

std::optional<std::span<const uint8_t>> own_board_reply(std::span<const uint8_t> buffer, size_t held,
                                                        std::optional<uint8_t> names) {
    if (held < 3 || buffer.size() < 3 || buffer[0] != kReplyStart)
        return std::nullopt;
    const size_t length = static_cast<size_t>(buffer[1]) * 256 + buffer[2];
    // 68 L L crcLo crcHi 16 at the least; a longer count holds a second reply, or the start of one.
    if (length < 6 || length > buffer.size() || held != length || buffer[length - 1] != kFrameEnd)
        return std::nullopt;
    const auto crc = crc16_modbus(buffer.data(), length - 3);
    if (buffer[length - 3] != crc[0] || buffer[length - 2] != crc[1])
        return std::nullopt;
    const std::span<const uint8_t> reply = buffer.first(length);
    // An empty optional differs from any value, so a reply without a payload byte is refused here
    // too.
    if (names && board_reply_byte(reply, kReplyCommandByte) != *names)
        return std::nullopt;
    return reply;
}

std::optional<uint8_t> board_reply_byte(std::span<const uint8_t> reply, size_t index) {
    if (reply.size() < 3 || index < 3)
        return std::nullopt;
    // The shortest reply with a payload has length 7, where only index 3 is valid. Testing for 7
    // first keeps length - 4 from wrapping.
    const size_t length = static_cast<size_t>(reply[1]) * 256 + reply[2];
    // The payload ends before crcLo crcHi 16.
    if (length < 7 || reply.size() < length || index > length - 4)
        return std::nullopt;
    return reply[index];
}

std::array<char, 2> board_version_digits(uint8_t version) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[version >> 4], kDigits[version & 0x0F]};
}

std::optional<CrcRangePlan> plan_crc_range(int32_t first, int32_t last) {
    if (first < 0 || last > 0xFFFF || last < first)
        return std::nullopt;
    CrcRangePlan plan;
    // 0x0250 to 0x0650 gives start 0x0200, middle blocks at 0x0200 and 0x0400, and last part
    // 0x0600 to 0x0650. The loop stops before the block holding last, so last_part is never empty,
    // even when last ends a block.
    plan.start = static_cast<uint32_t>(first) / kBoardBlockSize * kBoardBlockSize;
    const uint32_t last_block = static_cast<uint32_t>(last) / kBoardBlockSize;
    uint32_t at = plan.start;
    for (uint32_t b = plan.start / kBoardBlockSize; b < last_block; ++b, at += kBoardBlockSize)
        plan.middle.push_back({at, at + kBoardBlockSize - 1});
    plan.last_part = {at, static_cast<uint32_t>(last)};
    return plan;
}

std::vector<FrameSpan> crc_block_frames(bool split, uint32_t from, uint32_t to, bool retry) {
    std::vector<FrameSpan> frames;
    if (to < from)
        return frames;
    if (!split) {
        const uint32_t n = to - from + 1;
        frames.push_back({from, static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n), retry});
        return frames;
    }
    // A block of 300 bytes makes frames of 128, 128 and 44. frames.empty() is read before the
    // push, so it holds for the first frame only.
    for (uint32_t at = from; at <= to; at += kBoardFrameMaxData) {
        const uint32_t left = to - at + 1;
        frames.push_back({at, static_cast<uint16_t>(left < kBoardFrameMaxData ? left : kBoardFrameMaxData),
                          frames.empty() && retry});
    }
    return frames;
}

} // namespace isp
