/*
 * Text helpers for hex and decimal input: the two parsers trim blanks, then build the value digit
 * by digit and give no value at the first character that is no hex digit. Blank text parses as 0,
 * not as a failure.
 */
#include "image/hex_text.h"

namespace qvx {

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool all_decimal_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<int32_t> hex_tail_value(std::string_view text, int width) {
    text = trim_blanks(text);
    // Keeps the rightmost characters: width 4 turns 12345 into 2345. A width of 0 or less keeps
    // all.
    if (width > 0 && text.size() > static_cast<size_t>(width))
        text.remove_prefix(text.size() - static_cast<size_t>(width));
    // Seven digits reach at most 0xFFFFFFF, which fits int32_t; eight might not.
    if (text.size() > 7)
        return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        const int d = hex_digit_value(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

std::optional<int32_t> hex_whole_value(std::string_view text) {
    text = trim_blanks(text);
    int64_t value = 0;
    for (char c : text) {
        const int d = hex_digit_value(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
        // Checked after each digit, so the 64-bit value cannot overflow, and leading zeros may be
        // of any number.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::string hex_field(uint32_t value, int width) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(static_cast<size_t>(width), '0');
    // Fills from the right; digits beyond the width are dropped, so 0x12345 at width 4 gives 2345.
    for (int i = width - 1; i >= 0 && value != 0; --i) {
        out[static_cast<size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

} // namespace qvx
