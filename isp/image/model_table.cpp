/*
 * Looks up a model by its list text and derives the address ranges that follow from it.
 * select_model_layout copies the model's table row into a ModelLayout, and isp_ranges then turns
 * that layout, with the same list text, into the range texts and the second range start.
 * isp_ranges takes the layout as const, so storing the second range start in it is left to the
 * caller. The table is searched by text, so its row order is free, while the order of model_names
 * is what stored indices refer to.
 */
#include "image/model_table.h"

#include "image/hex_text.h"

namespace qvx {

namespace {

struct ModelRow {
    std::string_view names[2];
    int16_t family;
    int32_t ap_end;
    // In family 2 this may run past ap_end to the address just below the second range: QVX73C51KC
    // ends its application area at 0x0FFF but is usable up to 0x37FF, with the second range from
    // 0x3800. In the other families it equals ap_end.
    int32_t usable_end;
    // Taken as the second range start for family 0 only; isp_ranges works out the start of the
    // other families from top_address.
    int32_t second_range_base;
    int32_t top_address;
    bool no_data_area;
    std::string_view id_code;
    int16_t block_size;
    std::string_view softice_image; // empty: no soft-emulator monitor for this model
};

// One row per model pair (the two list texts that share a layout); the columns are the fields of
// ModelRow in order (f = family). Kept out of the formatter, which would spread a row over lines.
// clang-format off
constexpr ModelRow kRows[] = {
    // names (the list shows either)    f  ap_end  usable  2nd_base top      nodata id      blk  softice_image
    {{"QVX73C516KD",  "QVX73LV516KD"},  0, 0xFFFF, 0xFFFF, 0x10000, 0x11FFF, false, "FF",   128, "QVX516_2003.ROM"},
    {{"QVX73C58KD",   "QVX73LV58KD"},   0, 0x7FFF, 0x7FFF, 0xE000,  0xFFFF,  false, "FF",   128, "QVX58_2003.ROM"},
    {{"QVX73C516PCA", "QVX73LV516PCA"}, 0, 0xFFFF, 0xFFFF, 0x10000, 0x11FFF, false, "FF",   128, ""},
    {{"QVX73C58PCA",  "QVX73LV58PCA"},  0, 0x7FFF, 0x7FFF, 0xE000,  0xFFFF,  false, "FF",   128, ""},
    {{"QVX73C54PCA",  "QVX73LV54PCA"},  0, 0x3FFF, 0x3FFF, 0xE000,  0xFFFF,  false, "FF",   128, ""},
    {{"QVX73C52PCA",  "QVX73LV52PCA"},  0, 0x1FFF, 0x1FFF, 0xE000,  0xFFFF,  false, "FF",   128, ""},
    {{"QVX73LE516AD", "QVX73LE516X2"},  1, 0xFBFF, 0xFBFF, 0xE000,  0xFFFF,  true,  "56",   512, ""},
    {{"QVX73LE58AD",  ""},              1, 0x7FFF, 0x7FFF, 0xE000,  0xFBFF,  false, "58",   512, ""},
    {{"QVX73LE54AD",  ""},              1, 0x3FFF, 0x3FFF, 0xE000,  0xFBFF,  false, "54",   512, ""},
    {{"QVX73LE52AD",  ""},              1, 0x1FFF, 0x1FFF, 0xE000,  0xFBFF,  false, "52",   512, ""},
    {{"QVX73C51KC",   "QVX73LE51KC"},   2, 0x0FFF, 0x37FF, 0x2C00,  0x3BFF,  false, "F001", 512, ""},
    {{"QVX73C52KC",   "QVX73LE52KC"},   2, 0x1FFF, 0x37FF, 0x2C00,  0x3BFF,  false, "F002", 512, ""},
    {{"QVX73C53KC",   "QVX73LE53KC"},   2, 0x37FF, 0x37FF, 0x2C00,  0x3BFF,  true,  "F004", 512, ""},
    {{"QVX73C54KD+",  "QVX73LE54KD+"},  2, 0x3FFF, 0xF7FF, 0xEC00,  0xFBFF,  false, "F104", 512, ""},
    {{"QVX73C55KD+",  "QVX73LE55KD+"},  2, 0x4FFF, 0xF3FF, 0xEC00,  0xFBFF,  false, "F105", 512, ""},
    {{"QVX73C58KD+",  "QVX73LE58KD+"},  2, 0x7FFF, 0xF7FF, 0xEC00,  0xFBFF,  false, "F108", 512, ""},
    {{"QVX73C61KD+",  "QVX73LE61KD+"},  2, 0xF3FF, 0xF3FF, 0xEC00,  0xFBFF,  true,  "F10A", 512, ""},
    {{"QVX73C516KD+", "QVX73LE516KD+"}, 2, 0xF7FF, 0xF7FF, 0xEC00,  0xFBFF,  true,  "F110", 512, ""},
};
// clang-format on

const ModelRow *find_row(std::string_view list_text) {
    // Three rows have an empty second name, so without this test an empty selection would match
    // QVX73LE58AD.
    if (list_text.empty())
        return nullptr;
    for (const ModelRow &row : kRows)
        if (row.names[0] == list_text || row.names[1] == list_text)
            return &row;
    return nullptr;
}

} // namespace

const std::array<std::string_view, kModelCount> &model_names() {
    static const std::array<std::string_view, kModelCount> names = {
        "QVX73C51KC",   "QVX73C52KC",   "QVX73C53KC",   "QVX73C54KD+",   "QVX73C55KD+", "QVX73C58KD+",
        "QVX73C61KD+",  "QVX73C516KD+", "QVX73LE51KC",  "QVX73LE52KC",   "QVX73LE53KC", "QVX73LE54KD+",
        "QVX73LE55KD+", "QVX73LE58KD+", "QVX73LE61KD+", "QVX73LE516KD+", "QVX73LE52AD", "QVX73LE54AD",
        "QVX73LE58AD",  "QVX73LE516AD", "QVX73LE516X2", "QVX73C516KD",   "QVX73C58KD",  "QVX73LV516KD",
        "QVX73LV58KD",  "QVX73C516PCA", "QVX73C58PCA",  "QVX73C54PCA",   "QVX73C52PCA", "QVX73LV516PCA",
        "QVX73LV58PCA", "QVX73LV54PCA", "QVX73LV52PCA"};
    return names;
}

int model_index_or_first(int stored_index) {
    return stored_index >= 0 && stored_index < kModelCount ? stored_index : 0;
}

void select_model_layout(std::string_view list_text, ModelLayout &layout) {
    layout.block_size = 128;
    layout.softice_allowed = true;
    layout.no_data_area = false;
    const ModelRow *row = find_row(list_text);
    if (row == nullptr) {
        layout.softice_allowed = false;
        return;
    }
    layout.model_family = row->family;
    layout.ap_start = 0;
    layout.ap_end = row->ap_end;
    layout.usable_end = row->usable_end;
    layout.second_range_base = row->second_range_base;
    layout.top_address = row->top_address;
    layout.model_id_code = std::string(row->id_code);
    layout.block_size = row->block_size;
    layout.no_data_area = row->no_data_area;
    if (row->softice_image.empty()) {
        layout.softice_allowed = false; // the image name of an earlier model stays, unused
    } else {
        layout.softice_image_file = std::string(row->softice_image);
    }
}

bool is_55kd_plus(std::string_view list_text) {
    return list_text == "QVX73C55KD+" || list_text == "QVX73LE55KD+";
}

IspRanges isp_ranges(std::string_view list_text, const ModelLayout &layout) {
    // The size comes from the text and the addresses from the layout, so both must belong to the
    // same model.
    const bool big_data_area =
        is_55kd_plus(list_text) || list_text == "QVX73C61KD+" || list_text == "QVX73LE61KD+";
    const int32_t data_area_size = big_data_area ? 2048 : 1024;
    int32_t shown_ap_end = layout.ap_end;
    int32_t second_start;
    if (layout.model_family == 0) {
        second_start = layout.second_range_base;
    } else {
        // The data area is the last 1024 or 2048 bytes up to top_address. QVX73C55KD+ gives 0xFBFF
        // - 0x800 + 1 = 0xF400, QVX73C54KD+ gives 0xFBFF - 0x400 + 1 = 0xF800.
        second_start = layout.top_address - data_area_size + 1;
        // With no gap between the areas, the shown end is the address just below the second range:
        // for QVX73C53KC 0x3800 - 1 = 0x37FF, the same as its ap_end in the table.
        if (layout.no_data_area)
            shown_ap_end = second_start - 1;
    }
    IspRanges r;
    // An application area end never exceeds 0xFFFF in the table and fits four digits; the second
    // range can start at 0x10000, which four digits would show as 0000.
    r.ap_start_text = hex_field(static_cast<uint32_t>(layout.ap_start), 4);
    r.ap_end_text = hex_field(static_cast<uint32_t>(shown_ap_end), 4);
    r.second_start_text = hex_field(static_cast<uint32_t>(second_start), 5);
    r.top_text = hex_field(static_cast<uint32_t>(layout.top_address), 5);
    r.second_range_start = second_start;
    return r;
}

} // namespace qvx
