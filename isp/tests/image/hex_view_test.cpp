#include <gtest/gtest.h>

#include "image/hex_view_text.h"
#include "image/scroll_model.h"

namespace qvx {
namespace {

// Offset of row r (0-based) in the rendered text: two empty lines, then 60 characters a row.
constexpr int32_t row_at(int32_t r) {
    return 4 + 60 * r;
}

// (How many rows the real window draws at its sizes is the layout tests' business.)
TEST(HexViewText, RowsOfAHeightInTwipsWithTheirAddresses) {
    const BufferBytes b{};
    EXPECT_EQ(rows_for_height_twips(3975), 20);
    EXPECT_EQ(rows_for_height_twips(3555), 18);
    const HexViewText v = render_hex_rows(b, 0, 991, rows_for_height_twips(3975), -1, 0);
    ASSERT_EQ(v.text.size(), static_cast<size_t>(row_at(20)));
    EXPECT_EQ(v.text.substr(0, 4), "\r\n\r\n");
    std::string zeros;
    for (int i = 0; i < 16; ++i)
        zeros += "00 ";
    EXPECT_EQ(v.text.substr(row_at(0), 60), " 000000   " + zeros + "\r\n");
    EXPECT_EQ(v.text.substr(row_at(19), 60), " 000130   " + zeros + "\r\n");
    EXPECT_EQ(v.highlight_length, 0);
}

TEST(HexViewText, RenderBoxHeightForTheRowsAViewShows) {
    // A render box sized for n rows draws n rows, also when cut down to whole pixels (15 twips).
    for (int32_t n = 0; n <= 400; ++n) {
        const int32_t h = height_twips_for_rows(n);
        EXPECT_EQ(rows_for_height_twips(h), n) << n;
        EXPECT_EQ(rows_for_height_twips(h / 15 * 15), n) << n;
    }
    EXPECT_EQ(height_twips_for_rows(-3), 0);

    struct Case {
        int32_t text_height, line_height, rows;
    };
    const Case cases[] = {
        {242, 11, 20}, // two head lines and 20 rows exactly
        {252, 11, 20}, // room for part of one more line only
        {253, 11, 21}, {22, 11, 0}, {21, 11, 0}, {-5, 11, 0}, {300, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows_shown(c.text_height, c.line_height), c.rows) << c.text_height << " " << c.line_height;
}

TEST(HexViewText, LastRowMayBeShortAndFirstIsRoundedDownToItsRow) {
    BufferBytes b{};
    for (int a = 0; a < 0x40; ++a)
        store_byte(b, a, static_cast<uint8_t>(a));
    const HexViewText v = render_hex_rows(b, 0x15, 0x22, 20, -1, 0);
    EXPECT_EQ(v.text, "\r\n\r\n"
                      " 000010   10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \r\n"
                      " 000020   20 21 22 \r\n");
}

TEST(HexViewText, SerialNumberHighlight) {
    BufferBytes b{};
    // Serial number 0x1FFE..0x1FFF: the byte before it is 0x1FFD.
    HexViewText v = render_hex_rows(b, 0x1FF0, 0x1FFF, 20, 0x1FFD, 2);
    EXPECT_EQ(v.highlight_start, row_at(0) + 10 + 3 * 14);
    EXPECT_EQ(v.highlight_length, 5);
    // Serial number 0x1FF0..0x1FF1 after the last byte of a row: the highlight takes in the line
    // break and the next row's head.
    v = render_hex_rows(b, 0x1FE0, 0x1FFF, 20, 0x1FEF, 2);
    EXPECT_EQ(v.highlight_start, row_at(0) + 58);
    EXPECT_EQ(v.highlight_length, 17);
    EXPECT_EQ(v.text.substr(static_cast<size_t>(v.highlight_start), 17), "\r\n 001FF0   00 00");
}

TEST(HexViewEditor, SelectNextDigit) {
    BufferBytes b{};
    const std::string t = render_hex_rows(b, 0, 0x3F, 4, -1, 0).text;
    EXPECT_EQ(next_hex_digit(t, 0), row_at(0) + 10);
    EXPECT_EQ(next_hex_digit(t, row_at(1) + 3), row_at(1) + 10) << "from the address column";
    EXPECT_EQ(next_hex_digit(t, row_at(1) + 11), row_at(1) + 11) << "second digit";
    EXPECT_EQ(next_hex_digit(t, row_at(1) + 12), row_at(1) + 13) << "from the blank to the next byte";
    EXPECT_EQ(next_hex_digit(t, row_at(1) + 57), row_at(2) + 10) << "over the line break";
    EXPECT_EQ(next_hex_digit(t, static_cast<int32_t>(t.size()) - 2), std::nullopt);
}

TEST(HexViewEditor, TypingADigitChangesTheByte) {
    BufferBytes b{};
    store_byte(b, 0x12, 0x3F);
    const std::string t = render_hex_rows(b, 0, 0x3F, 4, -1, 0).text;
    const int32_t second_digit = row_at(1) + 10 + 3 * 2 + 1;
    ASSERT_EQ(t.substr(static_cast<size_t>(second_digit - 1), 2), "3F");
    const std::optional<HexEdit> e = apply_hex_key(t, second_digit, 'a');
    ASSERT_TRUE(e);
    EXPECT_EQ(e->address, 0x12);
    EXPECT_EQ(e->value, 0x3A);
    EXPECT_EQ(e->text.substr(static_cast<size_t>(second_digit - 1), 2), "3A");
    EXPECT_EQ(next_hex_digit(e->text, e->caret), row_at(1) + 10 + 3 * 3) << "first digit of 0x13";

    // First digit of the last byte of a row, and a row far down.
    const std::string far = render_hex_rows(b, 0xFFC0, 0xFFFF, 4, -1, 0).text;
    const std::optional<HexEdit> last = apply_hex_key(far, row_at(3) + 10 + 3 * 15, '7');
    ASSERT_TRUE(last);
    EXPECT_EQ(last->address, 0xFFFF);
    EXPECT_EQ(last->value, 0x70);
}

TEST(HexViewEditor, RefusedKeys) {
    BufferBytes b{};
    const std::string t = render_hex_rows(b, 0, 0x0F, 1, -1, 0).text;
    EXPECT_FALSE(apply_hex_key(t, row_at(0) + 10, 'g'));
    EXPECT_FALSE(apply_hex_key(t, row_at(0) + 12, '1')) << "a blank";
    EXPECT_FALSE(apply_hex_key(t, -1, '1'));
    EXPECT_FALSE(apply_hex_key(t, static_cast<int32_t>(t.size()), '1'));
}

TEST(HexViewEditor, CaretCountsALineBreakOnceInTheWidget) {
    const std::string t = "\r\n\r\n ab\r\ncd";
    EXPECT_EQ(caret_to_widget(t, 0), 0);
    EXPECT_EQ(caret_to_widget(t, 4), 2);
    EXPECT_EQ(caret_to_widget(t, 7), 5);
    EXPECT_EQ(caret_to_widget(t, 9), 6);
    for (int32_t w = 0; w <= 8; ++w)
        EXPECT_EQ(caret_to_widget(t, caret_from_widget(t, w)), w);
    EXPECT_EQ(caret_from_widget(t, 6), 9);
    EXPECT_EQ(caret_from_widget(t, 99), static_cast<int32_t>(t.size()));
}

TEST(ScrollModel, RefusesRatherThanClamps) {
    ScrollModel s;
    s.set_range(0, 64);
    s.set_changes(16, 1);
    EXPECT_TRUE(s.set_value(60));
    EXPECT_FALSE(s.page_down()) << "76 lies above 64";
    EXPECT_EQ(s.value(), 60);
    EXPECT_TRUE(s.page_up());
    EXPECT_EQ(s.value(), 44);
    EXPECT_FALSE(s.set_value(-1));
    EXPECT_FALSE(s.set_value(65));
}

TEST(ScrollModel, MaximumBelowMinimum) {
    ScrollModel s;
    s.set_range(0, 64);
    s.set_value(30);
    s.set_max(-3); // a file of a few bytes
    EXPECT_EQ(s.max(), -3);
    EXPECT_EQ(s.min(), 0);
    EXPECT_EQ(s.value(), 0);
    EXPECT_TRUE(s.set_value(-3));
    EXPECT_FALSE(s.set_value(1));
    EXPECT_FALSE(s.set_value(-4));
}

} // namespace
} // namespace qvx
