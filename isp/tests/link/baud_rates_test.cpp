/*
 * Tests the arithmetic behind choosing a baud rate. The measured timing words give the clock, the
 * clock and a maximum rate give a reload count, and the count is turned into the bytes of the test
 * and switch frames. The later tests cover the delay and clock codes in those frames and the
 * conversion of a reload between the two clock modes.
 */
#include "link/baud_rates.h"

#include <gtest/gtest.h>

namespace isp {
namespace {

TEST(BaudRates, ClockFromTimingWords) {
    std::array<uint16_t, 8> words;
    words.fill(5360);
    // The clock is (mean + 6) * 2061, here 5366 * 2061 = 11059326.
    EXPECT_FLOAT_EQ(clockFromTimingWords(words), 11059326.0f);
    // Mean 5360.5 rounds to the even 5360; 5361.5 to 5362.
    words = {5360, 5361, 5360, 5361, 5360, 5361, 5360, 5361};
    EXPECT_FLOAT_EQ(clockFromTimingWords(words), (5360 + 6) * 2061.0f);
    words = {5361, 5362, 5361, 5362, 5361, 5362, 5361, 5362};
    EXPECT_FLOAT_EQ(clockFromTimingWords(words), (5362 + 6) * 2061.0f);
}

// The count is the clock divided by 32 times the rate, rounded: 11059326 / (32 * 9600) gives 36.
// At 12 MHz the rate 38400 needs 9.77, and the rounded 10 is about 2.3 % off, which is accepted.
// For 57600 the quotient is 6.51, and 7 would be about 7 % off.
TEST(BaudRates, SearchTakesTheFastestAcceptableCandidate) {
    struct Case {
        int32_t clock;
        double maximum;
        int16_t reload;
        int32_t baud;
        int16_t index;
    } cases[] = {
        {11059326, 115200, 3, 115200, 11},
        {11059326, 9600, 36, 9600, 3},
        {12000000, 115200, 10, 38400, 9}, // 115200 and 57600 are too far off
        {24000000, 115200, 13, 57600, 10},
    };
    for (const Case &c : cases) {
        // Goes in as an exclusive upper bound on the candidate index and comes back as the index
        // chosen.
        int16_t maxNo = 12;
        int32_t baud = 0;
        float err = 99;
        EXPECT_EQ(calculateBaud(c.clock, maxNo, baud, err, c.maximum), c.reload) << c.clock;
        EXPECT_EQ(baud, c.baud);
        EXPECT_EQ(maxNo, c.index);
    }
    // The next search starts below the candidate just tried.
    int16_t maxNo = 9;
    int32_t baud = 0;
    float err = 0;
    // Handing back index 9 excludes 38400 itself, so a caller can step down after a failed
    // attempt. The next one, 28800, needs 13.02 counts.
    EXPECT_EQ(calculateBaud(12000000, maxNo, baud, err, 115200), 13);
    EXPECT_EQ(baud, 28800);
}

TEST(BaudRates, SearchWithoutCandidateLeavesItsOutputs) {
    int16_t maxNo = 12;
    int32_t baud = 77;
    float err = 5;
    // 100 kHz: every candidate needs fewer than 3 reload counts or is too far off.
    EXPECT_EQ(calculateBaud(100000, maxNo, baud, err, 115200), -1);
    EXPECT_EQ(maxNo, 12);
    EXPECT_EQ(baud, 77);
    // A bound of 0 leaves no candidate to try.
    maxNo = 0;
    EXPECT_EQ(calculateBaud(11059326, maxNo, baud, err, 115200), -1);
    // A bound past the list is cut to 12. The impossible clock makes the search find nothing, so
    // the cut value itself can be seen.
    maxNo = 40;
    calculateBaud(-5, maxNo, baud, err, 115200);
    EXPECT_EQ(maxNo, 12);
}

TEST(BaudRates, AcceptanceBoundsAreExclusive) {
    EXPECT_FALSE(candidateAcceptable({10, 0, -3.5f}));
    EXPECT_FALSE(candidateAcceptable({10, 0, 4.5f}));
    EXPECT_TRUE(candidateAcceptable({10, 0, -3.49f}));
    EXPECT_TRUE(candidateAcceptable({10, 0, 4.49f}));
    EXPECT_FALSE(candidateAcceptable({2, 0, 0.0f}));
    EXPECT_TRUE(candidateAcceptable({3, 0, 0.0f}));
    // 1000 Hz gives a quotient that rounds to 0. The error is then set to 100, far outside the
    // bounds, so the candidate is refused on both counts.
    BaudCandidate none = evaluateCandidate(1000, 115200);
    EXPECT_EQ(none.reload, 0);
    EXPECT_EQ(none.error, 100);
}

TEST(BaudRates, TestAndSwitchFramesOfTheWorkedExample) {
    // The timer counts up to overflow, so the pair holds 65536 - 36 = 0xFFDC.
    ReloadPair r = reloadBytes(36);
    EXPECT_EQ(r.hi, 0xFF);
    EXPECT_EQ(r.lo, 0xDC);
    // Bytes 1 and 2 hold the full frame length, 12. Byte 7 is twice the count, 72 or 0x48, and
    // byte 9 the clock code. The byte before the closing 0x16 is the low byte of the sum of those
    // before it: 0x3D1 gives 0xD1.
    EXPECT_EQ(baudTestFrame(r, 11059326, 2),
              (std::vector<uint8_t>{0x6A, 0x00, 0x0C, 0x8F, 0xFF, 0xDC, 0x00, 0x48, 0x28, 0x81, 0xD1, 0x16}));
    EXPECT_EQ(baudSwitchFrame(r, 9600, 11059326),
              (std::vector<uint8_t>{0x6A, 0x00, 0x0B, 0x8E, 0xFF, 0xDC, 0x00, 0x48, 0x17, 0x3D, 0x16}));
}

TEST(BaudRates, SwitchDelayByteAndTheSixtyEightMegahertzRules) {
    struct Case {
        int32_t rate;
        uint8_t d;
    } cases[] = {{1200, 38}, {2400, 35}, {4800, 30}, {9600, 23}, {115200, 23}};
    for (const Case &c : cases)
        EXPECT_EQ(baudSwitchFrame(reloadBytes(10), c.rate, 11e6)[8], c.d) << c.rate;
    // Twice the 23 used for the same rate at 11 MHz. The test frame's byte 8 doubles likewise,
    // from 40 to 80.
    EXPECT_EQ(baudSwitchFrame(reloadBytes(10), 9600, 70e6)[8], 46);
    EXPECT_EQ(baudTestFrame(reloadBytes(10), 70e6, 2)[8], 80);
    EXPECT_EQ(baudTestFrame(reloadBytes(10), 35e6, 2)[8], 40);
    // A low byte of 0 would give 512: X is capped at 254 (test) and 255 (switch).
    EXPECT_EQ(baudTestFrame(reloadBytes(256), 11e6, 2)[7], 254);
    EXPECT_EQ(baudSwitchFrame(reloadBytes(256), 1200, 11e6)[7], 255);
}

// The clocks lie on either side of the steps, which differ by family: 5 MHz and 14.4 MHz share a
// code in family 1, while 6 MHz and 10 MHz do in family 2. A faster clock has the lower code, and
// family 0 gets 0.
TEST(BaudRates, ClockCodesPerFamily) {
    struct Case {
        double clock;
        int family;
        uint8_t code;
    } cases[] = {{4.4e6, 1, 0x83}, {5e6, 1, 0x82},    {14.4e6, 1, 0x82}, {15e6, 1, 0x81},
                 {30e6, 1, 0x80},  {5.4e6, 2, 0x83},  {6e6, 2, 0x82},    {10e6, 2, 0x82},
                 {11e6, 2, 0x81},  {19.4e6, 2, 0x81}, {20e6, 2, 0x80},   {40e6, 0, 0x00}};
    for (const Case &c : cases)
        EXPECT_EQ(clockCode(c.clock, c.family), c.code) << c.clock << " family " << c.family;
}

TEST(BaudRates, ReloadPairsOfBothClockModes) {
    // Negotiated in 12-clock mode with n = 36: the 6-clock pair doubles the count.
    ClockModeReloads normal = otherSpeedReload(reloadBytes(36), false);
    // The pair passed in returns unchanged in the slot of its own mode. The other is worked out to
    // keep the same rate, since the timer runs twice as fast in 6-clock mode.
    EXPECT_EQ(normal.normal.lo, 0xDC);
    EXPECT_EQ(normal.doubleSpeed.hi, 0xFF);
    EXPECT_EQ(normal.doubleSpeed.lo, 256 - 72);
    // Negotiated in 6-clock mode with n = 3: the 12-clock pair halves it, halves to even (1.5 -> 2).
    ClockModeReloads fast = otherSpeedReload(reloadBytes(3), true);
    EXPECT_EQ(fast.doubleSpeed.lo, 256 - 3);
    EXPECT_EQ(fast.normal.lo, 256 - 2);
}

} // namespace
} // namespace isp
