// Offline board frames byte for byte, the reply bytes the board run reads, and how a board range
// is cut into blocks and frames.
#include "link/board_frames.h"

#include "support/crc16_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

using namespace isp;
using Bytes = std::vector<uint8_t>;

// The length field, 9, counts from 0x6A to the closing 0x16 and leaves out the two leading bytes
// 46 B9. The CRC starts at 0x6A as well and is sent low byte first.
TEST(BoardFrames, CommandFrameCarriesHeaderFamilyArgumentAndCrc) {
    const auto f = board_command_frame(0x80, 2, 0xF3);
    EXPECT_EQ(Bytes(f.begin(), f.end()),
              (Bytes{0x46, 0xB9, 0x6A, 0x00, 0x09, 0x80, 0x02, 0xF3, 0x4A, 0x40, 0x16}));
    for (uint8_t cmd : {0x0C, 0x0E, 0x84, 0x86}) {
        const auto g = board_command_frame(cmd, 2, 0);
        // Six bytes: 0x6A, two length bytes, command, family and argument. The separate reference
        // routine keeps this test from merely repeating the CRC code it checks.
        const uint16_t crc = qvx_test::crc16_reference(g.data() + 2, 6);
        EXPECT_EQ(g[5], cmd);
        EXPECT_EQ(g[8], crc & 0xFF) << int(cmd);
        EXPECT_EQ(g[9], crc >> 8) << int(cmd);
        EXPECT_EQ(g[10], 0x16);
    }
}

TEST(BoardFrames, ProgramFrameOf128FFBytes) {
    std::vector<uint8_t> image(0x10001, 0xFF);
    const Bytes f = crc_program_frame(image.data(), image.size(), 0x4000, 128, false);
    // 12 bytes before the data, then 128 data bytes, two CRC bytes and the end byte make 143. The
    // sizes are asserted because the fixed offsets below would otherwise read past the vector.
    ASSERT_EQ(f.size(), 128u + 15);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 12),
              (Bytes{0x46, 0xB9, 0x6A, 0x00, 0x8D, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80}));
    EXPECT_EQ(f[140], 0x6C); // CRC-16/MODBUS of 6A .. the last data byte, low byte first
    EXPECT_EQ(f[141], 0x5C);
    // The literal CRC bytes above and this computed one must agree, so an error in the reference
    // routine would show here too.
    const uint16_t crc = qvx_test::crc16_reference(f.data() + 2, 128 + 10);
    EXPECT_EQ(f[140] | (f[141] << 8), crc);
    EXPECT_EQ(f[142], 0x16);
}

TEST(BoardFrames, ProgramFrameRetryFlagShortCountAndRefusals) {
    std::vector<uint8_t> image(0x10001);
    // A changing pattern reveals data copied from the wrong offset, which an image of equal bytes
    // could not.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 3);
    const Bytes f = crc_program_frame(image.data(), image.size(), 0xF3C0, 64, true);
    ASSERT_EQ(f.size(), 64u + 15);
    // The retry shows in byte 5, 0x30 instead of 0x00. The length follows the shorter data, 64 +
    // 13 = 77 or 0x4D, and the count field holds 0x0040.
    EXPECT_EQ(Bytes(f.begin() + 3, f.begin() + 12),
              (Bytes{0x00, 0x4D, 0x30, 0x00, 0x00, 0xF3, 0xC0, 0x00, 0x40}));
    EXPECT_EQ(Bytes(f.begin() + 12, f.begin() + 76), Bytes(image.begin() + 0xF3C0, image.begin() + 0xF400));
    EXPECT_EQ(f[76] | (f[77] << 8), qvx_test::crc16_reference(f.data() + 2, 74));

    // A refusal is an empty frame, so a caller must test for it before sending. Refused are a
    // count of 0, one above 128, and data running past the image: 0xFFC0 + 128 is 0x10040. From
    // 0xFF80 the data ends at 0xFFFF and is accepted.
    EXPECT_TRUE(crc_program_frame(image.data(), image.size(), 0x4000, 0, false).empty());
    EXPECT_TRUE(crc_program_frame(image.data(), image.size(), 0x4000, 129, false).empty());
    EXPECT_TRUE(crc_program_frame(image.data(), image.size(), 0xFFC0, 128, false).empty());
    EXPECT_EQ(crc_program_frame(image.data(), image.size(), 0xFF80, 128, false).size(), 143u);
}

// A received reply, the position asked for, counted from the 0x68 at index 0, and the byte
// expected there.
struct ReplyCase {
    const char *name;
    Bytes reply;
    size_t index;
    int expected; // -1: none
};

// The length covers the complete reply, so the payload runs from index 3 to length - 4. With
// length 9 index 5 is still payload, while with length 8 it is the first CRC byte and must not be
// taken for a capacity.
TEST(BoardFrames, ReplyBytesAreReadOnlyFromTheReplysPayload) {
    // 68 L L payload crcLo crcHi 16; the CRC bytes are not judged here.
    const ReplyCase cases[] = {
        {"capacity reply", {0x68, 0x00, 0x09, 0x0E, 0x01, 0x34, 0xAA, 0xBB, 0x16}, 5, 0x34},
        {"second-area flag", {0x68, 0x00, 0x09, 0x0E, 0x01, 0x34, 0xAA, 0xBB, 0x16}, 4, 0x01},
        {"capacity from a reply one byte short", {0x68, 0x00, 0x08, 0x0E, 0x01, 0xAA, 0xBB, 0x16}, 5, -1},
        {"version byte", {0x68, 0x00, 0x08, 0x0C, 0x14, 0xAA, 0xBB, 0x16}, 4, 0x14},
        {"version from a bare command reply", {0x68, 0x00, 0x07, 0x0C, 0xAA, 0xBB, 0x16}, 4, -1},
        {"program answer", {0x68, 0x00, 0x07, 0x80, 0xAA, 0xBB, 0x16}, 3, 0x80},
        {"no payload at all", {0x68, 0x00, 0x06, 0xAA, 0xBB, 0x16}, 3, -1},
        {"held bytes fewer than declared", {0x68, 0x00, 0x09, 0x0E, 0x01}, 4, -1},
        {"the length field is no payload", {0x68, 0x00, 0x09, 0x0E, 0x01, 0x34, 0xAA, 0xBB, 0x16}, 2, -1},
    };
    for (const ReplyCase &c : cases) {
        const auto b = board_reply_byte(c.reply, c.index);
        if (c.expected < 0)
            EXPECT_FALSE(b.has_value()) << c.name;
        else
            EXPECT_EQ(b, std::optional<uint8_t>(static_cast<uint8_t>(c.expected))) << c.name;
    }
}

// A board reply with its CRC: 68 L L payload crcLo crcHi 16.
Bytes board_reply(const Bytes &payload) {
    // Six bytes surround the payload: start, two for the length, two for the CRC and the end. A
    // payload of one byte gives length 7.
    const size_t length = payload.size() + 6;
    Bytes r = {0x68, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
    r.insert(r.end(), payload.begin(), payload.end());
    // Covers the reply from 0x68 on, whereas the CRC of the frames sent skips their first two
    // bytes.
    const uint16_t crc = qvx_test::crc16_reference(r.data(), r.size());
    r.push_back(static_cast<uint8_t>(crc & 0xFF));
    r.push_back(static_cast<uint8_t>(crc >> 8));
    r.push_back(0x16);
    return r;
}

// Puts replies one behind the other, as when a late answer and the next one end up in the same
// buffer.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A reply counts when it is complete and correct, is the only thing held, and carries the command
// asked for. Two replies are refused even if the second would fit, because the bytes held do not
// show which frame the first one answers. Where no command is named, the payload does not matter
// but the other conditions stay.
TEST(BoardFrames, AFrameIsAnsweredOnlyByTheOneReplyHeld) {
    const Bytes accepted = board_reply({0x80});
    const Bytes sync_answer = board_reply({0x80, 0xF1});
    const Bytes refused = board_reply({0x81});
    const Bytes version = board_reply({0x0C, 0x14, 0x00});
    const Bytes capacity = board_reply({0x0E, 0x00, 0x34});
    Bytes bad_crc = accepted;
    // Index 4 is the low CRC byte, right after the single payload byte, so start, length and end
    // stay correct.
    bad_crc[4] ^= 0x01;
    Bytes no_end = accepted;
    no_end.back() = 0x17;
    const struct {
        const char *name;
        Bytes held;
        // The first payload byte the reply must have, or nothing if any will do.
        std::optional<uint8_t> names;
        bool own;
    } cases[] = {
        {"an acceptance alone", accepted, kBoardAccepted, true},
        {"any reply alone where no command is named", sync_answer, std::nullopt, true},
        {"a refusal", refused, kBoardAccepted, false},
        {"a late answer to 0x80, then the frame's refusal", joined({sync_answer, refused}), kBoardAccepted,
         false},
        {"a late answer to 0x80, then the frame's acceptance", joined({sync_answer, accepted}),
         kBoardAccepted, false},
        {"two replies where no command is named", joined({sync_answer, sync_answer}), std::nullopt, false},
        {"a reply, then the header of the next", joined({accepted, {0x46, 0xB9}}), kBoardAccepted, false},
        {"a reply, then the start of the next", joined({accepted, {0x68, 0x00}}), kBoardAccepted, false},
        {"a capacity reply", capacity, 0x0E, true},
        {"a version reply asked for the capacity", version, 0x0E, false},
        {"a late version reply, then the capacity", joined({version, capacity}), 0x0E, false},
        {"a version reply", version, 0x0C, true},
        {"a capacity reply asked for the version", capacity, 0x0C, false},
        {"a reply with a bad CRC", bad_crc, std::nullopt, false},
        {"a reply without its end byte", no_end, std::nullopt, false},
        {"fewer bytes than the reply declares", Bytes(accepted.begin(), accepted.end() - 1), std::nullopt,
         false},
        {"no reply start", joined({{0x00}, Bytes(accepted.begin() + 1, accepted.end())}), std::nullopt,
         false},
        {"a length too short for a reply", {0x68, 0x00, 0x05, 0xAA, 0x16}, std::nullopt, false},
        {"nothing held", {}, std::nullopt, false},
    };
    for (const auto &c : cases) {
        // The buffer is larger than what is held and zero behind it, so the count passed below
        // decides how much belongs to the reply.
        std::array<uint8_t, 301> buffer{};
        std::copy(c.held.begin(), c.held.end(), buffer.begin());
        const auto reply = own_board_reply(buffer, c.held.size(), c.names);
        EXPECT_EQ(reply.has_value(), c.own) << c.name;
        // The content is compared just where a reply was expected. An unwanted one has already
        // been reported above.
        if (reply && c.own) {
            EXPECT_EQ(Bytes(reply->begin(), reply->end()), c.held) << c.name;
        }
    }

    // A reply that fills the receiver's buffer, with more counted behind it than the buffer holds.
    Bytes longest(301 - 6, 0x80);
    const Bytes full = board_reply(longest);
    // Asserted because the copy below would write past the array if the reply were longer than 301
    // bytes.
    ASSERT_EQ(full.size(), 301u);
    std::array<uint8_t, 301> buffer{};
    std::copy(full.begin(), full.end(), buffer.begin());
    EXPECT_TRUE(own_board_reply(buffer, 301, kBoardAccepted).has_value());
    // The count may exceed the buffer, and such a reply must be refused without reading beyond the
    // end.
    EXPECT_FALSE(own_board_reply(buffer, 302, kBoardAccepted).has_value());
}

// Each half byte becomes one upper-case hex digit, high half first, and a leading zero is kept.
TEST(BoardFrames, VersionDigits) {
    EXPECT_EQ(board_version_digits(0x14), (std::array<char, 2>{'1', '4'}));
    EXPECT_EQ(board_version_digits(0xAB), (std::array<char, 2>{'A', 'B'}));
    EXPECT_EQ(board_version_digits(0x05), (std::array<char, 2>{'0', '5'}));
}

// Expected cut of one range. The middle blocks are 512 bytes each, and the last part is whatever
// follows them.
struct PlanCase {
    int32_t first, last;
    uint32_t start;
    size_t middle;
    uint32_t middle_last; // last address of the last middle block (0 when none)
    uint32_t part_first, part_last;
};

// The start is rounded down to a multiple of 512, so 0x4100 begins at 0x4000. The final block is
// held back as the last part even if it is full: 0x4000 to 0xF3FF is 90 blocks, of which 89 are
// middle ones. The last part can be a single byte, as with 0x4400.
TEST(BoardFrames, RangesAreCutInto512ByteBlocksWithALastPart) {
    const PlanCase cases[] = {
        {0x4000, 0xF3FF, 0x4000, 89, 0xF1FF, 0xF200, 0xF3FF},
        {0x2000, 0x3FFF, 0x2000, 15, 0x3DFF, 0x3E00, 0x3FFF},
        {0x4000, 0x87FF, 0x4000, 35, 0x85FF, 0x8600, 0x87FF},
        {0x4000, 0x43FF, 0x4000, 1, 0x41FF, 0x4200, 0x43FF},
        // Inside one block: only that range, nothing past its last address, no empty part.
        {0x4000, 0x40FF, 0x4000, 0, 0, 0x4000, 0x40FF},
        {0x4000, 0x41FF, 0x4000, 0, 0, 0x4000, 0x41FF},
        {0x4100, 0x41FF, 0x4000, 0, 0, 0x4000, 0x41FF},
        {0x4100, 0x4400, 0x4000, 2, 0x43FF, 0x4400, 0x4400},
    };
    for (const PlanCase &c : cases) {
        const auto plan = plan_crc_range(c.first, c.last);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->start, c.start);
        ASSERT_EQ(plan->middle.size(), c.middle) << std::hex << c.first << ".." << c.last;
        uint32_t expected_first = c.start;
        // Walks the blocks in order, so a gap, an overlap or a block of another size fails.
        for (const Block &b : plan->middle) {
            EXPECT_EQ(b.first, expected_first);
            EXPECT_EQ(b.last, expected_first + 511);
            expected_first += 512;
        }
        // back() on an empty vector is undefined, hence the condition for ranges without middle
        // blocks.
        if (c.middle > 0) {
            EXPECT_EQ(plan->middle.back().last, c.middle_last);
        }
        EXPECT_EQ(plan->last_part.first, c.part_first);
        EXPECT_EQ(plan->last_part.last, c.part_last);
    }
    // Refused are an end before the start, a negative start and an end beyond 0xFFFF. The result
    // must be tested before it is used.
    EXPECT_FALSE(plan_crc_range(0x100, 0xFF).has_value());
    EXPECT_FALSE(plan_crc_range(-1, 0xFF).has_value());
    EXPECT_FALSE(plan_crc_range(0, 0x10000).has_value());
}

TEST(BoardFrames, BlockFramesCarryTheRetryFlagOnTheFirstOnly) {
    // 512 bytes make four frames of 128. The flag given for the block goes to the frame at 0x4200,
    // and the following three carry false.
    const auto whole = crc_block_frames(true, 0x4200, 0x43FF, true);
    ASSERT_EQ(whole.size(), 4u);
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].address, 0x4200u + 128 * i);
        EXPECT_EQ(whole[i].count, 128);
        EXPECT_EQ(whole[i].retry, i == 0);
    }
    // 0x4000 to 0x40C7 is 200 bytes, cut into 128 and a shorter frame of 72.
    const auto part = crc_block_frames(true, 0x4000, 0x40C7, false);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[1].address, 0x4080u);
    EXPECT_EQ(part[1].count, 72);
    EXPECT_FALSE(part[0].retry);
    // A range of exactly 128 bytes gives one frame, with no empty frame behind it.
    const auto one = crc_block_frames(false, 0x4000, 0x407F, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, 128);
    EXPECT_TRUE(one[0].retry);
}

} // namespace
