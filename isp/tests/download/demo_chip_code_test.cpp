/*
 * Checks the path from a demo board's reply to the decision whether its chip fits the chosen
 * model. demo_chip_code_reply takes two code bytes from the raw reply, demo_chip_for_code turns
 * such a pair into a model text and an ID code, and demo_chip_matches compares that ID code with
 * the one of the chosen model. The wait time used when probing is checked at its baud rate limits.
 */
#include "download/demo_chip_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using download::demo_chip_for_code;
using download::demo_chip_matches;

// The code text is the two bytes as four hex digits, so 0x40 and 0x05 give "4005". The ID code
// comes in two parts that are joined for the comparison, and it cannot be derived from the digits:
// 0003 belongs to F004.
TEST(DemoChipCode, TheTableNamesEachCodeAndItsIdCode) {
    const struct {
        uint8_t hi, lo;
        const char *code, *model, *id;
    } cases[] = {
        {0x00, 0x01, "0001", "QVX73LE51KC", "F001"},    {0x00, 0x03, "0003", "QVX73LE53KC", "F004"},
        {0x00, 0x06, "0006", "QVX73LE516KD+", "F110"},  {0x40, 0x02, "4002", "QVX73C52KC", "F002"},
        {0x40, 0x04, "4004", "QVX73C54KD+", "F104"},    {0x40, 0x05, "4005", "QVX73C58KD+", "F108"},
        {0x00, 0x58, "0058", "QVX73C/LE58KD+", "F108"}, {0x05, 0x16, "0516", "QVX73C/LE516KD+", "F110"},
        {0x00, 0x51, "0051", "QVX73C/LE51KC", "F001"},
    };
    for (const auto &c : cases) {
        const download::DemoChip chip = demo_chip_for_code(c.hi, c.lo);
        EXPECT_EQ(chip.code, QString::fromUtf8(c.code));
        EXPECT_EQ(chip.model_text, QString::fromUtf8(c.model));
        EXPECT_EQ(chip.chip_code + chip.chip_subcode, QString::fromUtf8(c.id)) << c.code;
        EXPECT_TRUE(demo_chip_matches(chip, QString::fromUtf8(c.id)));
    }
}

// An unknown pair still gets its four upper-case digits, so the code can be shown, but the model
// text stays empty.
TEST(DemoChipCode, UnknownCodesNameNoModelAndMatchNothing) {
    for (const auto &[hi, lo] : std::vector<std::pair<uint8_t, uint8_t>>{
             {0x00, 0x00}, {0x40, 0x07}, {0xAB, 0xCD}, {0x00, 0x55}, {0x05, 0x15}, {0xFF, 0xFF}}) {
        const download::DemoChip chip = demo_chip_for_code(hi, lo);
        EXPECT_EQ(chip.code.size(), 4);
        EXPECT_EQ(chip.code, chip.code.toUpper());
        EXPECT_TRUE(chip.model_text.isEmpty()) << chip.code.toStdString();
        // An empty ID code must not count as equal to the empty fields of an unknown chip.
        EXPECT_FALSE(demo_chip_matches(chip, QString()));
        EXPECT_FALSE(demo_chip_matches(chip, QStringLiteral("F108")));
    }
}

TEST(DemoChipCode, The58KDPlusCodePassesOnlyForItsOwnIdCode) {
    const download::DemoChip chip = demo_chip_for_code(0x40, 0x05);
    EXPECT_TRUE(demo_chip_matches(chip, QStringLiteral("F108")));
    EXPECT_FALSE(demo_chip_matches(chip, QStringLiteral("F104")));
    // No row yields the ID codes of the 55KD+ and 61KD+ models.
    for (int hi = 0; hi < 256; ++hi)
        for (int lo = 0; lo < 256; ++lo) {
            // All 65536 byte pairs are tried; the ASSERT forms stop at the first pair that
            // matches.
            const auto c = demo_chip_for_code(static_cast<uint8_t>(hi), static_cast<uint8_t>(lo));
            ASSERT_FALSE(demo_chip_matches(c, QStringLiteral("F105")));
            ASSERT_FALSE(demo_chip_matches(c, QStringLiteral("F10A")));
        }
}

// Positions count from 0. Byte 3 holds the frame length, here 0x0C = 12, which is also the number
// of bytes in the vector.
TEST(DemoChipCodeReply, ReadsBytesSixToEightOnlyFromAReplyLongEnoughToHoldThem) {
    // 5A A5 00 0C B5 00 40 05 EF sH sL 16
    std::vector<uint8_t> reply{0x5A, 0xA5, 0x00, 0x0C, 0xB5, 0x00, 0x40, 0x05, 0xEF, 0x02, 0x4C, 0x16};
    auto r = download::demo_chip_code_reply(reply.data(), reply.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code_hi, 0x40);
    EXPECT_EQ(r->code_lo, 0x05);
    EXPECT_EQ(r->options, 0xEF);

    // A frame of 10 bytes ends with its sum in bytes 7 and 8: no chip code in it.
    const std::vector<uint8_t> shortReply{0x5A, 0xA5, 0x00, 0x0A, 0xB5, 0x00, 0x40, 0x01, 0xFE, 0x16};
    // The length 0x0A agrees with the 10 bytes held, so this reply is refused for being too short
    // to carry the code and options, not for being cut off.
    EXPECT_FALSE(download::demo_chip_code_reply(shortReply.data(), shortReply.size()));
    // The bytes held must reach the declared length.
    EXPECT_FALSE(download::demo_chip_code_reply(reply.data(), 11));
    EXPECT_FALSE(download::demo_chip_code_reply(reply.data(), 3));
    EXPECT_FALSE(download::demo_chip_code_reply(nullptr, 0));
    // Bytes the tool does not read may follow.
    reply.insert(reply.begin() + 9, {0x11, 0x22});
    reply[3] = 0x0E;
    EXPECT_TRUE(download::demo_chip_code_reply(reply.data(), reply.size()));
}

// The wait is 200 ms below 2400 baud, 100 ms from 2400 to below 4800, and 50 ms from there on. A
// rate of 0 falls into the slowest group.
TEST(DemoProbeWait, FollowsTheIspDemoProgramsBaudRate) {
    const struct {
        double baud;
        int ms;
    } cases[] = {{0, 200}, {1200, 200}, {2399, 200}, {2400, 100}, {4799, 100}, {4800, 50}, {115200, 50}};
    for (const auto &c : cases)
        EXPECT_EQ(download::demo_probe_wait_ms(c.baud), c.ms) << c.baud;
}

} // namespace
