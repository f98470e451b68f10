// A compiled resource file: a sequence of entries, each a header (data size, header size, type,
// name, data version, memory flags, language, version, characteristics) and its data, each
// padded to a 4-byte boundary. The first entry is an empty marker.
#include "resource_set.h"

namespace minidriver {

bool read_res_file(const std::vector<uint8_t> &f, ResourceSet &out, std::string &error) {
    auto u16 = [&](size_t at) { return uint16_t(f[at] | f[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    size_t at = 0;
    while (at < f.size()) {
        if (f.size() - at < 32) {
            error = "resource header cut short";
            return false;
        }
        const uint32_t dataSize = u32(at);
        const uint32_t headerSize = u32(at + 4);
        if (headerSize < 32 || headerSize > f.size() - at || dataSize > f.size() - at - headerSize) {
            error = "resource entry out of range";
            return false;
        }
        // The marker entry: no data, type 0.
        const bool empty =
            dataSize == 0 && (u16(at + 8) == 0 || (u16(at + 8) == 0xFFFF && u16(at + 10) == 0));
        if (!empty) {
            if (u16(at + 8) != 0xFFFF || u16(at + 12) != 0xFFFF || headerSize != 32) {
                error = "resource named by a string";
                return false;
            }
            const ResourceKey key{u16(at + 10), u16(at + 14), u16(at + 22)};
            const size_t data = at + headerSize;
            out[key] = std::vector<uint8_t>(f.begin() + std::ptrdiff_t(data),
                                            f.begin() + std::ptrdiff_t(data + dataSize));
        }
        at += headerSize + dataSize;
        at = (at + 3) & ~size_t(3);
    }
    return true;
}

} // namespace minidriver
