/*
 * Pins how numbers are read from text and narrowed to integers. There are two readers: a full one
 * that skips inner blanks and takes exponents, and a plain one that stops at either. Version
 * indexes build on the full reading and whole numbers on the plain one, so the same text can give
 * different results. Out-of-range values end at a limit instead of overflowing.
 */
#include "link/legacy_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace isp {
namespace {

TEST(LegacyNumbers, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        double in;
        int64_t out;
    } cases[] = {{2.5, 2},    {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2},
                 {2.5001, 3}, {0.5, 0}, {1.5, 2},   {20.8, 21}};
    for (const Case &c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    // Out of range: the nearest end, never undefined.
    EXPECT_EQ(roundHalfEven(1e300), INT64_MAX);
    EXPECT_EQ(roundHalfEven(-1e300), INT64_MIN);
    EXPECT_EQ(roundHalfEven(std::numeric_limits<double>::infinity()), INT64_MAX);
    // NaN has no nearest end, so it is given a fixed result of 0.
    EXPECT_EQ(roundHalfEven(std::nan("")), 0);
}

TEST(LegacyNumbers, ReadsTheNumberAtTheStartOfAText) {
    struct Case {
        const char *text;
        double value;
    } cases[] = {{"9600,n,8,1", 9600}, {"115200", 115200}, {"2.8", 2.8},      {"3.A", 3},     {"", 0},
                 {"abc", 0},           {"  12 34x", 1234}, {"-1.5e2z", -150}, {"1.2.3", 1.2}, {"0.0", 0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

// The edit boxes read numbers more narrowly; each row shows where the two readings part.
TEST(LegacyNumbers, PlainReadingOfTheEditBoxes) {
    // The plain reader stops at E, D or an inner blank, wants the sign right before the digits,
    // and skips leading spaces and tabs but not a newline.
    struct Case {
        const char *text;
        double full;
        double plain;
    } cases[] = {
        {"1E3", 1000, 1},        {"2d1x", 20, 2},   {"  12 34x", 1234, 12}, {"\n7", 7, 0}, {"- 5", -5, 0},
        {" \t-2.5", -2.5, -2.5}, {"+.5", 0.5, 0.5}, {"3.A", 3, 3},          {"", 0, 0},    {"x1", 0, 0},
        {"1.2.3", 1.2, 1.2},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.full) << c.text;
        EXPECT_DOUBLE_EQ(leadingPlainNumber(c.text), c.plain) << c.text;
    }
}

TEST(LegacyNumbers, WholeNumberRoundsAndLimits) {
    // These go through the plain reader, so "1E3" is 1. Halves round to even and the result is
    // held within plus or minus 1000000000.
    struct Case {
        const char *text;
        int32_t value;
    } cases[] = {{"2.5", 2},
                 {"3.5", 4},
                 {"-2.5", -2},
                 {"1.4", 1},
                 {"x", 0},
                 {"1E3", 1},
                 {"99999999999", 1000000000},
                 {"-99999999999999999999999", -1000000000},
                 {" 7 ", 7}};
    for (const Case &c : cases)
        EXPECT_EQ(wholeNumber(c.text), c.value) << c.text;
}

TEST(LegacyNumbers, VersionIndexComparesTenthsOfAVersion) {
    // The index is the number times ten; "3.A" reads as 3 and gives 30.
    EXPECT_EQ(versionIndex("2.8"), 28);
    EXPECT_EQ(versionIndex("2.7"), 27);
    EXPECT_EQ(versionIndex("3.A"), 30);
    EXPECT_EQ(versionIndex(""), 0);
    // A leading number too large for the index gives its largest value, never an overflow.
    EXPECT_EQ(versionIndex("214748364.6"), 2147483646);
    // 220000000 * 10 is beyond 2147483647, and 1E400 is already infinite as a double.
    EXPECT_EQ(versionIndex("220000000"), INT32_MAX);
    EXPECT_EQ(versionIndex("1E400"), INT32_MAX);
    EXPECT_EQ(versionIndex("-1E400"), INT32_MIN);
    EXPECT_EQ(endSuffix("09:05:07"), " (End: 09:05:07)");
}

TEST(LegacyNumbers, SaturatedConversionsKeepToTheirType) {
    // The fraction is cut towards zero, where roundHalfEven would give 13.
    EXPECT_EQ(saturatedInt32(12.9), 12);
    EXPECT_EQ(saturatedInt32(-12.9), -12);
    EXPECT_EQ(saturatedInt32(3e9), INT32_MAX);
    EXPECT_EQ(saturatedInt32(-3e9), INT32_MIN);
    EXPECT_EQ(saturatedInt32(std::nan("")), 0);
    // A plain narrowing would wrap 65536 to 0 and -40000 to 25536.
    EXPECT_EQ(saturatedInt16(65536), INT16_MAX);
    EXPECT_EQ(saturatedInt16(-40000), INT16_MIN);
    EXPECT_EQ(saturatedInt16(-5), -5);
}

} // namespace
} // namespace isp
