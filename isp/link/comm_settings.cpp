/*
 * Converts between the settings text and its four fields. Parsing splits at the commas, trims each
 * part and checks the fields from left to right, giving up at the first bad one, so a caller never
 * gets a half-filled result.
 */
#include "link/comm_settings.h"

#include <cctype>
#include <vector>

namespace isp {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The control takes only plain digits in a numeric field: no sign, point or blank.
std::optional<int> digits_only_number(std::string_view s) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

std::optional<LineSettings> parse_line_settings(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Empty parts are kept: "9600,n,8," still yields four, and the empty last one is refused
        // as stop bits.
        parts.push_back(trim(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings s;
    const auto baud = digits_only_number(parts[0]);
    if (!baud || *baud <= 0)
        return std::nullopt;
    s.baud = *baud;
    if (parts[1].size() != 1)
        return std::nullopt;
    // Capitals are accepted but stored in lower case, so later comparisons need only one form.
    const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(parts[1][0])));
    if (p != 'n' && p != 'e' && p != 'o' && p != 'm' && p != 's')
        return std::nullopt;
    s.parity = p;
    const auto bits = digits_only_number(parts[2]);
    if (!bits || *bits < 5 || *bits > 8)
        return std::nullopt;
    s.data_bits = *bits;
    // Compared as text, so "1.0" or "02" is refused.
    if (parts[3] == "1")
        s.stop_bits_x10 = 10;
    else if (parts[3] == "1.5")
        s.stop_bits_x10 = 15;
    else if (parts[3] == "2")
        s.stop_bits_x10 = 20;
    else
        return std::nullopt;
    return s;
}

// A stop value other than 15 or 20 is written as 1.
std::string format_line_settings(const LineSettings &s) {
    std::string stop = s.stop_bits_x10 == 15 ? "1.5" : s.stop_bits_x10 == 20 ? "2" : "1";
    return std::to_string(s.baud) + "," + std::string(1, s.parity) + "," + std::to_string(s.data_bits) + "," +
           stop;
}

} // namespace isp
