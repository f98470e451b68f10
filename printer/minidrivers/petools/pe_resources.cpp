/*
 * Reads the resources of a 32-bit Windows image straight from its bytes, without loading it, into
 * a map keyed by type, name and language. The headers give the section list and the place of the
 * resource directory; the directory is then followed down its three levels, and each leaf's data
 * is copied out. Section addresses are turned into file offsets by one shared lookup, so the
 * section list must be complete before the directory is touched. The first problem ends the
 * reading with a message in the caller's error string, and entries stored before it stay in the
 * map.
 */
#include <cstring>

#include "resource_set.h"

namespace minidriver {

namespace {

struct Image {
    const std::vector<uint8_t> &bytes;

    // Compares n with what is left after at instead of adding the two, so a huge value from the
    // file can't wrap around and pass. u16() and u32() check nothing themselves; call this first.
    bool has(size_t at, size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
    uint16_t u16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
};

// A section's place in memory and in the file. The two sizes may differ, and file_offset() needs
// both.
struct Section {
    uint32_t rva, size, fileOffset, fileSize;
};

class PeReader {
  public:
    PeReader(const std::vector<uint8_t> &bytes, std::string &error) : img_{bytes}, error_(error) {}

    bool read(ResourceSet &out) {
        if (!img_.has(0, 0x40) || img_.bytes[0] != 'M' || img_.bytes[1] != 'Z')
            return fail("no MZ header");
        const size_t pe = img_.u32(0x3C);
        if (!img_.has(pe, 24) || std::memcmp(&img_.bytes[pe], "PE\0\0", 4) != 0)
            return fail("no PE signature");
        const uint16_t sections = img_.u16(pe + 6);
        const uint16_t optSize = img_.u16(pe + 20);
        const size_t opt = pe + 24;
        // The resource directory is the third data directory, so the optional header must reach 96
        // + 3 x 8 = 120 bytes. 0x10B marks the 32-bit format; the 64-bit one lays out these fields
        // differently and is refused.
        if (!img_.has(opt, optSize) || optSize < 96 + 8 * 3 || img_.u16(opt) != 0x10B)
            return fail("not a PE32 optional header");
        const uint32_t rsrcRva = img_.u32(opt + 96 + 8 * 2);
        const uint32_t rsrcSize = img_.u32(opt + 96 + 8 * 2 + 4);
        const size_t sectionTable = opt + optSize;
        for (uint16_t i = 0; i < sections; ++i) {
            const size_t s = sectionTable + 40 * size_t(i);
            if (!img_.has(s, 40))
                return fail("section table cut short");
            // The file stores each size before its address, so the offsets here are out of step
            // with the order of the members.
            sections_.push_back(
                Section{img_.u32(s + 12), img_.u32(s + 8), img_.u32(s + 20), img_.u32(s + 16)});
        }
        if (rsrcRva == 0)
            return true; // no resources
        size_t base = 0;
        if (!file_offset(rsrcRva, rsrcSize, base))
            return fail("resource directory outside every section");
        base_ = base;
        size_ = rsrcSize;
        return walk(out);
    }

  private:
    bool fail(const std::string &why) {
        error_ = why;
        return false;
    }

    // Only bytes present both in memory and in the file count, hence the smaller size. With a
    // section at 0x3000, sizes 0x200 and 0x180 and file offset 0x1000, address 0x3010 maps to
    // 0x1010 and at most 0x170 bytes may be asked for.
    bool file_offset(uint32_t rva, uint32_t size, size_t &at) const {
        for (const auto &s : sections_) {
            if (rva >= s.rva && rva - s.rva < std::min(s.size, s.fileSize) &&
                size <= std::min(s.size, s.fileSize) - (rva - s.rva)) {
                at = size_t(s.fileOffset) + (rva - s.rva);
                return img_.has(at, size);
            }
        }
        return false;
    }

    // The directory at `dir` (relative to the resource section): its numeric entries.
    bool entries(uint32_t dir, std::vector<std::pair<uint16_t, uint32_t>> &out) {
        if (dir > size_ || size_ - dir < 16)
            return fail("resource directory out of range");
        const size_t at = base_ + dir;
        const size_t named = img_.u16(at + 12);
        const size_t ids = img_.u16(at + 14);
        if (named != 0)
            return fail("resource named by a string");
        // Dividing the space left avoids a product that might overflow: 32 bytes from dir to the
        // end, less the 16-byte header, leave room for two entries. read() has checked the whole
        // directory range against the file, so the reads below need no further test.
        if ((size_ - dir - 16) / 8 < ids)
            return fail("resource directory entries out of range");
        for (size_t i = 0; i < ids; ++i) {
            const uint32_t id = img_.u32(at + 16 + 8 * i);
            const uint32_t target = img_.u32(at + 16 + 8 * i + 4);
            if (id > 0xFFFF)
                return fail("resource id out of range");
            out.push_back({uint16_t(id), target});
        }
        return true;
    }

    // The high bit tells a subdirectory from a leaf, so it must be set on the first two levels and
    // clear on the third. Depth is fixed by the three loops, so a directory that points back to
    // itself can't make this run forever.
    bool walk(ResourceSet &out) {
        std::vector<std::pair<uint16_t, uint32_t>> types;
        if (!entries(0, types))
            return false;
        for (const auto &[type, typeDir] : types) {
            std::vector<std::pair<uint16_t, uint32_t>> names;
            if (!(typeDir & 0x80000000u) || !entries(typeDir & 0x7FFFFFFFu, names))
                return fail("bad resource type directory");
            for (const auto &[name, nameDir] : names) {
                std::vector<std::pair<uint16_t, uint32_t>> langs;
                if (!(nameDir & 0x80000000u) || !entries(nameDir & 0x7FFFFFFFu, langs))
                    return fail("bad resource name directory");
                for (const auto &[lang, leaf] : langs) {
                    if ((leaf & 0x80000000u) || leaf > size_ || size_ - leaf < 16)
                        return fail("bad resource data entry");
                    // Directory offsets count from the start of the resource data, but a leaf
                    // holds an image address, so it goes through file_offset() again.
                    const uint32_t rva = img_.u32(base_ + leaf);
                    const uint32_t size = img_.u32(base_ + leaf + 4);
                    size_t at = 0;
                    if (!file_offset(rva, size, at))
                        return fail("resource data outside every section");
                    // If the same key turns up twice, the later data replaces the earlier.
                    out[ResourceKey{type, name, lang}] =
                        std::vector<uint8_t>(img_.bytes.begin() + std::ptrdiff_t(at),
                                             img_.bytes.begin() + std::ptrdiff_t(at + size));
                }
            }
        }
        return true;
    }

    Image img_;
    std::string &error_;
    std::vector<Section> sections_;
    size_t base_ = 0;
    uint32_t size_ = 0;
};

} // namespace

// The reader keeps references to image and error, and lives only for this one call. An image
// without resources returns true and adds nothing to out, which is not cleared first.
bool read_pe_resources(const std::vector<uint8_t> &image, ResourceSet &out, std::string &error) {
    return PeReader(image, error).read(out);
}

} // namespace minidriver
