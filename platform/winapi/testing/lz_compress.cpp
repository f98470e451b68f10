/*
 * Packs bytes into an SZDD image for tests. CompressLz writes the header, then walks the data
 * greedily: at each position it follows a hash chain of earlier positions, takes the longest match
 * found, and emits a reference or a literal under the current flag byte. The string overload
 * converts its input and calls the vector one.
 */
#include "lz_compress.h"

#include <array>

namespace lz_testing {

namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kStart = kWindow - 16;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
constexpr size_t kChain = 64; // candidates tried per position

// Reads three bytes, so callers check i + kMinMatch first. The mask keeps the result below 4096,
// the size of head.
size_t Hash(const std::vector<uint8_t> &d, size_t i) {
    return ((d[i] << 8) ^ (d[i + 1] << 4) ^ d[i + 2]) & 0xFFF;
}

} // namespace

std::vector<uint8_t> CompressLz(const std::vector<uint8_t> &data, char lastNameCharacter) {
    std::vector<uint8_t> out = {'S',  'Z',  'D',  'D', 0x88,
                                0xF0, 0x27, 0x33, 'A', static_cast<uint8_t>(lastNameCharacter)};
    uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(length >> (8 * i)));

    // Earlier positions with the same three-byte hash, newest first (by chaining).
    std::array<int64_t, 4096> head;
    // -1 ends a chain.
    head.fill(-1);
    std::vector<int64_t> previous(data.size(), -1);

    size_t flagAt = 0;
    // Starting at 8 makes the first pass open a flag byte.
    int bit = 8;
    size_t i = 0;
    while (i < data.size()) {
        if (bit == 8) {
            flagAt = out.size();
            out.push_back(0);
            bit = 0;
        }
        size_t bestLength = 0, bestFrom = 0;
        if (i + kMinMatch <= data.size()) {
            int64_t candidate = head[Hash(data, i)];
            for (size_t tries = 0; candidate >= 0 && tries < kChain;
                 ++tries, candidate = previous[candidate]) {
                size_t from = static_cast<size_t>(candidate);
                // The expander reads the window as it writes it: a source at most 4095 bytes back
                // is still there, and a source that runs into the bytes being written repeats them.
                if (i - from >= kWindow)
                    break;
                size_t n = 0;
                while (n < kMaxMatch && i + n < data.size() && data[from + n] == data[i + n])
                    ++n;
                if (n > bestLength) {
                    bestLength = n;
                    bestFrom = from;
                }
            }
        }
        size_t step;
        if (bestLength >= kMinMatch) {
            // Turns an offset in the data into a window position: bestFrom 0 gives 4080 (0xFF0),
            // so a match of 5 bytes is written as F0 F2.
            size_t position = (kStart + bestFrom) % kWindow;
            out.push_back(static_cast<uint8_t>(position & 0xFF));
            out.push_back(static_cast<uint8_t>(((position >> 4) & 0xF0) | (bestLength - kMinMatch)));
            step = bestLength;
        } else {
            out[flagAt] |= static_cast<uint8_t>(1u << bit);
            out.push_back(data[i]);
            step = 1;
        }
        ++bit;
        // Positions inside a match are entered as well, so later matches can start there.
        for (size_t k = 0; k < step; ++k, ++i) {
            if (i + kMinMatch <= data.size()) {
                size_t h = Hash(data, i);
                previous[i] = head[h];
                head[h] = static_cast<int64_t>(i);
            }
        }
    }
    return out;
}

std::vector<uint8_t> CompressLz(const std::string &data, char lastNameCharacter) {
    return CompressLz(std::vector<uint8_t>(data.begin(), data.end()), lastNameCharacter);
}

} // namespace lz_testing
