/*
 * Builds .res images byte by byte and checks that ParseResFile reads whole ones and refuses
 * damaged ones, and that StringFromBlock stays within its block. An image starts with Leader, and
 * Entry appends one resource after another to the same vector. The damage tests rely on the fixed
 * offsets this layout gives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "res_file.h"

using namespace winapi_internal;

namespace {

// Writes the lowest byte first, whatever the byte order of the host.
void Put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; ++i) {
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    }
}
void Put16(std::vector<uint8_t> &v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// One entry: ordinal type, a string name, language, data.
void Entry(std::vector<uint8_t> &v, uint16_t type, const std::u16string &name, uint16_t lang,
           const std::vector<uint8_t> &data) {
    // Gathers the header without its two size fields, which can only be written once its length is
    // known.
    std::vector<uint8_t> head;
    // 0xFFFF says that a number follows in place of a string.
    Put16(head, 0xFFFF);
    Put16(head, type);
    for (char16_t c : name) {
        Put16(head, c);
    }
    Put16(head, 0);
    // The 8 stands for the two size fields that will go in front. A name of two letters gives 10 +
    // 8 = 18, so two zero bytes are added.
    while ((head.size() + 8) % 4) {
        head.push_back(0);
    }
    Put32(head, 0);    // data version
    Put16(head, 0x30); // memory flags
    Put16(head, lang);
    Put32(head, 0);
    Put32(head, 0);
    // The data size leaves out the padding at the end, while the header size counts both size
    // fields: 36 for the name "ODD".
    Put32(v, static_cast<uint32_t>(data.size()));
    Put32(v, static_cast<uint32_t>(head.size() + 8));
    v.insert(v.end(), head.begin(), head.end());
    v.insert(v.end(), data.begin(), data.end());
    while (v.size() % 4) {
        v.push_back(0);
    }
}

// An empty entry of 32 bytes with no data and with number 0 for both type and name.
std::vector<uint8_t> Leader() {
    std::vector<uint8_t> v;
    Put32(v, 0);
    Put32(v, 32);
    Put16(v, 0xFFFF);
    Put16(v, 0);
    Put16(v, 0xFFFF);
    Put16(v, 0);
    v.resize(32, 0);
    return v;
}

} // namespace

TEST(ResFile, ReadsEntriesAfterTheLeader) {
    auto image = Leader();
    Entry(image, 10, u"ODD", 0x0409, {1, 2, 3});
    Entry(image, 10, u"X", 0x0407, {9});
    auto entries = ParseResFile(image.data(), image.size());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name.name, u"ODD");
    EXPECT_EQ((*entries)[0].size, 3u);
    EXPECT_EQ((*entries)[0].data[2], 3);
    EXPECT_EQ((*entries)[1].language, 0x0407);
    EXPECT_EQ((*entries)[1].data[0], 9);
}

TEST(ResFile, DamagedImagesAreRefused) {
    auto good = Leader();
    Entry(good, 6, u"N", 0x0409, {1, 0, 'a', 0});
    // The image has 68 bytes: 32 of leader, 32 of entry header and 4 of data. Cuts of 1 to 35
    // leave a broken entry, while a cut of 36 would leave just the leader.
    for (size_t cut = 1; cut < good.size() - 32; ++cut) {
        if ((good.size() - cut) % 4 == 0 && good.size() - cut == 32) {
            continue;
        }
        EXPECT_FALSE(ParseResFile(good.data(), good.size() - cut)) << "cut " << cut;
    }
    auto hugeData = good;
    // Byte 32 is the low byte of the entry's data size, so 4 becomes 255 with only 4 bytes there.
    hugeData[32] = 0xFF; // data size past the end
    EXPECT_FALSE(ParseResFile(hugeData.data(), hugeData.size()));
    auto tinyHeader = good;
    // Byte 36 is the low byte of the header size; 8 covers the two size fields and nothing more.
    tinyHeader[36] = 8;
    EXPECT_FALSE(ParseResFile(tinyHeader.data(), tinyHeader.size()));
}

TEST(ResFile, StringBlocksAreBoundsChecked) {
    std::vector<uint8_t> block;
    // A block holds strings one after another, each with its length in front: string 0 is empty
    // and string 1 is "hi".
    Put16(block, 0);
    Put16(block, 2);
    Put16(block, 'h');
    Put16(block, 'i');
    EXPECT_EQ(StringFromBlock(block.data(), block.size(), 1), u"hi");
    EXPECT_EQ(StringFromBlock(block.data(), block.size(), 0), u"");
    EXPECT_EQ(StringFromBlock(block.data(), block.size(), 5), u"") << "block ends early";
    // The low byte of string 1's length: 50 characters would need 100 bytes, and 4 are left.
    block[2] = 50; // length past the end
    EXPECT_EQ(StringFromBlock(block.data(), block.size(), 1), u"");
}
