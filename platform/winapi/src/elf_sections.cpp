/*
 * Locates a section by name in an ELF image held in memory and returns its offset and length
 * within that image. It takes little-endian files of 32 or 64 bits, choosing field positions by
 * the class byte. The search goes from the file header to the section header table, then to the
 * table of names, and compares each section's name. Offsets come from the image itself, so they
 * are checked against its size before use.
 */
#include "elf_sections.h"

#include <cstring>

namespace winapi_internal {

namespace {

// Assembles a little-endian number byte by byte, so the field needs no alignment: the bytes 34 12
// give 0x1234.
uint64_t Read(const uint8_t *p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Whether [offset, offset + length) lies inside size.
bool Inside(uint64_t offset, uint64_t length, size_t size) {
    // Subtracting avoids offset + length, which could wrap around for huge values and seem to fit.
    return offset <= size && length <= size - offset;
}

} // namespace

std::optional<SectionSpan> FindElfSection(const uint8_t *image, size_t size, std::string_view name) {
    if (size < 52 ||
        std::memcmp(image,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        image[5] != 1 /* little-endian */)
        return std::nullopt;
    bool wide = image[4] == 2;
    if (!wide && image[4] != 1)
        return std::nullopt;
    if (wide && size < 64)
        return std::nullopt;
    // Where the section headers are, how big each one is, how many, and which holds the names.
    uint64_t tableOffset = wide ? Read(image + 0x28, 8) : Read(image + 0x20, 4);
    uint64_t entrySize = Read(image + (wide ? 0x3A : 0x2E), 2);
    uint64_t count = Read(image + (wide ? 0x3C : 0x30), 2);
    uint64_t namesIndex = Read(image + (wide ? 0x3E : 0x32), 2);
    uint64_t minimum = wide ? 64 : 40;
    // Entries of at least the minimum size keep the field reads below within one header. Both
    // factors are 16-bit values, so their product cannot overflow.
    if (entrySize < minimum || namesIndex >= count || !Inside(tableOffset, entrySize * count, size))
        return std::nullopt;
    auto header = [&](uint64_t i) { return image + tableOffset + i * entrySize; };
    auto offsetOf = [&](const uint8_t *h) { return wide ? Read(h + 0x18, 8) : Read(h + 0x10, 4); };
    auto sizeOf = [&](const uint8_t *h) { return wide ? Read(h + 0x20, 8) : Read(h + 0x14, 4); };
    const uint8_t *names = header(namesIndex);
    uint64_t namesOffset = offsetOf(names), namesSize = sizeOf(names);
    if (!Inside(namesOffset, namesSize, size))
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *h = header(i);
        uint64_t nameAt = Read(h, 4);
        if (nameAt >= namesSize)
            continue;
        const char *text = reinterpret_cast<const char *>(image + namesOffset + nameAt);
        size_t room = static_cast<size_t>(namesSize - nameAt);
        size_t length = strnlen(text, room);
        // A length equal to room means no terminator before the table's end, so that name is
        // passed over.
        if (length == room || std::string_view(text, length) != name)
            continue;
        uint32_t type = static_cast<uint32_t>(Read(h + 4, 4));
        uint64_t offset = offsetOf(h), bytes = sizeOf(h);
        // The first section with the name decides; if it has no usable bytes, the search ends
        // without trying later ones.
        if (type == 8 /* SHT_NOBITS: no bytes in the file */ || !Inside(offset, bytes, size))
            return std::nullopt;
        return SectionSpan{static_cast<size_t>(offset), static_cast<size_t>(bytes)};
    }
    return std::nullopt;
}

} // namespace winapi_internal
