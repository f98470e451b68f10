/*
 * Formats values handed in by the caller into report text and keeps no state between calls, so the
 * caller holds the count, the start time and the saved report.
 */
#include "download/download_report.h"

#include "link/legacy_numbers.h"

#include <cmath>

namespace download {

namespace {

QString last_two_digits(int64_t value) {
    // The zeros go in front before the cut: 5 becomes "005" and then "05", while 100 becomes
    // "00100" and then "00".
    return (QStringLiteral("00") + QString::number(value)).right(2);
}

// A megahertz value with as many digits as it needs (11.0592, 12, 5.5).
QString megahertz(double hz) {
    return QString::number(hz / 1000000.0, 'g', 15);
}

} // namespace

QString elapsed_text(int64_t seconds) {
    if (seconds < 0) {
        seconds = 0; // a clock set back during programming: not a negative duration
    }
    return last_two_digits(seconds / 60) + QLatin1Char(':') + last_two_digits(seconds % 60);
}

QString next_ok_count(const QString &count_text) {
    // 15 significant digits keep the count a plain integer up to 999999999999999; the next one
    // prints as "1e+15".
    return QString::number(isp::leadingNumber(count_text.toStdString()) + 1, 'g', 15);
}

QString countdown_text(const QString &report, int seconds_left) {
    const QString n = QString::number(seconds_left);
    // `report` must be the text without countdown lines, or they would pile up with each second.
    return report + QStringLiteral("\n\nProgram succeed. / 下载成功.") +
           QStringLiteral("\n\nAfter a few seconds re-connect will continue.  ") + n +
           QStringLiteral("\n\nChinese:几秒钟后将继续下载下一个 MCU...  ") + n;
}

QStringList clock_lines(const QString &protocol_letter, float chip_clock_hz, bool double_speed) {
    const QString internal = megahertz(chip_clock_hz);
    QStringList lines{QStringLiteral("Internal clock:") + internal + QStringLiteral("MHz./内部时钟频率:") +
                      internal + QStringLiteral("M.")};
    if (protocol_letter != QStringLiteral("B")) {
        // With double_speed, 24000000 Hz gives 24 internal and 12 external.
        const QString external = double_speed ? megahertz(chip_clock_hz / 2.0) : internal;
        lines << QStringLiteral("External clock:") + external + QStringLiteral("MHz./外部时钟频率:") +
                     external + QStringLiteral("M.");
    }
    return lines;
}

} // namespace download
