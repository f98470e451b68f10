#include "download/hex_command.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(HexTextToBytes, ReadsTypedCommandsPairByPair) {
    const struct {
        const char *text;
        Bytes bytes;
    } cases[] = {
        {"12 34 56", {0x12, 0x34, 0x56}},
        {"123456", {0x12, 0x34, 0x56}},
        {"12345", {0x12, 0x34, 0x05}},
        {"ab AB aB", {0xAB, 0xAB, 0xAB}},
        {"12 34 56 78 90 AB CD EF 1234567890ABCDEF\r\n",
         {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF}},
        {"", {}},
        {"     ", {}},
        {" \r\n \r\n ", {}},
        // A pair starting with a character other than a hex digit gives 0; one ending with it
        // gives the value of its first digit.
        {"G1", {0x00}},
        {"1G", {0x01}},
        {"1 2", {0x01, 0x02}},
        {"zz 7", {0x00, 0x07}},
        // A pair starting below "0" is dropped whole, the character after it included.
        {"-1 22", {0x22}},
        {"12\r\n34", {0x12, 0x34}},
        {"12,34", {0x12, 0x04}},
        // Only spaces are trimmed: a tab starts a dropped pair.
        {"12\t34", {0x12, 0x04}},
        {"\t12", {0x02}},
        {"12\t", {0x12}},
        {" 0", {0x00}},
        {"中文", {0x00}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(download::hex_text_to_bytes(QString::fromUtf8(c.text)), c.bytes) << c.text;
    }
}

TEST(HexTextToBytes, LineBreaksOfTheTextBoxComeAsOnePair) {
    // The text box hands over its lines with a lone line feed; as CR LF each break is one pair.
    const QString typed = QStringLiteral("12\n34\n5");
    EXPECT_EQ(download::hex_text_to_bytes(typed), (Bytes{0x12, 0x04, 0x05}));
    EXPECT_EQ(download::with_crlf_line_breaks(typed), QStringLiteral("12\r\n34\r\n5"));
    EXPECT_EQ(download::hex_text_to_bytes(download::with_crlf_line_breaks(typed)), (Bytes{0x12, 0x34, 0x05}));
    EXPECT_EQ(download::with_crlf_line_breaks(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb"));
}

TEST(SerialSettingsText, JoinsTheFourListsAsTheSerialControlReadsThem) {
    using download::serial_settings_text;
    EXPECT_EQ(serial_settings_text("38400", "Even", "8", "1"), QStringLiteral("38400,E,8,1"));
    EXPECT_EQ(serial_settings_text("38400", "None", "8", "1"), QStringLiteral("38400,N,8,1"));
    EXPECT_EQ(serial_settings_text(" 2400 ", "Odd", " 7", "1.5 "), QStringLiteral("2400,O,7,1.5"));
    EXPECT_EQ(serial_settings_text("", "", "", ""), QStringLiteral(",,,"));
}

} // namespace
