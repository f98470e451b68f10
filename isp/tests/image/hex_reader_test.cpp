/*
 * Checks the Intel-HEX reader record by record, then against files made by real tools, and finally
 * the HEX or BIN choice and the parsing of the buffer start. Most cases build lines with rec(),
 * run them through read() on a cleared buffer and look at stored bytes, extents, sum, flags and
 * the list of bad lines. Clipping depends on the model, so tests about it name one, while tests
 * about the record format mostly use the default. Fixture files are compared with a binary image
 * of the same content.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "image/firmware_readers.h"
#include "image/hex_text.h"
#include "image_fixtures.h"

namespace qvx {
namespace {

using test::buffer_bytes;
using test::cleared_buffer;
using test::context_for;
using test::fixture;

// A record line ":" + body + its checksum (body is the hex text of length, address, type, data).
std::string rec(std::string_view body) {
    // The checksum brings the sum of all bytes to 0 mod 256. For 0200100011AA the sum is 0xCD, so
    // 33 is appended. The second % 256 turns 256 into 0 when the sum is already a multiple of 256,
    // which keeps the field at two digits.
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < body.size(); i += 2)
        sum += static_cast<unsigned>(hex_digit_value(body[i]) * 16 + hex_digit_value(body[i + 1]));
    std::string line(1, ':');
    line.append(body);
    line.append(hex_field((256 - sum % 256) % 256, 2));
    return line;
}

struct HexRun {
    BufferBytes buffer = cleared_buffer();
    HexReadResult result;
};

// The default model accepts data up to 0xFFFF, so record tests are not disturbed by a lower
// clipping limit.
HexRun read(std::string_view content, std::string_view model = "QVX73C516KD", int32_t start = 0) {
    HexRun r;
    r.result = read_hex_file(content, start, context_for(model), r.buffer);
    return r;
}

TEST(HexReader, BadChecksumLineIsReportedAndStillUsed) {
    // 03 + 02 + 00 + 3F = 0x44, so the right checksum would be BC; the line carries BE. It is
    // listed, yet its three bytes are stored.
    HexRun r = read(":0300000002003FBE\n:00000001FF\n");
    ASSERT_EQ(r.result.bad_lines.size(), 1u);
    EXPECT_EQ(r.result.bad_lines[0], ":0300000002003FBE");
    EXPECT_EQ(checksum_box_text(r.result.bad_lines[0]), "Checksum\n\n:0300000002003FBE");
    EXPECT_EQ(buffer_bytes(r.buffer, 0, 3), std::string("\x02\x00\x3F\xFF", 4));
    EXPECT_EQ(r.result.file_start, 0);
    EXPECT_EQ(r.result.file_end, 2);
    // Only data bytes count: 02 + 00 + 3F = 0x41, without length, address, type or checksum.
    EXPECT_EQ(r.result.sum, 0x41u);
}

TEST(HexReader, EveryLineEndAndTrailingBlanksAreAccepted) {
    const std::string a = rec("0200100011AA"), b = rec("01002000BB"), end = ":00000001FF";
    for (std::string_view eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        // The blanks follow the first record only, and the end record closes the text without a
        // line end, so both forms are covered for each separator.
        const std::string text = a + "  \t" + std::string(eol) + b + std::string(eol) + end;
        HexRun r = read(text);
        EXPECT_TRUE(r.result.bad_lines.empty());
        EXPECT_EQ(byte_at(r.buffer, 0x10), 0x11);
        EXPECT_EQ(byte_at(r.buffer, 0x11), 0xAA);
        EXPECT_EQ(byte_at(r.buffer, 0x20), 0xBB);
        EXPECT_EQ(r.result.file_end, 0x20);
    }
}

// Unlike a line with a wrong checksum, these cannot be turned into bytes at all. Five bytes is the
// minimum: length, two for the address, type and checksum.
TEST(HexReader, UndecodableLinesAreReportedAndStoreNothing) {
    const char *bad[] = {
        ":0100000055A",  // odd number of digits
        ":01000000G5AA", // a character that is no hex digit
        ":00000001",     // fewer than 5 bytes
        ":",             // nothing at all
        ":01 000000 55AA",
    };
    for (const char *line : bad) {
        SCOPED_TRACE(line);
        HexRun r = read(std::string(line) + "\n");
        ASSERT_EQ(r.result.bad_lines.size(), 1u);
        EXPECT_EQ(r.result.bad_lines[0], line);
        EXPECT_EQ(r.result.sum, 0u);
        EXPECT_EQ(byte_at(r.buffer, 0), 0xFF);
        // With nothing stored the end stays at 0 here, whereas the BIN reader reports start - 1
        // for an empty file.
        EXPECT_EQ(r.result.file_end, 0);
    }
}

TEST(HexReader, LinesWithoutColonAreSkippedSilently) {
    // The second line would be a valid record storing 55 at address 0. The blank before its colon
    // alone makes it a skipped line, and it is not listed as bad.
    HexRun r = read("; comment\n :0100000055AA\n\n" + rec("01000100AB") + "\n");
    EXPECT_TRUE(r.result.bad_lines.empty());
    EXPECT_EQ(byte_at(r.buffer, 0), 0xFF);
    EXPECT_EQ(byte_at(r.buffer, 1), 0xAB);
}

TEST(HexReader, EndRecordStopsReading) {
    // The record after the end record is valid, so address 1 stays 0xFF only because reading
    // stopped.
    HexRun r = read(rec("0100000011") + "\n:00000001FF\n" + rec("0100010022") + "\n");
    EXPECT_EQ(byte_at(r.buffer, 0), 0x11);
    EXPECT_EQ(byte_at(r.buffer, 1), 0xFF);
}

TEST(HexReader, DataCountComesFromTheLineLength) {
    // The length byte says 2, the line carries 3 data bytes: all 3 are stored.
    HexRun r = read(rec("0200000011223344") + "\n");
    EXPECT_TRUE(r.result.bad_lines.empty());
    // rec() adds its own checksum behind the body, so 11 22 33 44 are all data and fill addresses
    // 0 to 3 despite the length byte of 2.
    EXPECT_EQ(buffer_bytes(r.buffer, 0, 3), std::string("\x11\x22\x33\x44", 4));
    EXPECT_EQ(r.result.file_end, 3);
}

TEST(HexReader, StartAddressRecordsAreIgnored) {
    // Types 03 and 05 carry an entry point, not data, so their four bytes are neither stored nor
    // summed.
    HexRun r = read(rec("0400000300001234") + "\n" + rec("04000005000000AA") + "\n");
    EXPECT_TRUE(r.result.bad_lines.empty());
    EXPECT_EQ(byte_at(r.buffer, 0), 0xFF);
    EXPECT_EQ(r.result.sum, 0u);
}

TEST(HexReader, AddressRecordsMoveTheAddressAndDataAbove64KIsClippedNotFolded) {
    // Segment 0x0100 -> base 0x1000.
    HexRun seg = read(rec("020000020100") + "\n" + rec("0100100077") + "\n");
    // The segment is multiplied by 16: 0x0100 becomes 0x1000, plus the record's 0x0010 gives
    // 0x1010. The next check makes sure the base was not ignored.
    EXPECT_EQ(byte_at(seg.buffer, 0x1010), 0x77);
    EXPECT_EQ(byte_at(seg.buffer, 0x0010), 0xFF);
    // Linear 0x0001 -> data at 0x10000 and up: never lands on address 0.
    HexRun lin = read(rec("020000040001") + "\n" + rec("0200000055AA") + "\n");
    EXPECT_EQ(byte_at(lin.buffer, 0), 0xFF);
    EXPECT_EQ(byte_at(lin.buffer, 1), 0xFF);
    EXPECT_TRUE(lin.result.over_scope);
    EXPECT_EQ(lin.result.file_end, 0xFFFF);
    // 55 + AA = FF: bytes dropped above 64 KB still count in the sum.
    EXPECT_EQ(lin.result.sum, 0xFFu);
    // An address record without exactly two data bytes is a bad line and moves nothing.
    HexRun bad = read(rec("0100000401") + "\n" + rec("0100050066") + "\n");
    ASSERT_EQ(bad.result.bad_lines.size(), 1u);
    // The base is still 0 after the refused record, so the data lands at its plain address 5.
    EXPECT_EQ(byte_at(bad.buffer, 5), 0x66);
}

TEST(HexReader, BufferStartMovesTheFile) {
    // The start is added to the record's address: 0 + 0x100.
    HexRun r = read(rec("0200000012EF") + "\n", "QVX73C58KD", 0x100);
    EXPECT_EQ(byte_at(r.buffer, 0x100), 0x12);
    EXPECT_EQ(byte_at(r.buffer, 0x101), 0xEF);
    EXPECT_EQ(r.result.file_start, 0x100);
    EXPECT_EQ(r.result.file_end, 0x101);
}

TEST(HexReader, DataMemoryAboveTheClippedEnd) {
    // 58KD+: data at 0x0000-0x00FF and at 0xF800.
    std::string text;
    // Sixteen records of sixteen 0x55 bytes (32 digits each) fill 0x0000 to 0x00FF.
    for (int a = 0; a < 0x100; a += 16)
        text.append(rec(std::string("10")
                            .append(hex_field(static_cast<uint32_t>(a), 4))
                            .append("00")
                            .append(32, '5')))
            .append("\n");
    // 0xF800 is the first address past the usable end 0xF7FF, so the byte is dropped. It still
    // raises both flags, and the report joins the two messages.
    HexRun both = read(text + rec("01F80000AA") + "\n", "QVX73C58KD+");
    EXPECT_EQ(byte_at(both.buffer, 0xF800), 0xFF);
    EXPECT_EQ(both.result.file_end, 0xF7FF);
    EXPECT_TRUE(both.result.over_scope);
    EXPECT_TRUE(both.result.data_memory);
    EXPECT_EQ(hex_report_text(both.result),
              "    File over the valid scope.\n文件超出有效空间, 超出的部分已丢失。\n\n"
              " Data Memory contain datas.\n  Data Memory 空间有数据。\n\n"
              "       按确定继续。");

    // 0x9000 lies in data memory and below the usable end, so the byte is kept and only the data
    // message appears.
    HexRun data = read(text + rec("01900000AA") + "\n", "QVX73C58KD+");
    EXPECT_EQ(byte_at(data.buffer, 0x9000), 0xAA);
    EXPECT_EQ(data.result.file_end, 0x9000);
    EXPECT_FALSE(data.result.over_scope);
    EXPECT_TRUE(data.result.data_memory);
    EXPECT_EQ(hex_report_text(data.result),
              " Data Memory contain datas.\n  Data Memory 空间有数据。\n\n       按确定继续。");
    // Code below the AP end alone raises no flag and so gives an empty report, meaning there is
    // nothing to show.
    EXPECT_EQ(hex_report_text(read(text).result), "");
}

TEST(HexReader, Family0And1ClipAtTheApEnd) {
    // 58KD: data above the AP end is reported; the end is the AP end.
    HexRun r = read(rec("0100000011") + "\n" + rec("0180000022") + "\n", "QVX73C58KD");
    EXPECT_TRUE(r.result.over_scope);
    EXPECT_FALSE(r.result.data_memory);
    EXPECT_EQ(r.result.file_end, 0x7FFF);
    // LE516AD has no data area: its second range starts at 0xFC00 and is never written.
    HexRun ad = read(rec("01FC000033") + "\n", "QVX73LE516AD");
    EXPECT_EQ(byte_at(ad.buffer, 0xFC00), 0xFF);
    EXPECT_TRUE(ad.result.over_scope);
    EXPECT_EQ(ad.result.file_end, 0xFBFF);
}

TEST(HexReader, Family0LeftoversBetweenApEndAndSecondRangeAreCleared) {
    BufferBytes b = cleared_buffer();
    store_byte(b, 0x9000, 0x42); // from an earlier file loaded without clearing
    store_byte(b, 0x8000, 0x41);
    // The file holds a single byte at 0, so over_scope can only come from what an earlier load
    // left in the buffer. Both ends of the check matter: 0x8000 is the first address above the AP
    // end, 0x9000 lies further in.
    const HexReadResult r = read_hex_file(rec("0100000011") + "\n", 0, context_for("QVX73C58KD"), b);
    EXPECT_TRUE(r.over_scope);
    EXPECT_EQ(byte_at(b, 0x9000), 0xFF);
    EXPECT_EQ(byte_at(b, 0x8000), 0xFF);
    EXPECT_EQ(byte_at(b, 0), 0x11);
}

TEST(HexReader, The55KdPlusHoleAndDataArea) {
    // A byte in the hole above the AP end (0x5000-0x7FFF) is dropped and reported.
    HexRun hole = read(rec("0150000011") + "\n", "QVX73C55KD+");
    EXPECT_TRUE(hole.result.over_scope);
    EXPECT_FALSE(hole.result.data_memory);
    EXPECT_EQ(byte_at(hole.buffer, 0x5000), 0xFF);
    // A byte in the data area is kept and reported as data.
    HexRun data = read(rec("01F0000022") + "\n", "QVX73C55KD+");
    EXPECT_FALSE(data.result.over_scope);
    EXPECT_TRUE(data.result.data_memory);
    EXPECT_EQ(byte_at(data.buffer, 0xF000), 0x22);
    // Data beyond the second range start was dropped by the clip: that stays reported even though
    // the hole itself is clean.
    HexRun over = read(rec("01F4000033") + "\n", "QVX73C55KD+");
    EXPECT_TRUE(over.result.over_scope);
    EXPECT_EQ(byte_at(over.buffer, 0xF400), 0xFF);
    EXPECT_EQ(over.result.file_end, 0xF3FF);
}

TEST(HexReader, SdccOutputMatchesItsOwnBinaryImage) {
    const std::string hex = fixture("blink.hex"), bin = fixture("blink.bin");
    ASSERT_FALSE(hex.empty());
    // Pins the fixture's size, since the addresses below rely on it: 182 bytes occupy 0 to 181,
    // and 182 must still hold the fill byte.
    ASSERT_EQ(bin.size(), 182u);
    HexRun r = read(hex, "QVX73C58KD");
    EXPECT_TRUE(r.result.bad_lines.empty());
    EXPECT_FALSE(r.result.over_scope);
    EXPECT_EQ(r.result.file_end, 181);
    EXPECT_EQ(buffer_bytes(r.buffer, 0, 181), bin);
    EXPECT_EQ(byte_at(r.buffer, 182), 0xFF);
}

TEST(HexReader, SrecCatRecordsOf16And32Bytes) {
    const std::string pattern = fixture("pattern.bin");
    ASSERT_EQ(pattern.size(), 0x500u);
    // The cast matters where char is signed: without it, bytes from 0x80 up would be added as
    // negative numbers.
    const uint32_t sum = std::accumulate(pattern.begin(), pattern.end(), 0u,
                                         [](uint32_t s, char c) { return s + static_cast<uint8_t>(c); });
    for (const char *name : {"srec_16.hex", "srec_32.hex"}) {
        SCOPED_TRACE(name);
        HexRun r = read(fixture(name), "QVX73C58KD");
        EXPECT_TRUE(r.result.bad_lines.empty());
        EXPECT_EQ(buffer_bytes(r.buffer, 0, 0x4FF), pattern);
        EXPECT_EQ(r.result.file_end, 0x4FF);
        EXPECT_EQ(r.result.sum, sum);
        EXPECT_EQ(checksum_text(r.result.sum), hex_field(sum, 7) + "H       ");
    }
    // The same 0x500 bytes placed at 0x8000 through segment records end at 0x84FF.
    HexRun seg = read(fixture("srec_seg_8000.hex"), "QVX73C516KD");
    EXPECT_EQ(buffer_bytes(seg.buffer, 0x8000, 0x84FF), pattern);
    EXPECT_EQ(seg.result.file_end, 0x84FF);
}

TEST(HexReader, SrecCatFileCrossing64K) {
    const std::string pattern = fixture("pattern.bin");
    for (const char *name : {"srec_cross_linear.hex", "srec_cross_segment.hex"}) {
        SCOPED_TRACE(name);
        HexRun r = read(fixture(name), "QVX73C516KD");
        EXPECT_TRUE(r.result.bad_lines.empty());
        // The file starts at 0xFF00, so only its first 0x100 bytes fit below 64 KB; the other
        // 0x400 are dropped.
        EXPECT_EQ(buffer_bytes(r.buffer, 0xFF00, 0xFFFF), pattern.substr(0, 0x100));
        // The BIN reader does write this element when a file runs over, so the two readers must
        // not be assumed to behave alike here.
        EXPECT_EQ(byte_at(r.buffer, 0x10000), 0) << "the spare element stays untouched";
        EXPECT_EQ(buffer_bytes(r.buffer, 0, 0xFF), std::string(0x100, '\xFF')) << "nothing folded onto 0";
        EXPECT_TRUE(r.result.over_scope);
        EXPECT_EQ(r.result.file_end, 0xFFFF);
    }
}

TEST(FirmwareKind, ByFileNameOrByTheFirstThreeItems) {
    // The name is looked at first: .hex anywhere in it, in either case, is enough, even if the
    // content is binary.
    EXPECT_EQ(firmware_kind("fw.hex.bin", "\x01\x02"), FirmwareKind::Hex);
    EXPECT_EQ(firmware_kind("FW.Hex", ""), FirmwareKind::Hex);
    EXPECT_EQ(firmware_kind("fw.txt", ":1\r\n:2\r\n:3\r\n\x01"), FirmwareKind::Hex);
    // A comma separates items just as a line end does, so this text has three items that start
    // with a colon.
    EXPECT_EQ(firmware_kind("fw.txt", ":1\n:2,:3"), FirmwareKind::Hex);
    EXPECT_EQ(firmware_kind("fw.txt", "  :1\n:2"), FirmwareKind::Hex); // a short file, items trimmed
    EXPECT_EQ(firmware_kind("fw.txt", ":1\nx:2\n:3\n"), FirmwareKind::Bin);
    // An empty line counts as one of the three items and does not start with a colon, so the file
    // is taken as BIN.
    EXPECT_EQ(firmware_kind("fw.txt", ":1\n\n:3\n"), FirmwareKind::Bin);
    EXPECT_EQ(firmware_kind("fw.bin", ""), FirmwareKind::Bin);
    EXPECT_EQ(firmware_kind("blink.bin", fixture("blink.bin")), FirmwareKind::Bin);
    // The .ihx name does not decide; the records inside do.
    EXPECT_EQ(firmware_kind("blink.ihx", fixture("blink.hex")), FirmwareKind::Hex);
}

// Outer blanks are trimmed and an empty text means 0, but a blank between digits, a sign or a 0x
// prefix is refused.
TEST(BufferStart, ReadOnceAndRefusedWhenNotAUsableAddress) {
    struct Case {
        const char *text;
        int32_t usable_end;
        std::optional<int32_t> address;
        bool not_hex;
    };
    // 100000000 is 2 to the 32nd, which would fold to 0 in 32 bits and pass as a valid start if
    // the parser let it wrap.
    const Case cases[] = {
        {"0", 0x7FFF, 0, false},
        {"", 0x7FFF, 0, false},
        {" 1a0 ", 0x7FFF, 0x1A0, false},
        {"8000", 0xF7FF, 0x8000, false},
        {"8000", 0x37FF, std::nullopt, false},      // above the usable end
        {"100000000", 0xFFFF, std::nullopt, false}, // hexadecimal, but no address at all
        {"-1", 0xFFFF, std::nullopt, true},
        {"12G", 0xFFFF, std::nullopt, true},
        {"0x100", 0xFFFF, std::nullopt, true},
        {"1 0", 0xFFFF, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const BufferStart r = parse_buffer_start(c.text, c.usable_end);
        // An address that is too high and a text that is not hexadecimal both give no address;
        // not_hex alone tells them apart.
        EXPECT_EQ(r.address, c.address) << c.text;
        EXPECT_EQ(r.not_hex, c.not_hex) << c.text;
    }
}

} // namespace
} // namespace qvx
