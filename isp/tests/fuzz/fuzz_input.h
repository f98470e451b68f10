// Helpers that turn a fuzzer's input into what the window would hand the pure code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/firmware_readers.h"
#include "image/model_table.h"

namespace fuzz {

// What the firmware readers get from the window for a model: its layout, the range boxes of
// Step 1 as the deferred save shows them, and the fill byte.
inline qvx::ReadContext read_context(std::string_view model, uint8_t fill_byte) {
    qvx::ReadContext ctx;
    qvx::select_model_layout(model, ctx.layout);
    const qvx::IspRanges shown = qvx::isp_ranges(model, ctx.layout);
    ctx.layout.second_range_start = shown.second_range_start;
    ctx.limits = qvx::reader_limits(shown.ap_end_text, shown.second_start_text, shown.top_text,
                                    ctx.layout.top_address);
    ctx.model_55kd_plus = qvx::is_55kd_plus(model);
    ctx.fill_byte = fill_byte;
    return ctx;
}

// Splits the input into text fields at the unit separator (0x1F), so one input can fill several
// boxes or settings keys at once. Missing fields are empty.
inline std::vector<std::string_view> fields(const uint8_t *data, size_t size, size_t count) {
    std::vector<std::string_view> out;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    while (out.size() + 1 < count) {
        const size_t cut = rest.find('\x1F');
        if (cut == std::string_view::npos)
            break;
        out.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    out.push_back(rest);
    out.resize(count);
    return out;
}

} // namespace fuzz
