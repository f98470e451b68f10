/*
 * Lays out buffer bytes as the text of the hex view and maps a key typed in that text back to a
 * byte address. render_hex_rows fixes the columns, and the editing side relies on them:
 * next_hex_digit knows a digit by the blanks around it, and apply_hex_key recovers the address
 * from the row head. The buffer is only read here; an accepted key comes back as a HexEdit for the
 * caller to store. A change to the row spacing must be carried into the highlight, window and
 * column arithmetic.
 */
#include "image/hex_view_text.h"

#include <algorithm>
#include <cmath>

#include "image/hex_text.h"

namespace qvx {

HexViewText render_hex_rows(const BufferBytes &buffer, int32_t first, int32_t last, int32_t rows,
                            int32_t serial_before, int32_t serial_length) {
    HexViewText v;
    v.text = "\r\n\r\n";
    first = std::max(first, 0);
    last = std::min(last, kBufferLastIndex);
    int64_t start = static_cast<int64_t>(first / 16) * 16;
    const int64_t end = std::min<int64_t>(start + static_cast<int64_t>(std::max(rows, 0)) * 16 - 1, last);
    std::string row;
    while (start <= end) {
        row.assign(1, ' ');
        row += hex_field(static_cast<uint32_t>(start), 6);
        row.append(3, ' ');
        const int64_t row_last = std::min(start + 15, end);
        for (int64_t a = start; a <= row_last; ++a) {
            row += hex_field(byte_at(buffer, a), 2);
            row += ' ';
            // This byte is already in the row, so both sizes together point just past it, at the
            // serial number's first cell, or at the CR when this byte closes its row.
            if (a == serial_before) {
                v.highlight_start = static_cast<int32_t>(v.text.size() + row.size());
                // Each byte takes three characters, less the last blank. Four bytes after 0x0C
                // reach 0x10 in the next row: 3 * 4 - 1 + 12 = 23.
                int32_t len = 3 * serial_length - 1;
                if ((a % 16) + serial_length >= 16)
                    len += 12; // runs on into the next row: CR LF and that row's 10-character head
                v.highlight_length = std::max(len, 0);
            }
        }
        v.text += row;
        v.text += "\r\n";
        start += 16;
    }
    return v;
}

namespace {
constexpr int32_t kTwipsPerRow = 194;
} // namespace

int32_t rows_for_height_twips(int32_t twips) {
    return static_cast<int32_t>(std::lround(twips / static_cast<double>(kTwipsPerRow)));
}

int32_t height_twips_for_rows(int32_t rows) {
    // Cutting to whole pixels takes off less than a pixel (15 twips), far less than half a row.
    return std::max(rows, 0) * kTwipsPerRow;
}

int32_t rows_shown(int32_t text_height, int32_t line_height) {
    if (line_height <= 0 || text_height <= 0)
        return 0;
    return std::max(text_height / line_height - 2, 0);
}

namespace {

bool is_blank(std::string_view t, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(t.size()) && t[i] == ' ';
}
// A character that is there and is no blank.
bool is_mark(std::string_view t, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(t.size()) && t[i] != ' ';
}
// Line-break characters (and anything below 15) never count as a digit's neighbour.
bool printable(std::string_view t, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(t.size()) && static_cast<unsigned char>(t[i]) >= 15;
}

bool editable(std::string_view t, int64_t s) {
    const bool first_digit = is_blank(t, s - 1) && is_mark(t, s) && is_mark(t, s + 1) && is_blank(t, s + 2);
    const bool second_digit = is_blank(t, s - 2) && is_mark(t, s - 1) && is_mark(t, s) && is_blank(t, s + 1);
    // A CR LF between a row's last blank and the next head's first blank has the shape of a
    // two-digit byte; the printable test is what keeps the caret off it. Address digits fail
    // already, as they stand six in a row.
    return (first_digit || second_digit) && printable(t, s) && printable(t, s + 1);
}

} // namespace

std::optional<int32_t> next_hex_digit(std::string_view text, int32_t caret) {
    for (int64_t s = std::max(caret, 0); s < static_cast<int64_t>(text.size()); ++s)
        if (editable(text, s))
            return static_cast<int32_t>(s);
    return std::nullopt;
}

std::optional<HexEdit> apply_hex_key(std::string_view text, int32_t position, char key) {
    if (hex_digit_value(key) < 0 || position < 0 || position >= static_cast<int32_t>(text.size()))
        return std::nullopt;
    if (text[static_cast<size_t>(position)] == ' ')
        return std::nullopt;
    HexEdit e;
    e.text = std::string(text);
    e.text[static_cast<size_t>(position)] =
        static_cast<char>(key >= 'a' && key <= 'f' ? key - 'a' + 'A' : key);
    e.caret = position + 1;

    // The row head before the caret: the first run of three blanks ends the address column.
    std::string_view before = std::string_view(e.text).substr(0, static_cast<size_t>(e.caret));
    // 59 characters are a CR LF plus a row up to its last digit. For the row's first digit the
    // window reaches back into the row above but stops short of its three-blank gap, so the gap
    // found belongs to the caret's own row.
    if (before.size() > 59)
        before = before.substr(before.size() - 59);
    const size_t gap = before.find("   ");
    if (gap == std::string_view::npos || gap < 5)
        return std::nullopt;
    const std::optional<int32_t> row = hex_tail_value(before.substr(gap - 5, 5), 5);
    if (!row)
        return std::nullopt;
    const int64_t p = static_cast<int64_t>(gap) + 1; // 1-based
    // For the second digit of the third byte in row 0x00010, the text before the caret ends 11
    // characters past the gap's start: 11 / 3 = 3, so the address is 0x10 + 3 - 1 = 0x12.
    const int64_t column = (static_cast<int64_t>(before.size()) - p + 1) / 3;
    const int64_t address = *row + column - 1;

    // The byte's two digits and a blank, starting two characters before the caret.
    if (e.caret < 2 || e.caret + 1 > static_cast<int32_t>(e.text.size()))
        return std::nullopt;
    std::string_view cell = std::string_view(e.text).substr(static_cast<size_t>(e.caret - 2), 3);
    int value = 0;
    int digits = 0;
    for (char c : cell) {
        if (c == ' ')
            continue;
        const int d = hex_digit_value(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
        ++digits;
    }
    if (digits != 2 || !in_buffer(address))
        return std::nullopt;
    e.address = static_cast<int32_t>(address);
    e.value = static_cast<uint8_t>(value);
    return e;
}

int32_t caret_to_widget(std::string_view text, int32_t position) {
    int32_t w = 0;
    const int32_t n = std::min<int32_t>(position, static_cast<int32_t>(text.size()));
    for (int32_t i = 0; i < n; ++i) {
        if (text[i] == '\r' && i + 1 < static_cast<int32_t>(text.size()) && text[i + 1] == '\n')
            continue; // the pair counts once, on its LF
        ++w;
    }
    return w;
}

// Never stops between CR and LF. In a text that opens with two line breaks, widget position 3
// gives 5, and caret_to_widget turns 5 back into 3.
int32_t caret_from_widget(std::string_view text, int32_t widget_position) {
    int32_t w = 0;
    int32_t i = 0;
    const auto size = static_cast<int32_t>(text.size());
    while (i < size && w < widget_position) {
        if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n')
            i += 2;
        else
            ++i;
        ++w;
    }
    return i;
}

} // namespace qvx
