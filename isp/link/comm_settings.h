// The serial control's line settings text: "baud,parity,databits,stopbits", e.g. "1200,n,8,1".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace isp {

struct LineSettings {
    int baud = 9600;
    char parity = 'n';      // n, e, o, m, s
    int data_bits = 8;      // 5..8
    int stop_bits_x10 = 10; // 10, 15 or 20 (1, 1.5, 2)
};

// Parses a settings text; no result when any field is missing or outside the control's range.
std::optional<LineSettings> parse_line_settings(std::string_view text);

std::string format_line_settings(const LineSettings &s);

} // namespace isp
