// The supported microcontroller models and the memory layout each one implies.
// The model list is fixed: its index is what the settings keep, its texts are what other steps
// compare against, so neither may change order or spelling.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

inline constexpr int kModelCount = 33;

// The entries of the model list, in list order.
const std::array<std::string_view, kModelCount> &model_names();

// Index of a stored model choice: a value outside the list selects the first model.
int model_index_or_first(int stored_index);

// What the model selection sets; every other step works from it.
struct ModelLayout {
    int16_t model_family = 0;  // 0: KD/PCA (ID "FF", 128-byte blocks), 1: AD/X2, 2: KC/KD+
    std::string model_id_code; // identity the chip must report for this model
    int16_t block_size = 128;  // program block size
    int32_t ap_start = 0;      // first address of the application area (always 0)
    int32_t ap_end = 0;        // last address of the application area
    int32_t usable_end = 0;    // highest address a file start or serial number may use
    int32_t second_range_base = 0;
    int32_t second_range_start = 0; // written only when the ranges are shown (show_isp_ranges)
    int32_t top_address = 0;
    bool no_data_area = false; // the application area runs right up to the second range
    bool softice_allowed = false;
    std::string softice_image_file;
};

// The model selection's effect on the layout for the selected list text (empty when nothing is
// selected). A text that names no model keeps the family, addresses and ID code, but leaves the
// block size at 128, no data-area flag, and SoftICE not allowed.
void select_model_layout(std::string_view list_text, ModelLayout &layout);

// The four range texts of Step 1 and the second range start they imply.
struct IspRanges {
    std::string ap_start_text;     // 4 digits
    std::string ap_end_text;       // 4 digits: the AP end as shown
    std::string second_start_text; // 5 digits, hidden box read back by the file readers
    std::string top_text;          // 5 digits, hidden box read back by the file readers
    int32_t second_range_start = 0;
};

IspRanges isp_ranges(std::string_view list_text, const ModelLayout &layout);

// The two models whose data area sits above a hole at 0x8000 get extra care from the readers.
bool is_55kd_plus(std::string_view list_text);

} // namespace qvx
