/*
 * Checks where read_bin_file puts raw bytes, what it adds up and which extents and flags it
 * reports for models with different memory layouts. Most tests go through read(), which loads
 * generated content into a freshly cleared buffer and returns buffer and report together. The
 * expected bytes are then recomputed from the same generator. The last two tests work on buffers
 * directly: one loads twice without clearing, the other stores a loaded file back out through
 * store_range.
 */
#include <gtest/gtest.h>

#include "image/firmware_readers.h"
#include "image/hex_text.h"
#include "image/store_range.h"
#include "image_fixtures.h"

namespace qvx {
namespace {

using test::buffer_bytes;
using test::cleared_buffer;
using test::context_for;
using test::fixture;

struct BinRun {
    BufferBytes buffer = cleared_buffer();
    ReadReport report;
};

// The buffer starts out cleared, so 0xFF where the content has another value means that nothing
// was stored there.
BinRun read(std::string_view content, std::string_view model, int32_t start = 0) {
    BinRun r;
    r.report = read_bin_file(content, start, context_for(model), r.buffer);
    return r;
}

// Byte i is (i * 7 + 1) mod 256. The odd step makes 256 neighbouring bytes all different, so a
// shifted copy is noticed, and a shorter ramp is a prefix of a longer one.
std::string ramp(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i * 7 + 1);
    return s;
}

TEST(BinReader, ChecksumOfEightBytes) {
    BinRun r = read(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), "QVX73C58KD");
    // 1 + 2 + ... + 8 = 36 = 0x24.
    EXPECT_EQ(checksum_text(r.report.sum), "0000024H       ");
    EXPECT_EQ(r.report.file_start, 0);
    EXPECT_EQ(r.report.file_end, 7);
    EXPECT_EQ(bin_report_text(r.report), "");
}

TEST(BinReader, Family0ClipsAtTheApEndAndResetsTheGap) {
    // 58KD, 40 KB at 0: 0x8000-0x9FFF back to the fill byte, end at the AP end.
    BinRun r = read(ramp(40 * 1024), "QVX73C58KD");
    EXPECT_EQ(r.report.file_end, 0x7FFF);
    EXPECT_TRUE(r.report.over_scope);
    EXPECT_EQ(buffer_bytes(r.buffer, 0x8000, 0x9FFF), std::string(0x2000, '\xFF'));
    EXPECT_EQ(buffer_bytes(r.buffer, 0, 0x7FFF), ramp(0x8000));
    EXPECT_EQ(
        bin_report_text(r.report),
        "    File over the valid scope.\n文件超出有效空间, 超出的部分已丢失。\n\n         按确定继续。");
}

TEST(BinReader, Family2DataMemoryAndSecondRange) {
    // The last of 0x9001 bytes lands at 0x9000, inside data memory, so the file is reported as
    // holding data but not as too long.
    BinRun data = read(ramp(0x9001), "QVX73C58KD+");
    EXPECT_TRUE(data.report.data_memory);
    EXPECT_FALSE(data.report.over_scope);
    EXPECT_EQ(data.report.file_end, 0x9000);
    EXPECT_EQ(bin_report_text(data.report),
              "   Data Memory contain datas.\n     Data Memory 空间有数据。\n\n         按确定继续。");

    // 0x10000 bytes run up to 0xFFFF, past the usable end 0xF7FF, so both flags are set and the
    // end is clipped.
    BinRun full = read(ramp(0x10000), "QVX73C58KD+");
    EXPECT_TRUE(full.report.data_memory);
    EXPECT_TRUE(full.report.over_scope);
    EXPECT_EQ(full.report.file_end, 0xF7FF);
    // Bytes above the end stay in the buffer, outside the programming range.
    EXPECT_EQ(byte_at(full.buffer, 0xF800), static_cast<uint8_t>(0xF800 * 7 + 1));

    BinRun nodata = read(ramp(0x10000), "QVX73C61KD+");
    EXPECT_TRUE(nodata.report.over_scope);
    EXPECT_FALSE(nodata.report.data_memory);
    EXPECT_EQ(nodata.report.file_end, 0xF3FF);
}

TEST(BinReader, The55KdPlusHole) {
    // 0x6000 bytes reach 0x5FFF, so the part from 0x5000 falls into the hole and is put back to
    // the fill byte.
    BinRun into_hole = read(ramp(0x6000), "QVX73C55KD+");
    EXPECT_TRUE(into_hole.report.over_scope);
    EXPECT_FALSE(into_hole.report.data_memory);
    EXPECT_EQ(buffer_bytes(into_hole.buffer, 0x5000, 0x7FFF), std::string(0x3000, '\xFF'));

    // Starting at 0x8000 skips the hole altogether, which leaves only the data flag.
    BinRun data = read(ramp(0x100), "QVX73C55KD+", 0x8000);
    EXPECT_FALSE(data.report.over_scope);
    EXPECT_TRUE(data.report.data_memory);
    EXPECT_EQ(byte_at(data.buffer, 0x8000), 1);
}

TEST(BinReader, StopsAtTheSpareElementAndNeverBeyond) {
    // From 0xFFF0, 16 bytes fill the buffer up to 0xFFFF and the 17th goes into the spare element
    // at 0x10000. The other 15 are neither stored nor summed, hence the loop to 16 inclusive, and
    // the reported end leaves the spare out.
    BinRun r = read(ramp(32), "QVX73C516KD", 0xFFF0);
    EXPECT_EQ(byte_at(r.buffer, 0x10000), static_cast<uint8_t>(16 * 7 + 1));
    uint32_t sum = 0;
    for (int i = 0; i <= 16; ++i)
        sum += static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(r.report.sum, sum);
    EXPECT_TRUE(r.report.over_scope);
    EXPECT_EQ(r.report.file_end, 0xFFFF);
}

TEST(BinReader, EmptyFileLoadsNothing) {
    BinRun r = read("", "QVX73C58KD", 0x10);
    EXPECT_EQ(r.report.sum, 0u);
    EXPECT_EQ(r.report.file_start, 0x10);
    // The end is start - 1, so a caller sees an empty range and must not assume that end is at
    // least start.
    EXPECT_EQ(r.report.file_end, 0x0F);
    EXPECT_EQ(byte_at(r.buffer, 0x10), 0xFF);
}

TEST(BinReader, SecondLoadWithoutClearingKeepsTheFirstFile) {
    BufferBytes b = cleared_buffer();
    const ReadContext ctx = context_for("QVX73C58KD");
    read_bin_file(std::string(0x20, '\x11'), 0, ctx, b);
    const ReadReport second = read_bin_file(std::string(0x10, '\x22'), 0x100, ctx, b);
    EXPECT_EQ(byte_at(b, 0x1F), 0x11);
    EXPECT_EQ(byte_at(b, 0x100), 0x22);
    // The report covers the second file only, although the first one is still in the buffer.
    EXPECT_EQ(second.file_start, 0x100);
    EXPECT_EQ(second.file_end, 0x10F);
}

// A file read into the buffer and stored back from it is the same file.
TEST(RoundTrip, FileToBufferToStoreRange) {
    const std::string pattern = fixture("pattern.bin");
    BinRun bin = read(pattern, "QVX73C58KD");
    // With a start of 0 the second text is one past the last address, hence file_end + 1; the
    // range that comes back has an inclusive end.
    const StoreRange all = store_range("0", hex_field(static_cast<uint32_t>(bin.report.file_end + 1), 5));
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(buffer_bytes(bin.buffer, all.start, all.end), pattern);

    BufferBytes hex = cleared_buffer();
    read_hex_file(fixture("blink.hex"), 0, context_for("QVX73C58KD"), hex);
    // B6 is 182, the size of blink.bin, so the stored range ends at 0xB5.
    const StoreRange blink = store_range("0", "B6");
    ASSERT_TRUE(blink.ok);
    EXPECT_EQ(buffer_bytes(hex, blink.start, blink.end), fixture("blink.bin"));
}

} // namespace
} // namespace qvx
