// The .res reader must refuse any damaged image without reading outside it.
#include <cstddef>
#include <cstdint>

#include "res_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto entries = winapi_internal::ParseResFile(data, size);
    if (entries) {
        for (const auto &e : *entries) {
            for (unsigned i = 0; i < 16; ++i) {
                winapi_internal::StringFromBlock(e.data, e.size, i);
            }
        }
    }
    return 0;
}
