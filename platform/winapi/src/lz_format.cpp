/*
 * Recognizes and expands LZSS images held in memory. The expander checks the header first, then
 * decodes literals and window references until the announced length is reached. Each byte it
 * produces goes both to the output and into the window, which is what later references copy from.
 * Input that runs out early yields no partial result.
 */
#include "lz_format.h"

#include <algorithm>
#include <cstring>

namespace winapi_internal {

namespace {
const uint8_t kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t kWindow = 4096;
constexpr size_t kStart = 4096 - 16;
} // namespace

bool HasLzMagic(const uint8_t *data, size_t size) {
    return size >= sizeof(kMagic) && std::memcmp(data, kMagic, sizeof(kMagic)) == 0;
}

bool IsLzCompressed(const uint8_t *data, size_t size) {
    return size >= kLzHeaderSize && std::memcmp(data, kMagic, sizeof(kMagic)) == 0 && data[8] == 'A';
}

std::optional<std::vector<uint8_t>> ExpandLz(const uint8_t *data, size_t size) {
    if (!IsLzCompressed(data, size))
        return std::nullopt;
    // The length is little-endian: the bytes 34 12 00 00 mean 0x1234.
    uint32_t expanded = static_cast<uint32_t>(data[10]) | (static_cast<uint32_t>(data[11]) << 8) |
                        (static_cast<uint32_t>(data[12]) << 16) | (static_cast<uint32_t>(data[13]) << 24);
    std::vector<uint8_t> out;
    // The header's length is only believed as far as the data can carry it (9 bytes of output
    // at most per flag byte and 8 literals).
    out.reserve(std::min<size_t>(expanded, (size - kLzHeaderSize) * 8 + 8));
    uint8_t window[kWindow];
    std::memset(window, ' ', sizeof(window));
    size_t at = kStart;
    size_t p = kLzHeaderSize;
    while (out.size() < expanded) {
        if (p >= size)
            return std::nullopt;
        uint8_t flags = data[p++];
        for (int bit = 0; bit < 8 && out.size() < expanded; ++bit) {
            if (flags & (1u << bit)) {
                if (p >= size)
                    return std::nullopt;
                uint8_t c = data[p++];
                out.push_back(c);
                window[at] = c;
                at = (at + 1) % kWindow;
                continue;
            }
            if (size - p < 2)
                return std::nullopt;
            // The second byte is split: its high four bits complete the 12-bit window position,
            // its low four bits hold the length less 3. F0 F3 gives position 0xFF0 and length 6.
            // The position is absolute in the window, not a distance back.
            size_t from = data[p] | ((data[p + 1] & 0xF0u) << 4);
            size_t length = (data[p + 1] & 0x0Fu) + 3;
            p += 2;
            // Must go byte by byte: a reference may run into the bytes it is writing. One that
            // starts just before the write position repeats the last byte, which a block copy
            // would not do.
            for (size_t i = 0; i < length && out.size() < expanded; ++i) {
                uint8_t c = window[(from + i) % kWindow];
                out.push_back(c);
                window[at] = c;
                at = (at + 1) % kWindow;
            }
        }
    }
    return out;
}

} // namespace winapi_internal
