/*
 * Turns the window's address texts into numbers the readers can test against, and the outcome of a
 * read into the texts of its boxes. The parsing side never fails outright: a bad range text
 * becomes 0 and a bad start address comes back without a value.
 */
#include "image/reader_report.h"

#include "image/hex_text.h"

namespace qvx {

ReaderLimits reader_limits(std::string_view ap_end_text, std::string_view second_start_text,
                           std::string_view top_text, int32_t top_address) {
    ReaderLimits l;
    l.shown_ap_end = hex_tail_value(ap_end_text, 4).value_or(0);
    if (trim_blanks(second_start_text).empty()) {
        // This makes the second range empty, since its start lies one above its top.
        l.second_start = top_address + 1;
        l.top = top_address;
    } else {
        l.second_start = hex_tail_value(second_start_text, 5).value_or(0);
        l.top = hex_tail_value(top_text, 5).value_or(0);
    }
    return l;
}

BufferStart parse_buffer_start(std::string_view text, int32_t usable_end) {
    BufferStart r;
    const std::string_view t = trim_blanks(text);
    // hex_whole_value is empty both for a bad digit and for a number too large, so the digits are
    // tested first: 12G4 sets not_hex, while FFFFFFFF only leaves the address empty.
    for (char c : t) {
        if (hex_digit_value(c) < 0) {
            r.not_hex = true;
            return r;
        }
    }
    // A value too large for any address (hex_whole_value refuses it) is out of range like any
    // other above the usable end.
    const std::optional<int32_t> start = hex_whole_value(t);
    if (start && *start <= usable_end)
        r.address = start;
    return r;
}

std::string checksum_text(uint32_t sum) {
    // Only the low 28 bits are shown: 0x1A2B gives 0001A2B.
    return hex_field(sum, 7) + "H       ";
}

namespace {

std::string report_text(const ReadReport &r, std::string_view data_text, std::string_view continue_text) {
    if (!r.over_scope && !r.data_memory)
        return {};
    std::string text;
    if (r.over_scope)
        text += "    File over the valid scope.\n文件超出有效空间, 超出的部分已丢失。";
    if (r.data_memory) {
        if (r.over_scope)
            text += "\n\n";
        text += data_text;
    }
    text += "\n\n";
    text += continue_text;
    return text;
}

} // namespace

std::string hex_report_text(const ReadReport &r) {
    return report_text(r, " Data Memory contain datas.\n  Data Memory 空间有数据。", "       按确定继续。");
}

std::string bin_report_text(const ReadReport &r) {
    return report_text(r, "   Data Memory contain datas.\n     Data Memory 空间有数据。",
                       "         按确定继续。");
}

std::string checksum_box_text(std::string_view line) {
    return "Checksum\n\n" + std::string(line);
}

} // namespace qvx
