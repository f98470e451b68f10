/*
 * Turns text and floating-point values into bounded integers. One private scanner collects the
 * characters that belong to a number and lets strtod convert them; the two public readers differ
 * just in the mode they hand it. wholeNumber builds on the plain mode and versionIndex on the full
 * one, and both clamp before narrowing, because converting an out-of-range double to an integer is
 * undefined.
 */
#include "link/legacy_numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace isp {

int64_t roundHalfEven(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    // The test is strict because -2^63 itself still fits in the type.
    if (value < -kLimit)
        return std::numeric_limits<int64_t>::min();
    // floor goes towards minus infinity, so diff lies between 0 and 1 for negative values too, and
    // the tests below need no sign handling.
    double down = std::floor(value);
    double diff = value - down;
    if (diff > 0.5)
        return static_cast<int64_t>(down) + 1;
    if (diff < 0.5)
        return static_cast<int64_t>(down);
    int64_t d = static_cast<int64_t>(down);
    // For -2.5, d is -3 and -3 % 2 is -1, so testing against 0 recognises odd negatives and the
    // result is -2.
    return (d % 2 == 0) ? d : d + 1;
}

namespace {

// The full reading (blanks anywhere, line breaks, exponent) or the plain one of the edit boxes.
enum class Reading { Full, Plain };

double readLeadingNumber(std::string_view text, Reading reading) {
    const bool full = reading == Reading::Full;
    const auto blank = [full](char c) { return c == ' ' || c == '\t' || (full && (c == '\n' || c == '\r')); };
    std::string digits;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && blank(text[i]))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    bool point = false;
    bool any = false;
    for (;; ++i) {
        // Skipping before each character also moves past blanks behind the last digit, so in "1
        // E3" the scan stops on the E and the exponent is still found.
        if (full)
            skipBlanks();
        if (i >= text.size())
            break;
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or decimal point ends here as 0.
    if (!any)
        return 0.0;
    // Optional exponent (E or D, as the old run-time allowed), only when digits follow it.
    if (full && i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        // j runs ahead while digits stays untouched, so "5E+" remains 5. The letter is written as
        // e because strtod does not take D as an exponent mark. Blanks are not skipped here: "1E
        // 3" gives 1.
        size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exp += text[j++];
        size_t start = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            exp += text[j++];
        if (j > start)
            digits += exp;
    }
    return std::strtod(digits.c_str(), nullptr);
}

} // namespace

double leadingNumber(std::string_view text) {
    return readLeadingNumber(text, Reading::Full);
}

double leadingPlainNumber(std::string_view text) {
    return readLeadingNumber(text, Reading::Plain);
}

int32_t wholeNumber(std::string_view text) {
    constexpr int64_t kLimit = 1000000000;
    const int64_t v = roundHalfEven(leadingPlainNumber(text));
    // The clamp is done in 64 bits, before the cast could lose high bits: "99999999999" gives
    // 1000000000.
    return static_cast<int32_t>(v > kLimit ? kLimit : v < -kLimit ? -kLimit : v);
}

int32_t saturatedInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int16_t saturatedInt16(int64_t value) {
    if (value > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(value);
}

int versionIndex(std::string_view firmwareVersion) {
    // Adding 0.5 before floor absorbs a product that lands just under a whole number; "2.75"
    // becomes 28.
    return saturatedInt32(std::floor(leadingNumber(firmwareVersion) * 10 + 0.5));
}

std::string endSuffix(std::string_view hhmmss) {
    std::string s = " (End: ";
    s += hhmmss;
    s += ")";
    return s;
}

} // namespace isp
