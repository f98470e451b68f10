/*
 * Pins down the exact results of the functions that build program frames, judge replies and plan
 * address ranges. The frame tests rebuild the expected bytes and check sum by hand, and the reply
 * tests vary one property at a time so that a refusal has a single cause. Others cover how a range
 * is split into blocks and a block into frames. Each test stands alone and needs no serial line.
 */
#include "link/program_frames.h"

#include <gtest/gtest.h>

#include <numeric>

namespace isp {
namespace {

TEST(ProgramFrames, BootLoaderFrameLayout) {
    uint8_t data[3] = {0x01, 0x02, 0xFF};
    auto f = programFrame(0x1234, data, 3, false);
    std::vector<uint8_t> want = {0x6A, 0x00, 15, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x03, 0x01, 0x02, 0xFF};
    // The start value 0u makes the sum run in unsigned, so carries survive until the cast keeps
    // the low byte: here 452 = 0x1C4 gives 0xC4.
    unsigned sum = std::accumulate(want.begin(), want.end(), 0u);
    want.push_back(uint8_t(sum));
    want.push_back(0x16);
    EXPECT_EQ(f, want);
    EXPECT_EQ(programFrame(0x1234, data, 3, true)[3], 0x30);
}

TEST(ProgramFrames, DemoFrameLayout) {
    uint8_t data[2] = {0x80, 0x90};
    auto f = demoProgramFrame(0x0200, data, 2, true);
    ASSERT_EQ(f.size(), 16u);
    EXPECT_EQ(f[4], 0xB4);
    EXPECT_EQ(f[3], 16);
    // Bytes 0..12 are everything ahead of the two sum bytes and the end byte. Unlike the boot
    // loader frame, this one carries 16 bits of the sum, high byte first.
    unsigned sum = std::accumulate(f.begin(), f.begin() + 13, 0u);
    EXPECT_EQ(f[13], sum >> 8);
    EXPECT_EQ(f[14], sum & 0xFF);
    EXPECT_EQ(f[15], 0x16);
    EXPECT_EQ(demoProgramFrame(0, data, 2, false)[4], 0xB3);
}

TEST(ProgramFrames, ReplyChecks) {
    std::vector<uint8_t> six = {0x68, 0x00, 0x06, 0x80, 0xEE, 0x16};
    EXPECT_TRUE(programReplyAccepted(six.data(), six.size(), 0x12)); // byte 4 is not looked at
    std::vector<uint8_t> seven = {0x68, 0x00, 0x07, 0x80, 0x12, 0x01, 0x16};
    EXPECT_TRUE(programReplyAccepted(seven.data(), seven.size(), 0x12));
    EXPECT_FALSE(programReplyAccepted(seven.data(), seven.size(), 0x13));
    std::vector<uint8_t> other = {0x68, 0x00, 0x06, 0x8D, 0xFB, 0x16};
    EXPECT_FALSE(programReplyAccepted(other.data(), other.size(), 0x12));
    std::vector<uint8_t> tooShort = {0x68, 0x00, 0x05, 0x80, 0x16};
    // The expected value 0x16 equals byte 4 here, so only the declared length of 5 can cause the
    // refusal.
    EXPECT_FALSE(programReplyAccepted(tooShort.data(), tooShort.size(), 0x16));
    EXPECT_FALSE(programReplyAccepted(seven.data(), 4, 0x12)); // fewer bytes held than declared

    std::vector<uint8_t> demo = {0x5A, 0xA5, 0x00, 0x0A, 0xB3, 0x01, 0x10, 0x00, 0x00, 0x16};
    EXPECT_TRUE(demoProgramReplyAccepted(demo.data(), demo.size(), 0x110));
    // The address comes back in bytes 5 and 6, high byte first; 0x10 matches the low byte alone
    // and is refused.
    EXPECT_FALSE(demoProgramReplyAccepted(demo.data(), demo.size(), 0x10));
}

// Both inputs matter: at 10 MHz, going from 115200 down to 2400 baud raises the wait from 1200 to
// 3000 ms, and at 115200 baud, going from 10 to 2 MHz raises it from 1200 to 4000 ms.
TEST(ProgramFrames, AnswerTimeFromClockAndBaud) {
    EXPECT_EQ(answerTimeoutMs(10e6, 2400), 3000);
    EXPECT_EQ(answerTimeoutMs(10e6, 115200), 1200);
    EXPECT_EQ(answerTimeoutMs(2e6, 115200), 4000);
    EXPECT_EQ(answerTimeoutMs(2e6, 1200), 5000);
    EXPECT_EQ(answerTimeoutMs(24e6, 9600), 1500);
    EXPECT_EQ(answerTimeoutMs(5e6, 4800), 2000);
    EXPECT_EQ(answerTimeoutMs(7e6, 57600), 1500);
}

TEST(ProgramFrames, SplitBlockFramesRestartOnMultiplesOf128) {
    // The first frame covers 0x40..0xBF, but the second restarts at 0x80 instead of 0xC0, so four
    // frames reach 0x1FF.
    auto f = blockFrames(true, 0x0040, 0x01FF, true);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].address, 0x0040u);
    EXPECT_EQ(f[0].count, 128);
    EXPECT_TRUE(f[0].retry);
    EXPECT_EQ(f[1].address, 0x0080u); // 0x80..0xBF go out twice
    EXPECT_FALSE(f[1].retry);
    EXPECT_EQ(f[3].address, 0x0180u);
    EXPECT_EQ(f[3].count, 128);

    auto tail = blockFrames(true, 0x0200, 0x027F, false);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].count, 128);
    auto one = blockFrames(false, 0x0100, 0x017F, false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, 128);
}

TEST(ProgramFrames, RangePlans) {
    // 128-byte blocks, family 0: five blocks in address order, the last one sent last.
    auto p = planRange(0x0000, 0x0100, 128, 0);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->oneBlock);
    EXPECT_FALSE(p->lastBlockFirst);
    EXPECT_EQ(p->leading.size(), 4u);
    EXPECT_EQ(p->lastBlock.first, 0x0200u);
    EXPECT_EQ(p->lastBlock.last, 0x027Fu);

    // 512-byte blocks, family 2: the tail 0x200..0x27F goes first, then 0..0x1FF.
    p = planRange(0x0000, 0x0100, 512, 2);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->lastBlockFirst);
    ASSERT_EQ(p->leading.size(), 1u);
    EXPECT_EQ(p->leading[0].last, 0x01FFu);
    EXPECT_EQ(p->lastBlock.first, 0x0200u);

    p = planRange(0xF000, 0xF0FF, 512, 2);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->oneBlock);

    // Out-of-range ends are held to the 64 KB; an empty range gives no plan.
    p = planRange(-5, 0x12345, 512, 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->start, 0u);
    EXPECT_EQ(p->lastBlock.last, 0xFFFFu);
    EXPECT_FALSE(planRange(0x10000, 0x10010, 128, 0));
}

TEST(ProgramFrames, SizeLimit) {
    SizeLimitInputs in{"QVX73C/LE58KD+", 2, 2048, false, 0xF7FF};
    // 0xF3FF + 1 is 62464 bytes, or 61 x 1024, hence the 61K in the notice; the limit lies 1K
    // below the given end 0xF7FF.
    EXPECT_EQ(sizeLimitEnd(in, 0xF7FF), 0xF3FF);
    EXPECT_EQ(sizeLimitNotice(0xF3FF)[0], "Enable 61K file size for this Version firmware.");
    EXPECT_EQ(sizeLimitNotice(0xF3FF)[2], "Chinese:此版本固件最多可编程 61K, 您的文件已超长，");
    in.dataFlashSize = 1024;
    EXPECT_FALSE(sizeLimitEnd(in, 0xF7FF));
    // Restored so that demo mode alone is what lifts the limit.
    in.dataFlashSize = 2048;
    in.demoMode = true;
    EXPECT_FALSE(sizeLimitEnd(in, 0xF7FF));
    SizeLimitInputs family0{"", 0, 2048, false, 0xFFFF};
    EXPECT_FALSE(sizeLimitEnd(family0, 0xFFFF));
    SizeLimitInputs x2{"QVX73LE516AD/X2", 1, 2048, false, 0xFBFF};
    EXPECT_EQ(sizeLimitEnd(x2, 0xFBFF), 0xF7FF);
}

TEST(ProgramFrames, ProgressFigures) {
    // Over 32K the address is shown as it is; over 64K it is divided by 256, with halves going to
    // the even neighbour.
    EXPECT_EQ(progressValue(0x0200, 0, 0x7FFF), 0x0200);
    EXPECT_EQ(progressValue(0x8080, 0, 0xFFFF), 128); // 128.5 -> 128
    EXPECT_EQ(progressValue(0x8180, 0, 0xFFFF), 130); // 129.5 -> 130
    EXPECT_EQ(kbyteText(512), ".500K");
    EXPECT_EQ(kbyteText(0x10000), "64.000K");
    EXPECT_EQ(kbyteText(1536 + 128), "1.625K");
}

} // namespace
} // namespace isp
