/*
 * Bounds-checked access with 64-bit addresses, so a computed address beyond the buffer is refused,
 * not wrapped.
 */
#include "image/code_buffer.h"

#include <algorithm>

namespace qvx {

bool store_byte(BufferBytes &buffer, int64_t address, uint8_t value) {
    if (!in_buffer(address))
        return false;
    buffer[static_cast<size_t>(address)] = value;
    return true;
}

uint8_t byte_at(const BufferBytes &buffer, int64_t address) {
    return in_buffer(address) ? buffer[static_cast<size_t>(address)] : 0;
}

void fill_range(BufferBytes &buffer, int64_t first, int64_t last, uint8_t value) {
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, kBufferLastIndex);
    // A range wholly outside writes nothing: 0x10001-0x10005 is clipped to 0x10001-0x10000, which
    // is empty.
    if (first <= last)
        std::fill(buffer.begin() + first, buffer.begin() + last + 1, value);
}

} // namespace qvx
