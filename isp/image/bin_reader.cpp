/*
 * Copies a raw image into the code buffer, then lowers the reported end and sets the over-scope
 * and data-memory marks according to the chip model. The sum covers every stored byte, even those
 * clipped or overwritten with the fill byte afterwards.
 */
#include "image/firmware_readers.h"

namespace qvx {

ReadReport read_bin_file(std::string_view content, int32_t start, const ReadContext &ctx,
                         BufferBytes &buffer) {
    ReadReport r;
    const ReaderLimits &lim = ctx.limits;
    const ModelLayout &model = ctx.layout;
    const uint8_t fill = ctx.fill_byte;

    r.file_start = start;
    int64_t address = start;
    for (char c : content) {
        if (!in_buffer(address))
            break; // the next address would lie above the spare element
        const auto byte = static_cast<uint8_t>(c);
        store_byte(buffer, address, byte);
        r.sum += byte;
        ++address;
    }
    // Empty content leaves the end one below the start.
    int32_t file_end = static_cast<int32_t>(address - 1);

    if (model.no_data_area) {
        if (file_end > lim.shown_ap_end) {
            r.over_scope = true;
            file_end = lim.shown_ap_end;
        }
    } else if (model.model_family == 2) {
        if (file_end > lim.shown_ap_end)
            r.data_memory = true;
        if (lim.top - lim.second_start > 10 && file_end >= lim.second_start) {
            r.over_scope = true;
            file_end = lim.second_start - 1;
        }
    } else {
        if (file_end > lim.shown_ap_end) {
            r.over_scope = true;
            file_end = lim.shown_ap_end;
        }
        // Runs whatever the file's length, so older bytes between the shown end and the second
        // range go too.
        fill_range(buffer, lim.shown_ap_end + 1, static_cast<int64_t>(model.second_range_base) - 1, fill);
    }

    if (ctx.model_55kd_plus) {
        const int32_t ap = lim.shown_ap_end;
        const int32_t fs = start;
        r.data_memory = false;
        // Judges the end as clipped above. With ap at 0x3FFF, a file over 0-0x4FFF meets the
        // second test, one over 0-0x8FFF the third.
        if ((fs > ap && fs < 0x8000) || (file_end > ap && file_end < 0x8000) ||
            (fs <= ap && file_end > 0x7FFF))
            r.over_scope = true;
        if (fs > 0x7FFF || file_end > 0x7FFF)
            r.data_memory = true;
        fill_range(buffer, static_cast<int64_t>(ap) + 1, 0x7FFF, fill);
    }

    r.file_end = file_end;
    return r;
}

} // namespace qvx
