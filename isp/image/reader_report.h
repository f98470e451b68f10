// What the firmware readers take from the window (model layout, range texts, buffer start,
// fill byte) and what they report (file checksum, over-scope and data-memory marks).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/model_table.h"

namespace qvx {

// The range boxes of Step 1 as the readers read them back. They follow a model change only with
// the deferred settings save, so a file read just after a change is measured against the old ones.
struct ReaderLimits {
    int32_t shown_ap_end = 0;
    int32_t second_start = 0;
    int32_t top = 0;
};

// AP end from the last 4 digits of its box, second start and top from the last 5 digits of
// theirs; an empty second-start box means the ranges were never shown: top_address + 1 and
// top_address stand in. A text that does not read as hexadecimal counts as 0.
ReaderLimits reader_limits(std::string_view ap_end_text, std::string_view second_start_text,
                           std::string_view top_text, int32_t top_address);

struct ReadContext {
    ReaderLimits limits;
    ModelLayout layout;
    bool model_55kd_plus = false;
    uint8_t fill_byte = 0xFF;
};

struct ReadReport {
    int32_t file_start = 0;   // the buffer start address
    int32_t file_end = 0;     // last address filled, after clipping
    uint32_t sum = 0;         // sum of the data bytes read
    bool over_scope = false;  // part of the file lay outside the model's valid space and was dropped
    bool data_memory = false; // the file carries bytes for the data memory
};

// The buffer start address of Step 2, read once for the check and the readers: the whole
// trimmed text as hexadecimal (an empty text is 0).
struct BufferStart {
    std::optional<int32_t> address; // empty when refused
    bool not_hex = false;           // refused because the text is not a hexadecimal number
};
// Refused when the text is not hexadecimal, or the address lies above the model's usable end.
BufferStart parse_buffer_start(std::string_view text, int32_t usable_end);

// The two boxes shown, one after the other, when the buffer start address lies above the
// model's usable end.
inline constexpr std::string_view kMcuTypeWrongText =
    "MCU Type is wrong, please select another MCU and open the file again.\n"
    "         Chinese:MCU 型号错。请重选 MCU、重新打开文件。";
inline constexpr std::string_view kBufferStartOutrunText =
    "Buffer Start Address Outrun the valid scope. \n   缓冲区起始地址超出有效空间。";
// The one box shown when the buffer start address is not a hexadecimal number.
inline constexpr std::string_view kBufferStartNotHexText =
    "Buffer Start Address is not a hexadecimal number. \n   缓冲区起始地址不是十六进制数。";

inline constexpr std::string_view kFileNotFoundText = "Can not find the file./找不到文件";
inline constexpr std::string_view kReportTitle = "Open HEX file";

// Text of the file checksum box: seven hex digits, "H" and seven blanks.
std::string checksum_text(uint32_t sum);

// The report box texts of the two readers; empty when neither mark is set (no box then).
std::string hex_report_text(const ReadReport &report);
std::string bin_report_text(const ReadReport &report);

// The box for a HEX line that is bad (checksum, length or characters); titled with the file path.
std::string checksum_box_text(std::string_view line);

} // namespace qvx
