/*
 * Splits a resource image into entries and picks single strings out of string-table blocks.
 * ParseResFile steps from header to header, with ReadId taking the type and then the name, and
 * gives up on the whole image at the first size that does not fit. Only names are copied; entry
 * data and string views point into the caller's bytes, which must outlive them.
 */
#include "res_file.h"

namespace winapi_internal {

namespace {

uint32_t Dword(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Word(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads an ordinal (FFFF nnnn) or a terminated UTF-16 name at p, not beyond end.
bool ReadId(const uint8_t *&p, const uint8_t *end, ResId &id) {
    if (end - p < 2) {
        return false;
    }
    if (Word(p) == 0xFFFF) {
        if (end - p < 4) {
            return false;
        }
        id.isOrdinal = true;
        id.ordinal = Word(p + 2);
        p += 4;
        return true;
    }
    id.isOrdinal = false;
    id.name.clear();
    while (true) {
        if (end - p < 2) {
            return false;
        }
        char16_t c = Word(p);
        p += 2;
        if (c == 0) {
            return true;
        }
        id.name += c;
    }
}

} // namespace

std::optional<std::vector<ResEntry>> ParseResFile(const uint8_t *image, size_t size) {
    std::vector<ResEntry> entries;
    size_t offset = 0;
    while (offset < size) {
        if (size - offset < 8) {
            return std::nullopt;
        }
        const uint8_t *entry = image + offset;
        uint32_t dataSize = Dword(entry);
        // The header size is checked against the bytes left before it is subtracted for the data
        // check, so that subtraction cannot wrap.
        uint32_t headerSize = Dword(entry + 4);
        // The fixed fields alone take 24 bytes after type and name (at least 4 bytes each).
        if (headerSize < 32 || headerSize % 4 != 0 || headerSize > size - offset ||
            dataSize > size - offset - headerSize) {
            return std::nullopt;
        }
        const uint8_t *p = entry + 8;
        const uint8_t *headerEnd = entry + headerSize;
        ResEntry e;
        if (!ReadId(p, headerEnd, e.type) || !ReadId(p, headerEnd, e.name)) {
            return std::nullopt;
        }
        size_t rel = static_cast<size_t>(p - entry);
        // The fixed fields start on a 4-byte boundary: a type ordinal and the name "AB" end at 8 +
        // 4 + 6 = 18, so they begin at 20. The language follows a 4-byte version and 2-byte flags.
        rel = (rel + 3) & ~static_cast<size_t>(3);
        if (headerSize < rel + 16) {
            return std::nullopt;
        }
        e.language = Word(entry + rel + 6);
        e.data = entry + headerSize;
        e.size = dataSize;
        bool emptyLeader = dataSize == 0 && e.type.isOrdinal && e.type.ordinal == 0 && e.name.isOrdinal &&
                           e.name.ordinal == 0;
        if (!emptyLeader) {
            entries.push_back(e);
        }
        size_t next = static_cast<size_t>(headerSize) + dataSize;
        next = (next + 3) & ~static_cast<size_t>(3);
        // If the last entry lacks its padding, offset passes size and the loop simply ends.
        offset += next;
    }
    return entries;
}

std::u16string_view StringFromBlock(const uint8_t *data, size_t size, unsigned index) {
    size_t offset = 0;
    // Strings have a length word and no terminator, so earlier ones must be walked over. An index
    // above 15 yields an empty view.
    for (unsigned i = 0; i < 16; ++i) {
        if (size - offset < 2) {
            return {};
        }
        size_t len = Word(data + offset);
        offset += 2;
        if (len > (size - offset) / 2) {
            return {};
        }
        if (i == index) {
            // Resource data is 4-byte aligned in every module image, so the characters are
            // aligned for char16_t.
            return std::u16string_view(reinterpret_cast<const char16_t *>(data + offset), len);
        }
        offset += len * 2;
    }
    return {};
}

} // namespace winapi_internal
