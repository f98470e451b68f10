/*
 * Turns the two hex texts of a store request into an inclusive address range, or into the message
 * of the first check that fails.
 */
#include "image/store_range.h"

#include <optional>

#include "image/code_buffer.h"
#include "image/hex_text.h"

namespace qvx {

StoreRange store_range(std::string_view start_text, std::string_view length_text) {
    StoreRange r;
    const std::optional<int32_t> start = hex_tail_value(start_text, 4);
    if (!start) {
        r.message = kStoreStartBelowZero;
        return r;
    }
    // A length that does not read as hexadecimal counts as 0.
    const int32_t length = hex_tail_value(length_text, 5).value_or(0);
    if (length <= 0) {
        r.message = kStoreLengthTooSmall;
        return r;
    }
    // The end is inclusive: start 0x0100 with length 0x200 gives 0x02FF. With at most four and
    // five hex digits, the sum cannot overflow int32_t.
    const int32_t end = *start + length - 1;
    if (end > kChipLastAddress) {
        r.message = kStoreLengthTooBig;
        return r;
    }
    r.ok = true;
    r.start = *start;
    r.end = end;
    return r;
}

bool store_texts_complete(std::string_view start_text, std::string_view length_text) {
    return !start_text.empty() && !length_text.empty();
}

} // namespace qvx
