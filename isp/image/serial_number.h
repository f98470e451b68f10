// The auto-increment serial number: checking its settings, writing it into the code buffer in
// one of three storage forms, and counting it up after each good chip. Decimal counting works on
// the digit text itself, so it is exact for any length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/code_buffer.h"
#include "image/model_table.h"

namespace qvx {

enum class SerialFormat { Hexadecimal = 0, Decimal = 1, Ascii = 2 };

// The page's fields as the user typed them (and the "Auto_Increase" settings keep them).
struct SerialSettings {
    std::string address = "FFFF";    // hex address of the serial number's last byte
    std::string length = "8";        // byte count n
    std::string next_value = "0000"; // decimal digits
    std::string increase = "1";      // decimal increment
    SerialFormat format = SerialFormat::Decimal;
};

// Settings value of "numeral_system" to the format: its whole number 0..2; any other value, or
// one that does not read as a number, selects the hexadecimal form.
SerialFormat serial_format_from_setting(std::string_view text);
std::string serial_format_setting(SerialFormat format);

// Byte count n from its field (rounded whole number) and the digit count d of the next value.
int32_t serial_byte_count(std::string_view length_text);
int32_t serial_digit_count(SerialFormat format, int32_t byte_count);

// The next value padded with zeros on the left, or cut to its last d characters.
std::string normalise_serial(std::string_view next_value, int32_t digits);

// Messages of the check and the write (plain boxes with OK).
inline constexpr std::string_view kSerialAddressTooBig = "自动增量低位地址太大";
inline constexpr std::string_view kSerialAddressTooSmall = "自动增量低位地址太小或字节数太长";
inline constexpr std::string_view kSerialNotDecimal = " '下一个值' 应输入10进制数";
inline constexpr std::string_view kSerialIncreaseNotDecimal = " '增量' 应输入10进制数";
inline constexpr std::string_view kSerialHexTooManyBytes = "选择 16进制时，字节数必须小于或等于 4。";
inline constexpr std::string_view kSerialHexTooBig = "选择 16进制时，“下一值”必须小于 2147483648。";

// Refusal of a hex value that does not fit in fewer than four bytes.
std::string serial_hex_does_not_fit_text(int32_t byte_count);

struct SerialCheck {
    bool ok = false;
    std::string message;    // the box to show when refused
    std::string next_value; // the next value normalised to d digits (written back to its box)
    int32_t address = 0;    // auto_increase_address
    int32_t length = 0;     // auto_increase_length
};

// check_auto_increase: the address must lie within the model's limit (usable end for family 2,
// AP end otherwise) and the number must not start below address 0; the increment must be digits.
SerialCheck check_serial_settings(const SerialSettings &settings, const ModelLayout &layout);

struct SerialWrite {
    bool ok = false;
    std::string message;
};

// write_serial_to_buffer: stores the n bytes ending at address. A refusal stores nothing.
SerialWrite write_serial(const SerialSettings &settings, int32_t address, BufferBytes &buffer);

// advance_serial: next value + increment as plain decimal, normalised to d digits (the leading
// digits of a sum that outgrows d drop off, so the counter wraps to zeros). Empty when either
// field is not decimal digits.
std::string advanced_serial(const SerialSettings &settings);

} // namespace qvx
