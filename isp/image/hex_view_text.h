// The text of the hex view and the arithmetic of its editor. The text is kept as the view's
// render target holds it: lines end in CR LF, so a line break counts as two characters in every
// position below; the widget that shows it counts one, and caret_to_widget / caret_from_widget
// translate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/code_buffer.h"

namespace qvx {

// Column heads lying over the view's first two (empty) lines.
inline constexpr std::string_view kHexViewAddressHead = "地 址";
inline constexpr std::string_view kHexViewColumnHead = " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";

// Characters of a full row, without its line break.
inline constexpr int kHexViewRowLength = 58;

// What render_hex_view draws: two empty lines, then rows of " AAAAAA   XX XX ... XX " each
// ending with CR LF. When the serial number's first byte is drawn, highlight_start and
// highlight_length give its place in the text (length 0 otherwise).
struct HexViewText {
    std::string text;
    int32_t highlight_start = 0;
    int32_t highlight_length = 0;
};

// Rows from the row of `first` up to `last`, at most `rows` rows. serial_before is the address
// just below the serial number (its last byte minus its length); serial_length its byte count.
HexViewText render_hex_rows(const BufferBytes &buffer, int32_t first, int32_t last, int32_t rows,
                            int32_t serial_before, int32_t serial_length);

// Rows that fit in a render box of the given height in twips (194 twips a row).
int32_t rows_for_height_twips(int32_t twips);

// The height in twips of a render box that holds `rows` rows by rows_for_height_twips, also once
// the box's height is cut down to whole pixels.
int32_t height_twips_for_rows(int32_t rows);

// The rows a view shows whole: `text_height` is the room from the top of its first line down to
// its lower edge, `line_height` what each line takes (both in pixels). The first two lines are
// the empty ones under the column heads.
int32_t rows_shown(int32_t text_height, int32_t line_height);

// select_hex_digit: from the caret rightwards, the first position that is one digit of a byte;
// empty when the text ends first.
std::optional<int32_t> next_hex_digit(std::string_view text, int32_t caret);

// An accepted edit: the new text, and the byte it changed.
struct HexEdit {
    std::string text;
    int32_t address = 0;
    uint8_t value = 0;
    int32_t caret = 0; // just after the replaced digit
};

// The editor's step for one key over the one selected character at `position`: only the digits
// 0-9, a-f, A-F over a character that is not a blank. The address comes from the row head before
// the caret, the value from the byte's two digits as they now read.
std::optional<HexEdit> apply_hex_key(std::string_view text, int32_t position, char key);

// Caret positions between the render text (CR LF = 2) and a widget that counts a line break as one.
int32_t caret_to_widget(std::string_view text, int32_t position);
int32_t caret_from_widget(std::string_view text, int32_t widget_position);

} // namespace qvx
