/*
 * Pins the exact bytes sent to the chip and the decisions behind them: how many sectors to erase,
 * which option bits to clear and whether the options must be sent at all. The frames share one
 * layout: 0x6A, 0x00, the length of the whole frame, a command, its data, a one-byte sum and 0x16.
 * An option byte worked out from the choices goes into the options frame, which clears bit 1 on
 * the way, so the skip rule compares against that cleared value.
 */
#include "link/boot_commands.h"

#include <gtest/gtest.h>

namespace isp {
namespace {

TEST(BootCommands, FixedFrames) {
    // The sum is the low byte of all bytes before it: 0x6A + 0x06 + 0x50 = 0xC0, and the erase
    // frame's 0x173 gives 0x73.
    EXPECT_EQ(optionReadFrame(), (std::vector<uint8_t>{0x6A, 0x00, 0x06, 0x50, 0xC0, 0x16}));
    EXPECT_EQ(eraseFrame(0x7E), (std::vector<uint8_t>{0x6A, 0x00, 0x07, 0x84, 0x7E, 0x73, 0x16}));
    EXPECT_EQ(commandFrame(0x80, {}), (std::vector<uint8_t>{0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}));
}

TEST(BootCommands, EraseSectorCountPerModel) {
    // In the capped rows a sector is 512 bytes: 0x07FF / 512 = 3, so sectors 0 to 3 make 4.
    struct Case {
        const char *model;
        int flash;
        int version;
        const char *letter;
        int32_t end;
        int n;
    } cases[] = {
        {"QVX73C516KD", 0, 28, "A", 0xFFFF, 255}, // family 0 models erase everything
        {"QVX73C52PCA", 0, 20, "A", 0x0100, 255},
        {"QVX73LE516AD", 1024, 24, "B", 0xF000, 126},
        {"QVX73LE516AD", 0, 24, "B", 0xF000, 128},
        {"QVX73LE58AD", 2048, 24, "B", 0x1000, 64},
        {"QVX73LE52AD", 2048, 24, "B", 0x1000, 16},
        {"QVX73C51KC", 1024, 27, "C", 0x0FFF, 28},
        {"QVX73C54KD+", 2048, 27, "C", 0x07FF, 122}, // 2.7: no cap
        {"QVX73C54KD+", 2048, 28, "B", 0x07FF, 122}, // not letter C: no cap
        {"QVX73C54KD+", 2048, 28, "C", 0x07FF, 4},   // capped to the sector holding the end
        {"QVX73LE55KD+", 0, 30, "C", 0x4FFF, 40},
        // A range ending below 0x027F is still programmed up to 0x027F: those sectors are erased too.
        {"QVX73C54KD+", 2048, 28, "C", 0x0100, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eraseSectorCount({c.model, c.flash, c.version, c.letter, c.end}), c.n)
            << c.model << " " << c.end;
}

TEST(BootCommands, OptionBytes) {
    OptionChoices defaults;
    EXPECT_EQ(optionByteFamily2(2, defaults), 0xEF);
    EXPECT_EQ(optionByteFamily2(0, defaults), 0xFF);
    // Six choices clear six bits of 0xFF and leave bits 5 and 1, hence 0x22.
    OptionChoices all{true, true, true, true, true, true};
    EXPECT_EQ(optionByteFamily2(2, all), 0x22);
    OptionChoices none{false, false, false, false, false, false};
    EXPECT_EQ(optionByteFamily2(2, none), 0xFF);

    OptionChoices ds;
    ds.doubleSpeed = true;
    EXPECT_EQ(optionByteFamily0(0, "QVX73C58KD", ds), 0x48);
    EXPECT_EQ(optionByteFamily0(0, "QVX73C52PCA", defaults), 0x20);
    EXPECT_EQ(optionByteFamily0(2, "QVX73C52PCA", defaults), 0xFF);
}

TEST(BootCommands, OptionsFrames) {
    EXPECT_EQ(optionsFrameFamily0(0x48), (std::vector<uint8_t>{0x6A, 0x00, 0x07, 0x8D, 0x48, 0x46, 0x16}));
    auto f = optionsFrameFamily2(0xEF, 0xFF, 0xFD);
    EXPECT_EQ(f, (std::vector<uint8_t>{0x6A, 0x00, 0x09, 0x8D, 0xED, 0xFF, 0xFD,
                                       uint8_t(0x6A + 0x09 + 0x8D + 0xED + 0xFF + 0xFD), 0x16}));
}

TEST(BootCommands, SkipRuleUsesOnlyThisChipsOptions) {
    EXPECT_TRUE(chipAlreadyHoldsOptions(true, 0xED, 0xEF));
    EXPECT_FALSE(chipAlreadyHoldsOptions(true, 0xEF, 0xEF)); // bit 1 set: the frame goes out
    // 0xEE with bit 1 cleared is 0xEC, which differs from the 0xED held.
    EXPECT_FALSE(chipAlreadyHoldsOptions(true, 0xED, 0xEE));
    EXPECT_FALSE(chipAlreadyHoldsOptions(false, 0xED, 0xEF)); // options not reported by this chip
}

} // namespace
} // namespace isp
