#include "link/legacy_numbers.h"

#include <gtest/gtest.h>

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

TEST(LegacyNumbers, VersionIndexComparesTenthsOfAVersion) {
    EXPECT_EQ(versionIndex("2.8"), 28);
    EXPECT_EQ(versionIndex("2.7"), 27);
    EXPECT_EQ(versionIndex("3.A"), 30);
    EXPECT_EQ(versionIndex(""), 0);
    EXPECT_EQ(endSuffix("09:05:07"), " (End: 09:05:07)");
}

} // namespace
} // namespace isp
