/*
 * Tests how a serial number is checked, written into the image buffer and advanced. The normal
 * path is the one in written(): check_serial_settings() parses the texts and normalises the next
 * value, then write_serial() stores that value so that its last byte lands on the given address.
 * The refusal tests call the two steps separately, because each has its own messages.
 * advanced_serial() works on the settings text alone and yields the text of the following number.
 */
#include <gtest/gtest.h>

#include "image/serial_number.h"
#include "image_fixtures.h"

namespace qvx {
namespace {

// Starts from a default ModelLayout, so the result depends on the one model named and on no
// earlier selection.
ModelLayout layout_of(std::string_view model) {
    ModelLayout l;
    select_model_layout(model, l);
    return l;
}

// Takes the values as texts, the way the checks receive them. The address is read as hex and the
// length as decimal: "1FFF" is 0x1FFF and "10" means ten bytes. The increase defaults to one.
SerialSettings settings(std::string address, std::string length, std::string next, SerialFormat f,
                        std::string increase = "1") {
    SerialSettings s;
    s.address = std::move(address);
    s.length = std::move(length);
    s.next_value = std::move(next);
    s.increase = std::move(increase);
    s.format = f;
    return s;
}

// Writes the checked (normalised) value and returns the n bytes ending at the address.
std::string written(SerialSettings s, std::string_view model = "QVX73C516KD") {
    // These checks use EXPECT because gtest's ASSERT macros need a function returning void. After
    // a failure the function therefore carries on and still returns some bytes.
    const SerialCheck c = check_serial_settings(s, layout_of(model));
    EXPECT_TRUE(c.ok) << c.message;
    // Without this the raw text would be written and the padding done by the check would go
    // untested.
    s.next_value = c.next_value;
    // The 0xEE fill makes a byte that was not written stand out from a stored zero.
    BufferBytes b = test::cleared_buffer(0xEE);
    const SerialWrite w = write_serial(s, c.address, b);
    EXPECT_TRUE(w.ok) << w.message;
    // Both bounds are inclusive. For address 0x1FFF and length 2 this reads 0x1FFE to 0x1FFF, so
    // the most significant byte comes first.
    return test::buffer_bytes(b, c.address - c.length + 1, c.address);
}

TEST(SerialNumber, DigitCounts) {
    // The hexadecimal form also takes its value as decimal digits and stores it in binary. One
    // byte therefore needs 3 digits for 255. The other counts are fixed values and not always the
    // minimum: 65535 has 5 digits, but two bytes count 6.
    const int hex[] = {3, 6, 8, 11};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(serial_digit_count(SerialFormat::Hexadecimal, n), hex[n - 1]);
        EXPECT_EQ(serial_digit_count(SerialFormat::Decimal, n), 2 * n);
        EXPECT_EQ(serial_digit_count(SerialFormat::Ascii, n), n);
    }
    // Halves round to the even number, so 2.5 gives 2 while 3.5 gives 4. Text that is no number
    // gives 0.
    EXPECT_EQ(serial_byte_count("2.5"), 2);
    EXPECT_EQ(serial_byte_count("3.5"), 4);
    EXPECT_EQ(serial_byte_count("x"), 0);
}

// The same input "1234" in two bytes shows the difference: binary 0x04D2, two packed digits per
// byte as 12 34, or one character per byte. As characters just two fit, and the last two are kept.
// The explicit string lengths keep the comparison independent of zero bytes.
TEST(SerialNumber, TheThreeStorageForms) {
    EXPECT_EQ(written(settings("1FFF", "2", "1234", SerialFormat::Hexadecimal)), std::string("\x04\xD2", 2));
    EXPECT_EQ(written(settings("1FFF", "2", "1234", SerialFormat::Decimal)), std::string("\x12\x34", 2));
    EXPECT_EQ(written(settings("1FFF", "2", "1234", SerialFormat::Ascii)), std::string("34", 2));
    EXPECT_EQ(check_serial_settings(settings("1FFF", "2", "1234", SerialFormat::Hexadecimal),
                                    layout_of("QVX73C516KD"))
                  .next_value,
              "001234");
    EXPECT_EQ(written(settings("0", "1", "7", SerialFormat::Decimal)), std::string("\x07", 1))
        << "at address 0";
}

TEST(SerialNumber, EightDecimalBytesOfZero) {
    // Eight bytes hold 16 packed digits, so the short "0000" is padded to 16 zeros. The number
    // fills 0xFFF8 to 0xFFFF.
    const SerialCheck c =
        check_serial_settings(settings("FFFF", "8", "0000", SerialFormat::Decimal), layout_of("QVX73C516KD"));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.next_value, "0000000000000000");
    EXPECT_EQ(written(settings("FFFF", "8", "0000", SerialFormat::Decimal)), std::string(8, '\0'));
}

TEST(SerialNumber, CheckRefusals) {
    // Defaults with a model whose usable end lies below 0xFFFF.
    EXPECT_EQ(check_serial_settings(SerialSettings{}, layout_of("QVX73C52KC")).message, kSerialAddressTooBig);
    EXPECT_EQ(
        check_serial_settings(settings("4000", "1", "1", SerialFormat::Decimal), layout_of("QVX73C52PCA"))
            .message,
        kSerialAddressTooBig);
    // The limit is the model's usable end, not the end of its AP area: QVX73C58KD+ has 0xF7FF and
    // 0x7FFF, and 0xF7FF is accepted.
    EXPECT_TRUE(
        check_serial_settings(settings("F7FF", "1", "1", SerialFormat::Decimal), layout_of("QVX73C58KD+"))
            .ok);
    // Five bytes ending at address 3 would have to start at 3 - 5 + 1 = -1.
    EXPECT_EQ(
        check_serial_settings(settings("0003", "5", "1", SerialFormat::Decimal), layout_of("QVX73C516KD"))
            .message,
        kSerialAddressTooSmall);
    EXPECT_EQ(
        check_serial_settings(settings("10", "1", "1", SerialFormat::Decimal, "1a"), layout_of("QVX73C516KD"))
            .message,
        kSerialIncreaseNotDecimal);
    EXPECT_EQ(kSerialAddressTooBig, "自动增量低位地址太大");
    EXPECT_EQ(kSerialAddressTooSmall, "自动增量低位地址太小或字节数太长");
}

// Calls write_serial() directly, without the check, so that the unsuitable values reach it
// unchanged. A refusal must come before the first byte is stored, or half a number would stay in
// the image. Note that the four-byte limit is 2147483648, half of what four bytes could hold.
TEST(SerialNumber, WriteRefusalsLeaveTheBufferAlone) {
    struct Case {
        SerialSettings s;
        std::string message;
    } cases[] = {
        {settings("10", "2", "12a4", SerialFormat::Decimal), std::string(kSerialNotDecimal)},
        {settings("10", "5", "1", SerialFormat::Hexadecimal), std::string(kSerialHexTooManyBytes)},
        {settings("10", "4", "2147483648", SerialFormat::Hexadecimal), std::string(kSerialHexTooBig)},
        {settings("10", "1", "300", SerialFormat::Hexadecimal), serial_hex_does_not_fit_text(1)},
        {settings("10", "2", "65536", SerialFormat::Hexadecimal), serial_hex_does_not_fit_text(2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s.next_value);
        BufferBytes b = test::cleared_buffer(0xEE);
        const SerialWrite w = write_serial(c.s, 0x10, b);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.message, c.message);
        // Address 0x10 with 16 bytes on either side, 0x21 in all, which covers the place of the
        // number in each case.
        EXPECT_EQ(test::buffer_bytes(b, 0, 0x20), std::string(0x21, '\xEE'));
    }
    EXPECT_EQ(kSerialNotDecimal, " '下一个值' 应输入10进制数");
    EXPECT_EQ(kSerialHexTooManyBytes, "选择 16进制时，字节数必须小于或等于 4。");
    EXPECT_EQ(kSerialHexTooBig, "选择 16进制时，“下一值”必须小于 2147483648。");
    EXPECT_EQ(
        serial_hex_does_not_fit_text(1),
        "In hex form the next value must be less than 256 (1 bytes).\n选择 16进制时，“下一值”必须小于 256。");
    // The largest values that fit are written.
    EXPECT_EQ(written(settings("10", "1", "255", SerialFormat::Hexadecimal)), "\xFF");
    EXPECT_EQ(written(settings("10", "4", "2147483647", SerialFormat::Hexadecimal)), "\x7F\xFF\xFF\xFF");
}

TEST(SerialNumber, AdvanceCountsExactlyAndWraps) {
    // The digit count stays fixed: 99 + 1 is 100, of which the last two digits remain.
    EXPECT_EQ(advanced_serial(settings("10", "1", "99", SerialFormat::Decimal)), "00");
    EXPECT_EQ(written(settings("10", "1", "00", SerialFormat::Decimal)), std::string("\0", 1));
    EXPECT_EQ(advanced_serial(settings("10", "2", "0009", SerialFormat::Decimal, "3")), "0012");
    // The hexadecimal form is advanced as decimal text too, with no regard to the byte size. That
    // 301 does not fit one byte is found when it is written.
    EXPECT_EQ(advanced_serial(settings("10", "1", "300", SerialFormat::Hexadecimal)), "301");
    EXPECT_EQ(advanced_serial(settings("10", "3", "5", SerialFormat::Ascii, "10")), "015");
    // Beyond double precision: 20 digits counted exactly.
    EXPECT_EQ(advanced_serial(settings("100", "10", "99999999999999999999", SerialFormat::Decimal)),
              "00000000000000000000");
    EXPECT_EQ(advanced_serial(settings("100", "10", "12345678901234567890", SerialFormat::Decimal, "11")),
              "12345678901234567901");
    // An empty result reports that the value or the increase is not a decimal number.
    EXPECT_EQ(advanced_serial(settings("10", "1", "9x", SerialFormat::Decimal)), "");
    EXPECT_EQ(advanced_serial(settings("10", "1", "9", SerialFormat::Decimal, "")), "");
}

TEST(SerialNumber, FormatSetting) {
    EXPECT_EQ(serial_format_from_setting("0"), SerialFormat::Hexadecimal);
    EXPECT_EQ(serial_format_from_setting("1"), SerialFormat::Decimal);
    EXPECT_EQ(serial_format_from_setting("2"), SerialFormat::Ascii);
    // The setting is read as a number and rounded, so 1.4 counts as 1. Unreadable or out-of-range
    // settings fall back to Hexadecimal.
    EXPECT_EQ(serial_format_from_setting("1.4"), SerialFormat::Decimal);
    for (const char *bad : {"3", "-1", "x", ""})
        EXPECT_EQ(serial_format_from_setting(bad), SerialFormat::Hexadecimal) << bad;
    EXPECT_EQ(serial_format_setting(SerialFormat::Ascii), "2");
}

} // namespace
} // namespace qvx
