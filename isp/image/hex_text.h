// Reading and writing the hexadecimal and decimal texts of the tool's text boxes.
// Every box holds its value as text; these helpers give the one reading of such a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvx {

// The text without blanks (spaces and tabs) at either end.
std::string_view trim_blanks(std::string_view text);

// Value of a hexadecimal digit, -1 for any other character.
int hex_digit_value(char c);

// True when the text is not empty and holds only the digits 0 to 9.
bool all_decimal_digits(std::string_view text);

// The trimmed text's last `width` characters read as hexadecimal; a shorter text counts as
// zero-padded on the left (an empty text is 0). Empty when one of those characters is no hex digit.
std::optional<int32_t> hex_tail_value(std::string_view text, int width);

// The whole trimmed text read as an unsigned hexadecimal number (an empty text is 0). Empty when a
// character is no hex digit or the value does not fit in 31 bits.
std::optional<int32_t> hex_whole_value(std::string_view text);

// Upper-case hexadecimal form of the value, zero-padded on the left and cut to its last `width` digits.
std::string hex_field(uint32_t value, int width);

} // namespace qvx
