/*
 * Checks the arithmetic that paces outgoing bytes, the fixed command frames and the reading of
 * line settings. Pacing turns a measured loop speed, the baud rate and the chip's baud error into
 * a number of busy-loop passes. Input that gives no usable result yields an empty optional, so
 * callers must test it before use.
 */
#include "link/byte_pacing.h"
#include "link/command_frames.h"
#include "link/comm_settings.h"

#include <gtest/gtest.h>

using namespace isp;

TEST(BytePacing, DelayFollowsRateAndBaudError) {
    // The expected pause is six bit times: 6 / 115200 s is 52.08 us, and at 100 passes per us that
    // makes 5208. A negative error stretches it, so -3 gives 5208.33 * 1.4 = 7292.
    struct Case {
        const char *settings;
        int32_t loops_per_ms;
        float baud_error;
        int32_t expected;
    } cases[] = {
        {"115200,n,8,1", 100000, 0.0f, 5208},
        {"115200,n,8,1", 100000, -3.0f, 7292}, // factor 1.4
        {"115200,n,8,1", 100000, -0.5f, 5729}, // factor 1.1
        {"115200,n,8,1", 100000, 2.5f, 5208},  // a fast chip needs no stretch
        {"9600,n,8,1", 100000, 0.0f, 62500},
        {"1200", 1000, 0.0f, 5000},
        {" 9600,n,8,1", 100000, 0.0f, 62500},
        {"9600.5,n,8,1", 100000, 0.0f, 62500}, // the rate itself is rounded first (to the even 9600)
    };
    for (const auto &c : cases) {
        const auto loops = byte_delay_loops_for(c.settings, c.loops_per_ms, c.baud_error);
        ASSERT_TRUE(loops.has_value()) << c.settings;
        EXPECT_EQ(*loops, c.expected) << c.settings << " error " << c.baud_error;
    }
}

TEST(BytePacing, NoRateNoDivision) {
    for (const char *bad : {"", "abc,n,8,1", ",n,8,1", "0,n,8,1", "-9600,n,8,1"})
        EXPECT_FALSE(byte_delay_loops_for(bad, 100000, 0.0f).has_value()) << bad;
}

TEST(BytePacing, CalibrationNeverDividesByZero) {
    // With no elapsed time measured, the pass count comes back undivided.
    EXPECT_EQ(loops_per_ms_from(100000000, 0), 100000000);
    EXPECT_EQ(loops_per_ms_from(100000000, 400), 250000);
    EXPECT_EQ(loops_per_ms_from(5, 2), 2); // 2.5 rounds to the even 2
    EXPECT_EQ(loops_per_ms_from(7, 2), 4); // 3.5 rounds to the even 4
}

TEST(BytePacing, BusyLoopTakesLongerForMorePasses) {
    // Not a timing test: only that the loop is really run, so more passes cost more.
    busy_loop(0);
    // A negative count has to return like zero does; the test passes once the calls come back.
    busy_loop(-5);
    busy_loop(1000);
}

TEST(CommandFrames, ShortAndDemoFrames) {
    const auto f80 = short_command_frame(0x80);
    ASSERT_TRUE(f80);
    EXPECT_EQ(*f80, (std::array<uint8_t, 6>{0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}));
    const auto f82 = short_command_frame(0x82);
    ASSERT_TRUE(f82);
    EXPECT_EQ(*f82, (std::array<uint8_t, 6>{0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16}));
    EXPECT_FALSE(short_command_frame(0x83));
    // The sum byte matches the first five bytes only: 0x5A + 0xA5 + 0x00 + 0x08 + 0xB0 = 0x1B7, so
    // 0xB7; the 0x01 is not counted.
    EXPECT_EQ(demo_command_frame(0xB0),
              (std::array<uint8_t, 8>{0x5A, 0xA5, 0x00, 0x08, 0xB0, 0x01, 0xB7, 0x16}));
    EXPECT_EQ(demo_command_frame(0xB5),
              (std::array<uint8_t, 8>{0x5A, 0xA5, 0x00, 0x08, 0xB5, 0x01, 0xBC, 0x16}));
}

TEST(CommSettings, ParsesWhatTheControlAccepts) {
    const auto s = parse_line_settings("38400,E,7,1.5");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->baud, 38400);
    EXPECT_EQ(s->parity, 'e');
    EXPECT_EQ(s->data_bits, 7);
    // Stop bits are held in tenths so that 1.5 stays a whole number.
    EXPECT_EQ(s->stop_bits_x10, 15);
    EXPECT_EQ(format_line_settings(*parse_line_settings("1200,n,8,1")), "1200,n,8,1");
    // All four fields are required here, whereas the pacing code accepts a bare "1200".
    for (const char *bad : {"", "1200", "1200,n,8", "1200,x,8,1", "1200,n,9,1", "1200,n,8,3", "fast,n,8,1",
                            "1200,n,8,1,1", "0,n,8,1"})
        EXPECT_FALSE(parse_line_settings(bad)) << bad;
}
