/*
 * Builds the byte image an offline download board stores, in a buffer the caller owns.
 * start_board_image has to come first because it zeroes the whole image area; the config record,
 * block CRC table and program segments then fill separate parts of it in any order. The limit
 * counter and the record both count on bytes they skip being zero. place_second_area is different:
 * it reuses the first segment's addresses for a second pass.
 */
#include "download/board_image.h"

#include "link/crc16.h"
#include "link/legacy_numbers.h"

#include <algorithm>

namespace download {

namespace {

// Stores the low 24 bits, high byte first: 0xEBFF becomes 00 EB FF. Higher bits are dropped, so
// callers keep values within 0xFFFFFF.
void put24(qvx::BufferBytes &image, uint32_t at, uint32_t value) {
    image[at] = static_cast<uint8_t>(value >> 16);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
    image[at + 2] = static_cast<uint8_t>(value);
}

// The value of the hex digits a code starts with ("F1" gives 0xF1, "5" gives 5, "Z" gives 0).
uint8_t hex_prefix_value(const QString &digits) {
    unsigned value = 0;
    for (QChar c : digits) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0)
            break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    // Both callers pass at most two characters, so the value fits the byte; of a longer run only
    // the last two digits would survive.
    return static_cast<uint8_t>(value);
}

// Record offsets.
constexpr uint32_t kChipCode = 32;
constexpr uint32_t kChipSubcode = 33;
constexpr uint32_t kOptionsFrom = 48;
constexpr uint32_t kOptionsTo = 63;
// Lies inside the 48..63 options area, so it has to be written after that area is filled.
constexpr uint32_t kOptionByte = 49;
constexpr uint32_t kFirstImageStart = 64;
constexpr uint32_t kFirstImageEnd = 67;
constexpr uint32_t kFirstChipStart = 70;
constexpr uint32_t kFirstChipEnd = 73;
constexpr uint32_t kCodeTop = 79;
constexpr uint32_t kSecondImageStart = 88;
constexpr uint32_t kSecondImageEnd = 91;
constexpr uint32_t kSecondChipStart = 94;
constexpr uint32_t kSecondChipEnd = 97;
constexpr uint32_t kRangeEnd = 112;
constexpr uint32_t kRecordMark = 120;

// The 51KC, 52KC and 53KC models (ID codes F0xx) have less code memory.
constexpr uint32_t kSmallCodeTop = 0x7BFF;
constexpr uint32_t kCodeTopOther = 0xEBFF;

} // namespace

DownloadLimit read_download_limit(std::string_view text) {
    // Rounding comes before the range tests, so "0.5" becomes 0 and is refused, while "1.5"
    // becomes 2 and "1000000.5" becomes 1000000, both accepted.
    const int64_t value = isp::roundHalfEven(isp::leadingNumber(text));
    if (value <= 0)
        return {LimitVerdict::NotAboveZero, 0};
    if (value > kMaxDownloadLimit)
        return {LimitVerdict::AboveMaximum, 0};
    return {LimitVerdict::Accepted, static_cast<int32_t>(value)};
}

void write_one_bits(qvx::BufferBytes &image, uint32_t field, int32_t count) {
    if (count <= 0)
        return;
    // A count of 13 gives one byte 0xFF, then 0x1F for the 5 bits left over. The largest low part,
    // 2047, takes 255 full bytes and 0x7F, which exactly fills its 256-byte field.
    const auto whole = static_cast<uint32_t>(count / 8);
    std::fill_n(image.begin() + field, whole, uint8_t{0xFF});
    if (count % 8 != 0)
        image[field + whole] = static_cast<uint8_t>((1u << (count % 8)) - 1);
}

void start_board_image(qvx::BufferBytes &image, int32_t limit) {
    std::fill(image.begin() + kBoardImageFirst, image.begin() + kBoardImageLast + 1, uint8_t{0});
    // The limit is split as high * 2048 + low: 1000000 gives 488 one-bits in the high field and
    // 576 in the low one.
    write_one_bits(image, kLimitHighField, limit / kLimitLowModulus);
    write_one_bits(image, kLimitLowField, limit % kLimitLowModulus);
}

void put_ascii_text(qvx::BufferBytes &image, const QString &text, uint32_t position) {
    // At 31 characters the name ends just before record byte 31, which stays 0 in front of the
    // chip code at byte 32.
    const QString name = text.left(kModelNameMax);
    for (QChar c : name) {
        if (position > static_cast<uint32_t>(qvx::kBufferLastIndex))
            return;
        image[position++] = c.unicode() < 0x100 ? static_cast<uint8_t>(c.unicode()) : 0;
    }
}

void write_config_record(qvx::BufferBytes &image, const ConfigRecordInputs &in) {
    const uint32_t r = kConfigRecord;
    put_ascii_text(image, in.model_text, r);
    if (!in.id_code.isEmpty()) {
        // "F108" gives 0xF1 and 0x08. A two-character code such as "52" is both the left and the
        // right pair, so both bytes become 0x52.
        image[r + kChipCode] = hex_prefix_value(in.id_code.left(2));
        image[r + kChipSubcode] = hex_prefix_value(in.id_code.right(2));
    }
    // The record has three bytes for this value, so a negative end becomes 0 and a larger one
    // 0xFFFFFF.
    const auto range_end = static_cast<uint32_t>(std::clamp<int32_t>(in.range_end, 0, 0xFFFFFF));
    // The first segment may not run into the config record. An end of 0x7BFF maps to image 0xBBFF;
    // 0xAC00 would map to 0xEC00, the record itself, so it is cut to 0xEBFF.
    const uint32_t image_end = range_end + kFirstSegmentImage < kConfigRecord ? range_end + kFirstSegmentImage
                                                                              : kFirstSegmentImageLast;
    put24(image, r + kFirstImageStart, kFirstSegmentImage);
    put24(image, r + kFirstImageEnd, image_end);
    put24(image, r + kFirstChipStart, 0);
    put24(image, r + kFirstChipEnd, image_end - kFirstSegmentImage);
    put24(image, r + kCodeTop, in.id_code.startsWith(QStringLiteral("F0")) ? kSmallCodeTop : kCodeTopOther);
    put24(image, r + kSecondImageStart, kSecondSegmentImage);
    put24(image, r + kSecondImageEnd, kSecondSegmentImageLast);
    put24(image, r + kSecondChipStart, kSecondSegmentCode);
    put24(image, r + kSecondChipEnd, kSecondSegmentCodeLast);
    // Unlike the segment ends above, this is the programming range's end before the cut to the
    // first segment.
    put24(image, r + kRangeEnd, range_end);
    image[r + kRecordMark] = 0xF3;
    std::fill(image.begin() + r + kOptionsFrom, image.begin() + r + kOptionsTo + 1, uint8_t{0xFF});
    image[r + kOptionByte] = in.option_byte;

    // Computed last, since it covers all 128 record bytes; any later change to the record makes it
    // stale. The CRC itself is stored outside those bytes.
    const auto crc = isp::crc16_modbus(image.data() + r, kConfigRecordSize);
    image[kConfigRecordCrc] = crc[0];
    image[kConfigRecordCrc + 1] = crc[1];
}

bool board_carries_range(int32_t range_end, int32_t capacity, bool second_area) {
    // Capacity is a byte count and range_end a last address, hence the minus one: 52224 bytes
    // (51K) end at 0xCBFF.
    const int32_t carried = static_cast<int32_t>(second_area ? kSecondAreaCodeLast : kSecondSegmentCodeLast);
    return range_end <= std::min(carried, capacity - 1);
}

QString capacity_warning_text(int32_t capacity) {
    return QStringLiteral("此脱机烧录器最多下载") + QString::number(capacity / 1024) +
           QStringLiteral("K 程序和数据(含ISP程序), 超出部分将不下载。") + QStringLiteral("\n\n") +
           QStringLiteral("                           按确定继续");
}

void write_block_crc(qvx::BufferBytes &image, const qvx::BufferBytes &code, int k) {
    if (k < 0 || k >= kBlockCrcCount)
        return;
    // The CRC is taken from the code buffer, not the image, so it doesn't matter whether the
    // program has been placed yet. Entry 3 covers code 0x180..0x1FF and goes to 0xF006; entry 511
    // ends exactly at 0xF3FF.
    const auto crc =
        isp::crc16_modbus(code.data() + static_cast<size_t>(k) * kBlockCrcBlockSize, kBlockCrcBlockSize);
    const uint32_t at = kBlockCrcTable + 2 * static_cast<uint32_t>(k);
    image[at] = crc[0];
    image[at + 1] = crc[1];
}

void place_program(qvx::BufferBytes &image, const qvx::BufferBytes &code) {
    // This is 0xAC00 bytes, so the first segment stops right where the second one's code begins
    // and no byte is skipped or copied twice.
    const uint32_t first_size = kFirstSegmentImageLast - kFirstSegmentImage + 1;
    std::copy_n(code.begin(), first_size, image.begin() + kFirstSegmentImage);
    std::copy(code.begin() + kSecondSegmentCode, code.begin() + kSecondSegmentCodeLast + 1,
              image.begin() + kSecondSegmentImage);
}

// Overwrites the start of the first segment in the image, so the first pass can no longer be sent
// from it afterwards.
void place_second_area(qvx::BufferBytes &image, const qvx::BufferBytes &code) {
    std::copy(code.begin() + kSecondAreaCode, code.begin() + kSecondAreaCodeLast + 1,
              image.begin() + kSecondAreaImage);
}

} // namespace download
