/*
 * Checks how status and option replies are decoded and how their codes turn into texts, sizes and
 * labels. The status tests build most of their frames with statusFrame() and vary the declared
 * length, because that length decides which fields count as present. The later tests feed codes,
 * version texts and option bytes straight into the text and table functions, without a frame.
 */
#include "link/status_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace isp {
namespace {

// A status frame of declared length `length` whose bytes 20.. are `tail`, with its sum and end byte.
std::vector<uint8_t> statusFrame(uint8_t length, std::vector<uint8_t> tail) {
    // The length must be at least 22, so that the timing pairs in bytes 4..19 end before the sum.
    std::vector<uint8_t> f(length, 0);
    f[0] = 0x68;
    f[2] = length;
    for (int i = 0; i < 8; ++i) {
        f[4 + 2 * i] = 0x14; // 5360 = 0x14F0
        f[5 + 2 * i] = 0xF0;
    }
    // The tail is cut where the sum begins: with length 24 only bytes 20 and 21 are filled and
    // further entries are dropped.
    for (size_t i = 0; i < tail.size() && 20 + i < size_t(length - 2); ++i)
        f[20 + i] = tail[i];
    unsigned sum = 0;
    for (int i = 0; i < length - 2; ++i)
        sum += f[i];
    f[length - 2] = uint8_t(sum);
    f[length - 1] = 0x16;
    return f;
}

TEST(StatusFrame, FieldsPresentFollowByteTwo) {
    // Bytes 22 and 23 are already the sum and the end byte, which leaves no room for options or a
    // chip code.
    auto f24 = statusFrame(24, {0x28, 'C'});
    auto s = decodeStatusFrame(f24.data(), f24.size());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->hasCode);
    EXPECT_EQ(s->timing[3], 5360);

    auto f28 = statusFrame(28, {0x28, 'C', 0xEF, 0xF1, 0x05, 0x81});
    s = decodeStatusFrame(f28.data(), f28.size());
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->hasCode && s->hasSubcode && s->hasCapability);
    EXPECT_EQ(s->chipCode, 0xF1);
    EXPECT_EQ(s->subcode, 0x05);
    EXPECT_EQ(s->capability, 0x81);
    EXPECT_EQ(s->options, 0xEF);

    // Version 2.5: the capability byte is not used even in a long frame.
    auto f25 = statusFrame(28, {0x25, 'C', 0xEF, 0xF1, 0x05, 0x81});
    s = decodeStatusFrame(f25.data(), f25.size());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->hasCapability);

    // At length 27, byte 24 is the subcode and byte 25 the sum, one byte short of a capability.
    auto f26 = statusFrame(27, {0x28, 'C', 0xEF, 0xF0, 0x01});
    s = decodeStatusFrame(f26.data(), f26.size());
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->hasSubcode);
    EXPECT_FALSE(s->hasCapability);
}

TEST(StatusFrame, AFrameTooShortForItsAnnouncedFieldsIsNoAnswer) {
    // Byte 2 = 25 announces bytes 20..23, but in a frame of 25 bytes byte 23 is the sum.
    auto f = statusFrame(25, {0x28, 'C', 0xEF});
    EXPECT_FALSE(decodeStatusFrame(f.data(), f.size()));
    // Held bytes fewer than the declared length (stale buffer contents behind) are no answer either.
    auto g = statusFrame(28, {0x28, 'C', 0xEF, 0xF1, 0x05, 0x81});
    EXPECT_FALSE(decodeStatusFrame(g.data(), 20));
    std::vector<uint8_t> tiny = {0x68, 0x00, 0x06, 0x80, 0xEE, 0x16};
    EXPECT_FALSE(decodeStatusFrame(tiny.data(), tiny.size()));
}

TEST(StatusFrame, OptionReplyNeedsBytesElevenToThirteen) {
    // Byte 14 holds 0 although the bytes before it add up to 0x20 in the low byte: this decoder
    // reads its fields without judging the sum.
    std::vector<uint8_t> r = {0x68, 0, 16, 0x50, 0, 0, 0, 0, 0, 0, 0, 0x28, 'C', 0xED, 0, 0x16};
    auto o = decodeOptionReply(r.data(), r.size());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->version, 0x28);
    EXPECT_EQ(o->letter, 'C');
    EXPECT_EQ(o->options, 0xED);
    // Here byte 4 is the sum 0xBE and the frame ends at byte 5, so bytes 11..13 do not exist.
    std::vector<uint8_t> shortReply = {0x68, 0x00, 0x06, 0x50, 0xBE, 0x16};
    EXPECT_FALSE(decodeOptionReply(shortReply.data(), shortReply.size()));
}

TEST(StatusFrame, ModelTextsFromChipCodes) {
    EXPECT_EQ(chipModelText("F1", "05"), "QVX73C/LE55KD+");
    EXPECT_EQ(chipModelText("F0", "04"), "QVX73C/LE53KC");
    EXPECT_EQ(chipModelText("F0", "03"), "");
    EXPECT_EQ(chipModelText("56", ""), "QVX73LE516AD/X2");
    // With chip code 0A the unrelated subcode 77 is passed over, whereas F0 with the unlisted 03
    // yields an empty text.
    EXPECT_EQ(chipModelText("0A", "77"), "QVX73LV516PCA");
    EXPECT_EQ(chipModelText("99", ""), "");
    EXPECT_EQ(hexByte(0x0A), "0A");
}

TEST(StatusFrame, VersionTextsAndTables) {
    EXPECT_EQ(firmwareVersionText(0x28), "2.8");
    EXPECT_EQ(firmwareVersionText(0x3A), "3.A");
    EXPECT_EQ(firmwareVersionText(0x00), "");
    // Both sizes fit 1024 + 512 x the low two bits: 0x81 gives 1, so 1536, and 0x03 gives 3, so
    // 2560.
    EXPECT_EQ(dataFlashSizeFromCapability(0x81), 1536);
    EXPECT_EQ(dataFlashSizeFromCapability(0x03), 2560);
    EXPECT_TRUE(modelHasFixedDataFlash("QVX73LE61KD+"));
    EXPECT_FALSE(modelHasFixedDataFlash("QVX73C58KD+"));
    // Neighbouring indexes catch the places where the size changes: 18/19, 24/25, 25/26 and 26/27.
    struct Case {
        int index, size;
    } cases[] = {{10, 2048}, {18, 2048}, {19, 1024}, {24, 1024},
                 {25, 2048}, {26, 1024}, {27, 2048}, {0, 2048}};
    for (const Case &c : cases)
        EXPECT_EQ(eraseSizeForVersionIndex(c.index), c.size) << c.index;
    EXPECT_FALSE(frameHeaderForVersionIndex(26));
}

// An empty model text leaves out its line. That is why letter A has three lines here and letter C
// at 2.7 has four, against nine with a model at 2.8.
TEST(StatusFrame, ReportLinesPerLetter) {
    auto a = chipReportLines("", "2.1", 'A', 0x08);
    EXPECT_TRUE(a.doubleSpeed);
    EXPECT_EQ(a.lines, (std::vector<std::string>{"MCU Firmware Version: 2.1A", "Chinese:MCU 固件版本号: 2.1A",
                                                 "Double speed: Yes"}));
    auto b = chipReportLines("QVX73LE516AD/X2", "2.4", 'B', 0x00);
    EXPECT_FALSE(b.doubleSpeed);
    EXPECT_EQ(b.lines.front(), "MCU Type is: QVX73LE516AD/X2");
    EXPECT_EQ(b.lines.back(), "Double speed: Unknown");

    auto c = chipReportLines("QVX73C/LE55KD+", "2.8", 'C', 0xFE);
    EXPECT_TRUE(c.doubleSpeed);
    ASSERT_EQ(c.lines.size(), 9u);
    EXPECT_EQ(c.lines[3], "  Double speed (6 clock) / 双倍速:       Yes");
    EXPECT_EQ(c.lines[4], "  OSCDN (OSC Control) / 振荡器控制:   full gain");
    EXPECT_EQ(c.lines[5], "  下载时 P1.0, P1.1 须短路到地:          No");
    EXPECT_EQ(c.lines[8], "  用户软件启动看门狗后, 复位关看门狗(单片机新版本C版有效)");
    // Before 2.8 only the double-speed and oscillator lines follow the version.
    EXPECT_EQ(chipReportLines("", "2.7", 'C', 0xFF).lines.size(), 4u);
}

TEST(StatusFrame, TestOptionLabelsPerLetter) {
    auto c = chipInfoLabels("QVX73C/LE58KD+", "2.6", "C", 0x01);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].top, 700);
    EXPECT_EQ(c[0].width, 4900);
    EXPECT_TRUE(c[1].belowModel);
    EXPECT_EQ(c[1].caption, "MCU Firmware Version / MCU 固件版本号: 2.6C");
    EXPECT_EQ(c[2].caption, "Double speed (6 clock) / 双倍速:       No");
    EXPECT_EQ(c[2].top, 1200);
    // Option labels are 230 apart, so the sixth one lies at 2350.
    EXPECT_EQ(c[7].top, 1200 + 5 * 230);
    EXPECT_EQ(c[7].caption, "用户软件启动看门狗后,只有停电关看门狗(MCUC新版C版有效)");

    auto a = chipInfoLabels("", "", "A", 0x08);
    ASSERT_EQ(a.size(), 1u); // no model text, no version: only the double-speed label
    EXPECT_EQ(a[0].caption, "Double speed (6 clock) / 双倍速:       Yes");
    EXPECT_EQ(a[0].top, 1500);
}

} // namespace
} // namespace isp
