/*
 * Checks the serial number settings, writes the number into the buffer and works out the next one.
 * The next value is decimal text in every format; only the bytes made from it differ, so 1234 in
 * two bytes becomes 04 D2 as Hexadecimal and 12 34 as Decimal, while Ascii stores one character
 * code per byte. The given address is that of the last byte, and the number extends downwards from
 * it. check_serial_settings yields the address and length, write_serial fills the bytes, and
 * advanced_serial returns the following value without changing the settings.
 */
#include "image/serial_number.h"

#include <algorithm>

#include "image/hex_text.h"
#include "link/legacy_numbers.h"

namespace qvx {

namespace {

// Above this byte count the check refuses the number anyway (it cannot start at address 0 or
// above); padding the digit text to such a length would only waste memory.
constexpr int32_t kMaxSerialBytes = kBufferLastIndex + 1;

std::string add_decimal(std::string_view a, std::string_view b) {
    std::string out;
    int carry = 0;
    size_t i = a.size(), j = b.size();
    // The carry keeps the loop going after both numbers end, so 99 + 1 gives 100. Both must hold
    // digits only; advanced_serial tests that first.
    while (i > 0 || j > 0 || carry) {
        int d = carry;
        if (i > 0)
            d += a[--i] - '0';
        if (j > 0)
            d += b[--j] - '0';
        out.push_back(static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Compares two digit strings by value.
int compare_decimal(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

} // namespace

SerialFormat serial_format_from_setting(std::string_view text) {
    const std::string_view t = trim_blanks(text);
    if (t.empty() ||
        !((t.front() >= '0' && t.front() <= '9') || t.front() == '.' || t.front() == '+' || t.front() == '-'))
        return SerialFormat::Hexadecimal;
    const int32_t v = isp::wholeNumber(t);
    if (v < 0 || v > 2)
        return SerialFormat::Hexadecimal;
    return static_cast<SerialFormat>(v);
}

std::string serial_format_setting(SerialFormat format) {
    return std::to_string(static_cast<int>(format));
}

int32_t serial_byte_count(std::string_view length_text) {
    return isp::wholeNumber(length_text);
}

int32_t serial_digit_count(SerialFormat format, int32_t n) {
    if (n <= 0)
        return 0;
    n = std::min(n, kMaxSerialBytes);
    switch (format) {
    case SerialFormat::Hexadecimal:
        // A byte is worth about 2.41 decimal digits (256 is 10 to the power 2.408), and the 150
        // rounds up with some room: 1 byte gives 3 digits, 4 bytes give 11.
        return static_cast<int32_t>((static_cast<int64_t>(n) * 241 + 150) / 100);
    case SerialFormat::Decimal:
        return 2 * n;
    case SerialFormat::Ascii:
        return n;
    }
    return n;
}

std::string normalise_serial(std::string_view next_value, int32_t digits) {
    const std::string_view t = trim_blanks(next_value);
    const auto d = static_cast<size_t>(std::max(digits, 0));
    // Too long a value loses its leading digits: 12345 at 3 digits becomes 345, and 7 becomes 007.
    if (t.size() >= d)
        return std::string(t.substr(t.size() - d));
    return std::string(d - t.size(), '0') + std::string(t);
}

std::string serial_hex_does_not_fit_text(int32_t byte_count) {
    const uint64_t limit = uint64_t{1} << (8 * std::clamp(byte_count, 0, 4));
    const std::string l = std::to_string(limit);
    return "In hex form the next value must be less than " + l + " (" + std::to_string(byte_count) +
           " bytes).\n选择 16进制时，“下一值”必须小于 " + l + "。";
}

SerialCheck check_serial_settings(const SerialSettings &s, const ModelLayout &layout) {
    SerialCheck c;
    const int32_t n = serial_byte_count(s.length);
    c.next_value = n <= kMaxSerialBytes ? normalise_serial(s.next_value, serial_digit_count(s.format, n))
                                        : std::string(trim_blanks(s.next_value));
    c.address = hex_tail_value(s.address, 5).value_or(0);
    // Family 2 may hold the number above its application area, up to the usable end.
    const int32_t limit = layout.model_family == 2 ? layout.usable_end : layout.ap_end;
    if (c.address > limit) {
        c.message = kSerialAddressTooBig;
        return c;
    }
    c.length = n;
    // The first byte lies at address - n + 1: four bytes ending at 3 start at 0, ending at 2 they
    // would start at -1.
    if (static_cast<int64_t>(c.address) - n + 1 < 0) {
        c.message = kSerialAddressTooSmall;
        return c;
    }
    if (!all_decimal_digits(trim_blanks(s.increase))) {
        c.message = kSerialIncreaseNotDecimal;
        return c;
    }
    c.ok = true;
    return c;
}

// Every refusal returns before the first store_byte, so a failed call leaves the buffer as it was.
SerialWrite write_serial(const SerialSettings &s, int32_t address, BufferBytes &buffer) {
    SerialWrite w;
    const std::string_view value = trim_blanks(s.next_value);
    for (char ch : value) {
        if (ch < '0' || ch > '9') {
            w.message = kSerialNotDecimal;
            return w;
        }
    }
    const int32_t n = std::min(serial_byte_count(s.length), kMaxSerialBytes);
    std::string digits;
    switch (s.format) {
    case SerialFormat::Hexadecimal: {
        if (n > 4) {
            w.message = kSerialHexTooManyBytes;
            return w;
        }
        if (compare_decimal(value.empty() ? "0" : value, "2147483647") > 0) {
            w.message = kSerialHexTooBig;
            return w;
        }
        uint64_t v = 0;
        for (char ch : value)
            v = v * 10 + static_cast<uint64_t>(ch - '0');
        // Four bytes need no test, since the value is at most 2147483647 by now.
        if (n >= 1 && n < 4 && v >= (uint64_t{1} << (8 * n))) {
            w.message = serial_hex_does_not_fit_text(n);
            return w;
        }
        digits = hex_field(static_cast<uint32_t>(v), 8);
        break;
    }
    case SerialFormat::Ascii:
        for (char ch : value)
            digits += hex_field(static_cast<uint8_t>(ch), 2);
        break;
    case SerialFormat::Decimal:
        digits = std::string(value);
        break;
    }
    // Guarantees two digits for each byte, which keeps the index below from wrapping under zero. A
    // short Ascii value gets 00 bytes in front: 12 in four bytes is 00 00 31 32.
    if (n > 0 && digits.size() < static_cast<size_t>(2 * n))
        digits.insert(0, static_cast<size_t>(2 * n) - digits.size(), '0');
    // The last two digits give the byte at the address, the two before them the byte below, ...
    for (int32_t i = 0; i < n; ++i) {
        const size_t at = digits.size() - 2 * static_cast<size_t>(i + 1);
        const int hi = hex_digit_value(digits[at]);
        const int lo = hex_digit_value(digits[at + 1]);
        store_byte(buffer, static_cast<int64_t>(address) - i, static_cast<uint8_t>(hi * 16 + lo));
    }
    w.ok = true;
    return w;
}

std::string advanced_serial(const SerialSettings &s) {
    const std::string_view value = trim_blanks(s.next_value);
    const std::string_view inc = trim_blanks(s.increase);
    if (!all_decimal_digits(value) || !all_decimal_digits(inc))
        return {};
    const int32_t n = serial_byte_count(s.length);
    // The sum is cut to the field, so it wraps: 99 + 1 in one Decimal byte gives 00.
    return normalise_serial(add_decimal(value, inc), serial_digit_count(s.format, n));
}

} // namespace qvx
