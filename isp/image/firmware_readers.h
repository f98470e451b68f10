// The Intel-HEX and BIN readers: the whole file's content in, the code buffer and a report out.
// They never touch a file or a widget; the window reads the file and shows what they report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/code_buffer.h"
#include "image/reader_report.h"

namespace qvx {

enum class FirmwareKind { Hex, Bin };

// Which reader a file gets: Intel HEX when its file name (not the folders above it) contains
// ".HEX" in any case, or when its first three items (ending at a line end or a comma) all begin
// with ":"; otherwise BIN.
FirmwareKind firmware_kind(std::string_view file_name, std::string_view content);

struct HexReadResult : ReadReport {
    // Lines that failed the checksum (their data is used all the same) or could not be decoded at
    // all (an odd digit count, a character that is no hex digit, fewer than 5 bytes; nothing of
    // them is used), in file order, as read with their colon; each gets a "Checksum" box.
    std::vector<std::string> bad_lines;
};

// Reads Intel HEX over the buffer from buffer_start on and clips against the model; the report
// gives the new file extents. Extended segment (02) and linear (04) address records move the
// address; start address records (03, 05) are ignored.
HexReadResult read_hex_file(std::string_view content, int32_t buffer_start, const ReadContext &ctx,
                            BufferBytes &buffer);

// Reads a raw image into the buffer from start on (at most up to the spare element 0x10000) and
// clips against the model; the report gives the new file extents.
ReadReport read_bin_file(std::string_view content, int32_t start, const ReadContext &ctx,
                         BufferBytes &buffer);

} // namespace qvx
