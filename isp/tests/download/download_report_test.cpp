/*
 * Checks the texts shown around a download: elapsed time, count of successes, countdown and clock
 * frequencies. Each function is called directly with plain values and its result is compared with
 * the full expected text, so a change of wording or line breaks also fails here.
 */
#include "download/download_report.h"

#include <gtest/gtest.h>

namespace {

// Minutes are cut to two digits, not carried into hours: 6061 s is 101 min 1 s and shows as 01:01.
// A negative time shows as 00:00.
TEST(ElapsedText, MinutesAndSecondsKeepTheirLastTwoDigits) {
    const struct {
        int64_t seconds;
        const char *text;
    } cases[] = {{0, "00:00"},    {9, "00:09"},    {75, "01:15"},   {599, "09:59"},
                 {3599, "59:59"}, {6000, "00:00"}, {6061, "01:01"}, {-5, "00:00"}};
    for (const auto &c : cases) {
        EXPECT_EQ(download::elapsed_text(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

// The leading number is raised by one and the text after it is dropped; without a number the count
// starts from 0. A fraction is kept, so 2.5 becomes 3.5.
TEST(NextOkCount, CountsOnFromTheNumberInTheText) {
    const struct {
        const char *before;
        const char *after;
    } cases[] = {{"41", "42"},    {"", "1"},    {"0", "1"},          {" 7 ", "8"},
                 {"12abc", "13"}, {"abc", "1"}, {"99999", "100000"}, {"2.5", "3.5"}};
    for (const auto &c : cases) {
        EXPECT_EQ(download::next_ok_count(QString::fromUtf8(c.before)), QString::fromUtf8(c.after))
            << c.before;
    }
}

TEST(CountdownText, ShowsTheReportThenTheSecondsLeftInBothLanguages) {
    const QString report = QStringLiteral("\nProgram OK / 下载 OK");
    EXPECT_EQ(download::countdown_text(report, 5),
              report + QStringLiteral("\n\nProgram succeed. / 下载成功.\n\n"
                                      "After a few seconds re-connect will continue.  5\n\n"
                                      "Chinese:几秒钟后将继续下载下一个 MCU...  5"));
}

// At double speed the external clock is half the internal one, so 24 MHz gives 12 MHz; otherwise
// the two are equal. An empty letter gets both lines, as A and C do.
TEST(ClockLines, LetterBHasOnlyTheInternalClockOthersHalveTheExternalAtDoubleSpeed) {
    EXPECT_EQ(download::clock_lines(QStringLiteral("B"), 11059200.0f, false),
              QStringList{QStringLiteral("Internal clock:11.0592MHz./内部时钟频率:11.0592M.")});
    EXPECT_EQ(download::clock_lines(QStringLiteral("C"), 24000000.0f, true),
              (QStringList{QStringLiteral("Internal clock:24MHz./内部时钟频率:24M."),
                           QStringLiteral("External clock:12MHz./外部时钟频率:12M.")}));
    EXPECT_EQ(download::clock_lines(QStringLiteral("A"), 12000000.0f, false),
              (QStringList{QStringLiteral("Internal clock:12MHz./内部时钟频率:12M."),
                           QStringLiteral("External clock:12MHz./外部时钟频率:12M.")}));
    EXPECT_EQ(download::clock_lines(QString(), 5500000.0f, false).size(), 2);
}

} // namespace
