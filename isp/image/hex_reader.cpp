#include "image/firmware_readers.h"

#include <algorithm>

#include "image/hex_text.h"

namespace qvx {

namespace {

// Calls f(line) for every line; CR LF, LF and CR all end a line.
template <typename F> void for_each_line(std::string_view content, F f) {
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = content.size();
        if (!f(content.substr(pos, end - pos)))
            return;
        pos = end;
        if (pos < content.size() && content[pos] == '\r' && pos + 1 < content.size() &&
            content[pos + 1] == '\n')
            pos += 2;
        else if (pos < content.size())
            pos += 1;
    }
}

// The hex pairs after the colon; false when the text is no whole number of hex pairs.
bool decode_pairs(std::string_view body, std::vector<uint8_t> &out) {
    out.clear();
    if (body.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < body.size(); i += 2) {
        const int hi = hex_digit_value(body[i]);
        const int lo = hex_digit_value(body[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

bool differs(const BufferBytes &buffer, int64_t address, uint8_t fill) {
    return byte_at(buffer, address) != fill;
}

} // namespace

HexReadResult read_hex_file(std::string_view content, int32_t buffer_start, const ReadContext &ctx,
                            BufferBytes &buffer) {
    HexReadResult r;
    const ReaderLimits &lim = ctx.limits;
    const ModelLayout &model = ctx.layout;
    const uint8_t fill = ctx.fill_byte;
    int64_t highest = 0;
    int64_t base = 0; // from the extended segment / linear address records
    std::vector<uint8_t> b;

    for_each_line(content, [&](std::string_view raw) {
        std::string_view line = raw;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line.front() != ':')
            return true;
        if (!decode_pairs(line.substr(1), b) || b.size() < 5) {
            r.bad_lines.emplace_back(line);
            return true;
        }
        const size_t last_data = b.size() - 2; // b(0) .. b(n); the pair after them is the checksum
        unsigned sum = 0;
        for (size_t i = 0; i <= last_data; ++i)
            sum += b[i];
        const bool sum_ok = (256u - b.back()) % 256u == sum % 256u;
        if (!sum_ok)
            r.bad_lines.emplace_back(line); // reported, then used all the same
        const uint8_t type = b[3];
        if (type == 0x01)
            return false;
        if (type == 0x00) {
            // The data count comes from the line length, not from the record's length byte.
            const int64_t address = base + b[1] * 256 + b[2] + buffer_start;
            for (size_t k = 4; k <= last_data; ++k) {
                const int64_t a = address + static_cast<int64_t>(k - 4);
                r.sum += b[k];
                highest = std::max(highest, a);
                if (a < lim.second_start)
                    store_byte(buffer, a, b[k]); // refused above the buffer's last element
            }
        } else if (type == 0x02 || type == 0x04) {
            if (last_data != 5) {
                if (sum_ok)
                    r.bad_lines.emplace_back(line);
                return true;
            }
            const int64_t value = b[4] * 256 + b[5];
            base = type == 0x02 ? value * 16 : value * 65536;
        }
        return true;
    });

    // Clip what lies beyond the model's valid space.
    const int32_t srs = model.second_range_start;
    if (highest >= srs) {
        r.over_scope = true;
        highest = static_cast<int64_t>(srs) - 1;
    }
    if (!model.no_data_area && highest > lim.shown_ap_end) {
        if (model.model_family == 2) {
            r.data_memory = true;
        } else {
            highest = lim.shown_ap_end;
            r.over_scope = true;
        }
    }
    r.file_end = static_cast<int32_t>(highest);

    if (model.model_family == 2 && ctx.model_55kd_plus) {
        // These models have a hole from the AP end up to 0x8000 and data memory above it. The
        // over-scope mark of the clip above stays: that data is lost whatever the hole holds.
        r.data_memory = false;
        for (int64_t a = lim.shown_ap_end + 1; a <= 0x7FFF && !r.over_scope; ++a)
            r.over_scope = differs(buffer, a, fill);
        for (int64_t a = static_cast<int64_t>(srs) - 1; a >= 0x8000 && !r.data_memory; --a)
            r.data_memory = differs(buffer, a, fill);
        fill_range(buffer, lim.shown_ap_end + 1, 0x7FFF, fill);
    } else if (model.model_family == 2) {
        for (int64_t a = static_cast<int64_t>(srs) - 1; a > lim.shown_ap_end && !r.data_memory; --a)
            r.data_memory = differs(buffer, a, fill);
    } else if (!r.over_scope) {
        for (int64_t a = std::min<int64_t>(static_cast<int64_t>(srs) - 1, kBufferLastIndex);
             a > lim.shown_ap_end; --a) {
            if (differs(buffer, a, fill)) {
                r.over_scope = true;
                fill_range(buffer, lim.shown_ap_end + 1, a, fill);
                break;
            }
        }
    }

    r.file_start = buffer_start;
    return r;
}

} // namespace qvx
