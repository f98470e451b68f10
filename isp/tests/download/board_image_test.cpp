// The offline board image, byte for byte: the download limit and its counter, the config record
// with its CRC, the block CRC table, the program segments and the capacity rule.
#include "download/board_image.h"

#include "support/crc16_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using download::LimitVerdict;

// Gives a heap image filled with one value. A filler other than 0 lets a test tell bytes that were
// cleared from bytes that were never touched.
std::unique_ptr<qvx::BufferBytes> blank_image(uint8_t value) {
    auto image = std::make_unique<qvx::BufferBytes>();
    image->fill(value);
    return image;
}

// The value is compared just for Accepted rows; the 0 in the other rows is a filler.
struct LimitCase {
    const char *text;
    LimitVerdict verdict;
    int32_t value;
};

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The bounds apply after rounding,
// so 0.4 becomes 0 and is refused as not above zero. Text without a leading number counts as 0,
// and numbers too large for a double still get the verdict that fits their sign.
TEST(BoardImage, DownloadLimitIsTheLeadingNumberRoundedAndRefusedOutsideOneToAMillion) {
    const LimitCase cases[] = {
        {"1", LimitVerdict::Accepted, 1},
        {"1000000", LimitVerdict::Accepted, 1000000},
        {"2.5", LimitVerdict::Accepted, 2},
        {"3.5", LimitVerdict::Accepted, 4},
        {" 12 pcs", LimitVerdict::Accepted, 12},
        {"0", LimitVerdict::NotAboveZero, 0},
        {"-5", LimitVerdict::NotAboveZero, 0},
        {"abc", LimitVerdict::NotAboveZero, 0},
        {"", LimitVerdict::NotAboveZero, 0},
        {"0.4", LimitVerdict::NotAboveZero, 0},
        {"1000001", LimitVerdict::AboveMaximum, 0},
        {"99999999999", LimitVerdict::AboveMaximum, 0},
        {"4294967297", LimitVerdict::AboveMaximum, 0}, // 2^32 + 1 must not wrap to 1
        {"1e400", LimitVerdict::AboveMaximum, 0},
        {"-1e400", LimitVerdict::NotAboveZero, 0},
    };
    for (const LimitCase &c : cases) {
        const download::DownloadLimit limit = download::read_download_limit(c.text);
        EXPECT_EQ(limit.verdict, c.verdict) << c.text;
        if (c.verdict == LimitVerdict::Accepted) {
            EXPECT_EQ(limit.value, c.value) << c.text;
        }
    }
}

// Trailing zero bytes are left out of both lists; the checks expect 0 beyond the end of a list.
struct CounterCase {
    int32_t limit;
    std::vector<uint8_t> high; // bytes from 0xED00 on; the rest of the field is 0
    std::vector<uint8_t> low;  // bytes from 0xEE00 on
};

// The limit is held as counts of one bits, filled from the lowest bit of each byte upwards. The
// run at 0xED00 has limit / 2048 bits and the run at 0xEE00 has the remainder. For 12345 that is 6
// bits (3F) and 57 bits (seven FF and 01), since 6 * 2048 + 57 = 12345. For 1000000 it is 488 bits
// (61 bytes) and 576 bits (72 bytes).
TEST(BoardImage, LimitCounterIsTwoRunsOfOneBitsOverAClearedImage) {
    std::vector<uint8_t> ff61(61, 0xFF);
    std::vector<uint8_t> ff72(72, 0xFF);
    std::vector<uint8_t> low12345(7, 0xFF);
    low12345.push_back(0x01);
    const CounterCase cases[] = {
        {1, {}, {0x01}},
        {2048, {0x01}, {}},
        {1000000, ff61, ff72},
        {12345, {0x3F}, low12345},
        {10, {}, {0xFF, 0x03}},
        {6, {}, {0x3F}},
        {2047,
         {},
         [] {
             std::vector<uint8_t> v(255, 0xFF);
             v.push_back(0x7F);
             return v;
         }()},
    };
    for (const CounterCase &c : cases) {
        // With A5 as filler, a zero found later must have been written by start_board_image.
        auto image = blank_image(0xA5);
        download::start_board_image(*image, c.limit);
        for (uint32_t a = 0xED00; a <= 0xEDFF; ++a) {
            const size_t i = a - 0xED00;
            ASSERT_EQ((*image)[a], i < c.high.size() ? c.high[i] : 0) << c.limit << " at " << std::hex << a;
        }
        for (uint32_t a = 0xEE00; a <= 0xEEFF; ++a) {
            const size_t i = a - 0xEE00;
            ASSERT_EQ((*image)[a], i < c.low.size() ? c.low[i] : 0) << c.limit << " at " << std::hex << a;
        }
        // Everything else that is built is cleared; what is never sent is left alone.
        for (uint32_t a = 0x2000; a <= 0xF3FF; ++a)
            if (a < 0xED00 || a > 0xEEFF) {
                ASSERT_EQ((*image)[a], 0) << std::hex << a;
            }
        // These two addresses are the direct neighbours of the cleared area 0x2000 to 0xF3FF, so a
        // clear that runs one byte too far at either end shows here.
        EXPECT_EQ((*image)[0x1FFF], 0xA5);
        EXPECT_EQ((*image)[0xF400], 0xA5);
    }
}

// The record as the board expects it, for QVX73C58KD+ ("F108"), range end 0x1234, options EF.
std::vector<uint8_t> expected_58kd_plus_record() {
    // Builds the 128 record bytes by hand, without the code under test, so that it can serve as
    // the expected value and as input for the reference CRC.
    std::vector<uint8_t> r(128, 0);
    const std::string name = "QVX73C58KD+";
    std::copy(name.begin(), name.end(), r.begin());
    r[32] = 0xF1;
    r[33] = 0x08;
    r[48] = 0xFF;
    r[49] = 0xEF;
    std::fill(r.begin() + 50, r.begin() + 64, 0xFF);
    // Twelve addresses of three bytes each, high byte first, at offsets 64 to 99. The second is
    // 0x005234, which is the range end 0x1234 moved up by 0x4000. The last four, 0x2000, 0x3FFF,
    // 0xAC00 and 0xCBFF, are the image and code bounds of the second segment that place_program
    // copies.
    const std::vector<uint8_t> addresses = {0x00, 0x40, 0x00, 0x00, 0x52, 0x34, 0x00, 0x00, 0x00,
                                            0x00, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0xEB, 0xFF,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00,
                                            0x00, 0x3F, 0xFF, 0x00, 0xAC, 0x00, 0x00, 0xCB, 0xFF};
    std::copy(addresses.begin(), addresses.end(), r.begin() + 64);
    // The range end appears once more here, again as three bytes with the high byte first.
    r[112] = 0x00;
    r[113] = 0x12;
    r[114] = 0x34;
    r[120] = 0xF3;
    return r;
}

// The image starts as 77, so the zeros expected around the fields depend on start_board_image
// running before write_config_record.
TEST(BoardImage, ConfigRecordForA58KDPlusWithItsCrc) {
    auto image = blank_image(0x77);
    download::start_board_image(*image, 1);
    download::write_config_record(*image,
                                  {QStringLiteral("QVX73C58KD+"), QStringLiteral("F108"), 0x1234, 0xEF});
    const std::vector<uint8_t> expected = expected_58kd_plus_record();
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ((*image)[0xEC00 + i], expected[i]) << "record offset " << i;
    // The gap between the 128-byte record and its CRC at 0xECFE has to stay clear.
    for (uint32_t a = 0xEC80; a <= 0xECFD; ++a)
        ASSERT_EQ((*image)[a], 0) << std::hex << a;
    // The worked value, and the same from an independent CRC.
    EXPECT_EQ((*image)[0xECFE], 0xBB);
    EXPECT_EQ((*image)[0xECFF], 0xF7);
    // The CRC is taken over the expected bytes, not over the image, and is stored low byte first:
    // BB F7 stands for 0xF7BB.
    const uint16_t crc = qvx_test::crc16_reference(expected.data(), expected.size());
    EXPECT_EQ((*image)[0xECFE], crc & 0xFF);
    EXPECT_EQ((*image)[0xECFF], crc >> 8);
}

struct RecordCase {
    const char *model;
    const char *id_code;
    int32_t range_end;
    std::vector<uint8_t> codes;     // record bytes 32, 33
    std::vector<uint8_t> addresses; // record bytes 64..75
    std::vector<uint8_t> code_top;  // record bytes 79..81
};

// The segment end is the range end plus 0x4000, so 0x0400 gives 0x4400. On the 58KD+ it stops at
// 0xEBFF, with 0xABFF as the matching code address, and the row for 0xC000 therefore equals the
// row for 0xABFF. An empty ID code leaves both code bytes 0.
TEST(BoardImage, ConfigRecordAddressesAndCodesFollowTheModelAndRange) {
    const RecordCase cases[] = {
        {"QVX73C58KD+",
         "F108",
         0x1234,
         {0xF1, 0x08},
         {0, 0x40, 0, 0, 0x52, 0x34, 0, 0, 0, 0, 0x12, 0x34},
         {0, 0xEB, 0xFF}},
        {"QVX73C58KD+",
         "F108",
         0xC000,
         {0xF1, 0x08},
         {0, 0x40, 0, 0, 0xEB, 0xFF, 0, 0, 0, 0, 0xAB, 0xFF},
         {0, 0xEB, 0xFF}},
        {"QVX73C58KD+",
         "F108",
         0xABFF,
         {0xF1, 0x08},
         {0, 0x40, 0, 0, 0xEB, 0xFF, 0, 0, 0, 0, 0xAB, 0xFF},
         {0, 0xEB, 0xFF}},
        {"QVX73C52KC",
         "F002",
         0x0400,
         {0xF0, 0x02},
         {0, 0x40, 0, 0, 0x44, 0x00, 0, 0, 0, 0, 0x04, 0x00},
         {0, 0x7B, 0xFF}},
        {"QVX73C58KD+",
         "",
         0x0400,
         {0x00, 0x00},
         {0, 0x40, 0, 0, 0x44, 0x00, 0, 0, 0, 0, 0x04, 0x00},
         {0, 0xEB, 0xFF}},
    };
    for (const RecordCase &c : cases) {
        auto image = blank_image(0);
        download::start_board_image(*image, 5);
        download::write_config_record(
            *image, {QString::fromLatin1(c.model), QString::fromLatin1(c.id_code), c.range_end, 0x55});
        const uint8_t *r = image->data() + 0xEC00;
        EXPECT_EQ(std::vector<uint8_t>(r + 32, r + 34), c.codes) << c.model << " " << c.range_end;
        EXPECT_EQ(std::vector<uint8_t>(r + 64, r + 76), c.addresses) << c.model << " " << c.range_end;
        EXPECT_EQ(std::vector<uint8_t>(r + 79, r + 82), c.code_top) << c.model;
        // This copy of the range end is not capped: for 0xC000 the bytes are 00 C0 00, although
        // the addresses above stop at 0xABFF.
        EXPECT_EQ(r[112] * 65536 + r[113] * 256 + r[114], c.range_end);
        // Here the CRC is worked out from the image's own bytes, so it shows that the CRC agrees
        // with the record; the fields are covered by the checks before it.
        const uint16_t crc = qvx_test::crc16_reference(r, 128);
        EXPECT_EQ((*image)[0xECFE] | ((*image)[0xECFF] << 8), crc);
    }
}

// The name field is 32 bytes long and the ID code follows at offset 32. Of the 36 characters
// given, 26 letters and 5 digits fit, and the last byte stays 0 as the end mark.
TEST(BoardImage, ModelNameIsCutTo31CharactersAndAZeroAlwaysFollows) {
    auto image = blank_image(0);
    download::start_board_image(*image, 1);
    const QString long_name = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    download::write_config_record(*image, {long_name, QStringLiteral("F108"), 0, 0});
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image->data() + 0xEC00), 31),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ((*image)[0xEC00 + 31], 0);

    // A character without an 8-bit code is written as 0 and the rest follows it.
    download::put_ascii_text(*image, QStringLiteral("A\u4E2DB\u00E9"), 0x2000);
    // One byte is written per character, so the character that becomes 0 does not shift the ones
    // after it, and U+00E9 keeps its code E9.
    EXPECT_EQ((*image)[0x2000], 'A');
    EXPECT_EQ((*image)[0x2001], 0);
    EXPECT_EQ((*image)[0x2002], 'B');
    EXPECT_EQ((*image)[0x2003], 0xE9);
}

// Entry k covers the 128 code bytes from k * 128 and lies at 0xF000 + 2 * k, low byte first. The
// code pattern changes between neighbouring blocks, so an entry taken from the block next to it
// would not match.
TEST(BoardImage, BlockCrcTableMatchesAnIndependentCrcOfEveryBlock) {
    auto code = blank_image(0);
    for (size_t a = 0; a < 0x10000; ++a)
        (*code)[a] = static_cast<uint8_t>((a * 131 + (a >> 8) * 7) & 0xFF);
    auto image = blank_image(0);
    for (int k = 0; k < 512; ++k)
        download::write_block_crc(*image, *code, k);
    for (int k = 0; k < 512; ++k) {
        const uint16_t crc = qvx_test::crc16_reference(code->data() + k * 128, 128);
        ASSERT_EQ((*image)[0xF000 + 2 * k], crc & 0xFF) << "entry " << k;
        ASSERT_EQ((*image)[0xF000 + 2 * k + 1], crc >> 8) << "entry " << k;
    }
    // 512 entries of two bytes fill 0xF000 to 0xF3FF, which makes this the first byte after the
    // table.
    EXPECT_EQ((*image)[0xF400], 0);
    // 128 bytes of FF: CRC 0x8FFE, stored FE 8F.
    code->fill(0xFF);
    // Entry 3 is written a second time and must replace the old CRC; its place is 0xF000 + 2 * 3 =
    // 0xF006.
    download::write_block_crc(*image, *code, 3);
    EXPECT_EQ((*image)[0xF006], 0xFE);
    EXPECT_EQ((*image)[0xF007], 0x8F);
}

// The first pass moves code 0x0000 to 0xABFF up to 0x4000, and code 0xAC00 to 0xCBFF down to
// 0x2000, where it ends at 0x3FFF just below the first segment.
TEST(BoardImage, ProgramSegmentsAndTheSecondAreaPass) {
    auto code = blank_image(0);
    for (size_t a = 0; a < 0x10000; ++a)
        (*code)[a] = static_cast<uint8_t>(a ^ (a >> 8));
    auto image = blank_image(0x11);
    download::place_program(*image, *code);
    for (uint32_t a = 0; a <= 0xABFF; ++a)
        ASSERT_EQ((*image)[0x4000 + a], (*code)[a]) << std::hex << a;
    for (uint32_t a = 0xAC00; a <= 0xCBFF; ++a)
        ASSERT_EQ((*image)[0x2000 + a - 0xAC00], (*code)[a]) << std::hex << a;
    EXPECT_EQ((*image)[0x1FFF], 0x11);
    EXPECT_EQ((*image)[0xEC00], 0x11); // the record is not the builder's business

    // This pass writes over the start of the first segment, so the checks of that segment have to
    // come before it. Code 0xAC00 to 0xF3FF is 0x4800 bytes and lands at 0x4000 to 0x87FF.
    download::place_second_area(*image, *code);
    for (uint32_t a = 0xAC00; a <= 0xF3FF; ++a)
        ASSERT_EQ((*image)[0x4000 + a - 0xAC00], (*code)[a]) << std::hex << a;
    EXPECT_EQ((*image)[0x8800], (*code)[0x4800]); // beyond the copy: the first segment still
}

// The range end is the last address used, not a length, so 0x7FFF just fits into 32 * 1024 bytes
// and 0x8000 does not.
struct CarryCase {
    int32_t range_end;
    int32_t capacity;
    bool second_area;
    bool carried;
};

// Two limits apply together: the range must lie within the capacity, and within what the passes
// send. That is up to 0xCBFF with one area and up to 0xF3FF with two, so 0xF400 is refused even at
// 64 K.
TEST(BoardImage, CapacityWarningWheneverTheBoardCannotCarryTheWholeRange) {
    const CarryCase cases[] = {
        {0xCBFF, 52 * 1024, false, true},
        {0xCC00, 52 * 1024, false, false}, // below the capacity, yet never sent by a one-area board
        {0xCFFF, 52 * 1024, false, false},
        {0xD000, 52 * 1024, false, false},
        {0x7FFF, 32 * 1024, false, true},
        {0x8000, 32 * 1024, false, false},
        {0xF3FF, 64 * 1024, true, true},
        {0xF400, 64 * 1024, true, false},
        {0xCC00, 64 * 1024, true, true},
        {0x0000, 0, false, false}, // a board reporting no capacity carries nothing
    };
    for (const CarryCase &c : cases)
        EXPECT_EQ(download::board_carries_range(c.range_end, c.capacity, c.second_area), c.carried)
            << std::hex << c.range_end << " " << std::dec << c.capacity << " " << c.second_area;
    // The capacity goes in as bytes and is shown in K: 53248 / 1024 = 52.
    EXPECT_EQ(download::capacity_warning_text(53248),
              QStringLiteral("此脱机烧录器最多下载52K 程序和数据(含ISP程序), 超出部分将不下载。\n\n"
                             "                           按确定继续"));
}

} // namespace
