// The image the offline download board stores: the program in two segments, a 128-byte config
// record with its CRC, the download limit counter and a CRC table of every 128-byte block of the
// code buffer. Only image addresses 0x2000..0xF3FF are built and sent. Pure code.
//
//   0x2000..0x3FFF  second segment: code 0xAC00..0xCBFF
//   0x4000..0xEBFF  first segment:  code 0x0000..0xABFF
//   0xEC00..0xEC7F  config record;  0xECFE, 0xECFF its CRC-16 (low, high)
//   0xED00..0xEDFF  limit / 2048 as a run of one-bits; 0xEE00..0xEEFF limit mod 2048 the same way
//   0xF000..0xF3FF  block CRC table: entry k (low, high) is the CRC of code 128k..128k+127
#pragma once

#include "image/code_buffer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace download {

inline constexpr uint32_t kBoardImageFirst = 0x2000;
inline constexpr uint32_t kBoardImageLast = 0xF3FF;
inline constexpr uint32_t kSecondSegmentImage = 0x2000;
inline constexpr uint32_t kSecondSegmentImageLast = 0x3FFF;
inline constexpr uint32_t kFirstSegmentImage = 0x4000;
inline constexpr uint32_t kFirstSegmentImageLast = 0xEBFF;
inline constexpr uint32_t kSecondSegmentCode = 0xAC00;
inline constexpr uint32_t kSecondSegmentCodeLast = 0xCBFF;
inline constexpr uint32_t kConfigRecord = 0xEC00;
inline constexpr uint32_t kConfigRecordSize = 128;
inline constexpr uint32_t kConfigRecordCrc = 0xECFE;
inline constexpr uint32_t kLimitHighField = 0xED00;
inline constexpr uint32_t kLimitLowField = 0xEE00;
inline constexpr int32_t kLimitLowModulus = 2048;
inline constexpr uint32_t kBlockCrcTable = 0xF000;
inline constexpr int kBlockCrcCount = 512;
inline constexpr uint32_t kBlockCrcBlockSize = 128;
inline constexpr int kModelNameMax = 31;
// A board with a second area gets the code from 0xAC00 on in its second pass, at image 0x4000.
inline constexpr uint32_t kSecondAreaCode = 0xAC00;
inline constexpr uint32_t kSecondAreaCodeLast = 0xF3FF;
inline constexpr uint32_t kSecondAreaImage = 0x4000;
inline constexpr uint32_t kSecondAreaImageLast = 0x87FF;

inline constexpr int32_t kMaxDownloadLimit = 1000000;

enum class LimitVerdict { Accepted, NotAboveZero, AboveMaximum };
struct DownloadLimit {
    LimitVerdict verdict = LimitVerdict::NotAboveZero;
    int32_t value = 0; // the limit when accepted
};
// The limit typed into the page: the number at the start of the text, rounded (halves to even).
// A text without a number reads as 0; a value too large for any integer is above the maximum.
DownloadLimit read_download_limit(std::string_view text);

// A count written as a run of one-bits from `field` on: count / 8 bytes of 0xFF, then one byte with
// the count mod 8 lowest bits set (when not 0). The rest of the field is left as it is.
void write_one_bits(qvx::BufferBytes &image, uint32_t field, int32_t count);

// Clears image 0x2000..0xF3FF and writes the limit counter (an accepted limit, 1..1000000).
void start_board_image(qvx::BufferBytes &image, int32_t limit);

// The 8-bit character codes of the first 31 characters of `text` from `position` on; a character
// without an 8-bit code is written as 0.
void put_ascii_text(qvx::BufferBytes &image, const QString &text, uint32_t position);

struct ConfigRecordInputs {
    QString model_text; // the model list's text, trimmed
    QString id_code;    // model_id_code, trimmed ("F108"; empty leaves the chip code bytes 0)
    int32_t range_end = 0;
    uint8_t option_byte = 0; // the family-2 option byte
};
// Writes the config record over an image whose record area is still clear, and its CRC.
void write_config_record(qvx::BufferBytes &image, const ConfigRecordInputs &in);

// Whether the board keeps the whole programming range: a one-area board carries code up to
// 0xCBFF, one with a second area up to 0xF3FF, and neither more than its capacity.
bool board_carries_range(int32_t range_end, int32_t capacity, bool second_area);
// The warning shown when it does not.
QString capacity_warning_text(int32_t capacity);

// Block CRC table entry k (0..511), from the code buffer.
void write_block_crc(qvx::BufferBytes &image, const qvx::BufferBytes &code, int k);

// The two program segments, copied from the code buffer.
void place_program(qvx::BufferBytes &image, const qvx::BufferBytes &code);
// The second pass of a board with a second area: code 0xAC00..0xF3FF at image 0x4000..0x87FF.
void place_second_area(qvx::BufferBytes &image, const qvx::BufferBytes &code);

} // namespace download
