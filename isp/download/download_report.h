// Texts of the download report that are pure arithmetic on values: the time taken, the success
// counter, the Re-Download countdown screen and the clock lines of a connected chip.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace download {

// Whole seconds as "mm:ss", minutes and seconds each cut to their last two digits (75 gives
// "01:15"; 6000 gives "00:00", as the tool always showed it).
QString elapsed_text(int64_t seconds);

// The counter text after one more success: its numeric value plus 1 ("41" -> "42", "" -> "1").
QString next_ok_count(const QString &count_text);

// The message box during one step of the Re-Download countdown: the report of the chip just done
// (`report`), then the countdown lines with `seconds_left`.
QString countdown_text(const QString &report, int seconds_left);

// The clock lines of a connected chip: the internal clock, and for every letter but "B" the external
// clock (half of it when the chip runs 6-clock).
QStringList clock_lines(const QString &protocol_letter, float chip_clock_hz, bool double_speed);

} // namespace download
