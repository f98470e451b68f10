#include "image/code_buffer.h"

#include <algorithm>

namespace qvx {

bool CodeBuffer::store(int64_t address, uint8_t value) {
    if (!in_bounds(address))
        return false;
    bytes[static_cast<size_t>(address)] = value;
    return true;
}

uint8_t CodeBuffer::at(int64_t address) const {
    return in_bounds(address) ? bytes[static_cast<size_t>(address)] : 0;
}

void CodeBuffer::fill(uint8_t value) {
    fill_range(0, kChipLastAddress, value);
}

void CodeBuffer::fill_range(int64_t first, int64_t last, uint8_t value) {
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, kBufferLastIndex);
    for (int64_t a = first; a <= last; ++a)
        bytes[static_cast<size_t>(a)] = value;
}

void CodeBuffer::reset(uint8_t value) {
    fill(value);
    range_start = file_start = 0;
    range_end = file_end = 1023;
}

void CodeBuffer::clear_for_load(uint8_t fill_byte) {
    fill(fill_byte);
    file_loaded = false;
    range_start = file_start = kNoFileStart;
    range_end = file_end = 0;
}

void CodeBuffer::widen_range_to_file() {
    range_start = std::min(range_start, file_start);
    range_end = std::max(range_end, file_end);
}

} // namespace qvx
