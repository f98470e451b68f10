// Compressed files come from an install folder: damaged data must give an error, never a read
// outside the image or an output past the length the header claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lz_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto expanded = winapi_internal::ExpandLz(data, size);
    if (expanded && size >= winapi_internal::kLzHeaderSize) {
        uint32_t claimed = static_cast<uint32_t>(data[10]) | (static_cast<uint32_t>(data[11]) << 8) |
                           (static_cast<uint32_t>(data[12]) << 16) | (static_cast<uint32_t>(data[13]) << 24);
        if (expanded->size() != claimed)
            std::abort();
    }
    return 0;
}
