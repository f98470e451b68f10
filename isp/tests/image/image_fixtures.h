// Shared set-up of the image tests: fixture files and a reader context for a model whose ranges
// have been shown (as after the deferred settings save).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "image/code_buffer.h"
#include "image/firmware_readers.h"
#include "image/model_table.h"

namespace qvx::test {

inline std::string fixture(std::string_view name) {
    std::ifstream in(std::string(QVX_TEST_DATA) + "/firmware/" + std::string(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline ReadContext context_for(std::string_view model, uint8_t fill = 0xFF) {
    ReadContext c;
    select_model_layout(model, c.layout);
    const IspRanges shown = isp_ranges(model, c.layout);
    c.layout.second_range_start = shown.second_range_start;
    c.limits =
        reader_limits(shown.ap_end_text, shown.second_start_text, shown.top_text, c.layout.top_address);
    c.model_55kd_plus = is_55kd_plus(model);
    c.fill_byte = fill;
    return c;
}

inline BufferBytes cleared_buffer(uint8_t fill = 0xFF) {
    BufferBytes b{};
    fill_buffer(b, fill);
    return b;
}

inline std::string buffer_bytes(const BufferBytes &b, int32_t first, int32_t last) {
    return std::string(reinterpret_cast<const char *>(b.data()) + first,
                       static_cast<size_t>(last - first + 1));
}

} // namespace qvx::test
