/*
 * Tests how two hex texts, a start address and a length, become an inclusive address range within
 * 64 KB, or a message saying why not. The last test covers the separate question of whether both
 * texts are filled in.
 */
#include <gtest/gtest.h>

#include "image/store_range.h"

namespace qvx {
namespace {

// The end is start + length - 1, so " 10 " with "0010" gives 0x10 to 0x1F. Blanks around the text
// are ignored, an empty start counts as 0, and of "12345" the low 16 bits remain, 0x2345.
TEST(StoreRange, AcceptedRanges) {
    struct Case {
        const char *start, *length;
        int32_t first, last;
    } cases[] = {
        {"0", "10000", 0, 0xFFFF},
        {"8000", "8000", 0x8000, 0xFFFF},
        {"12345", "1", 0x2345, 0x2345},
        {" 10 ", "0010", 0x10, 0x1F},
        {"", "1", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.length);
        const StoreRange r = store_range(c.start, c.length);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.start, c.first);
        EXPECT_EQ(r.end, c.last);
    }
}

// Unreadable text is reported like a value that is too small. An empty length is refused, unlike
// an empty start. The upper limit is exact: 0x8000 + 0x8001 would end at 0x10000, one past the
// last address.
TEST(StoreRange, RefusedRanges) {
    struct Case {
        const char *start, *length;
        std::string_view message;
    } cases[] = {
        {"-1", "10", kStoreStartBelowZero},   {"xyz", "10", kStoreStartBelowZero},
        {"0", "0", kStoreLengthTooSmall},     {"0", "", kStoreLengthTooSmall},
        {"0", "zz", kStoreLengthTooSmall},    {"0", "10001", kStoreLengthTooBig},
        {"8000", "8001", kStoreLengthTooBig}, {"FFFF", "2", kStoreLengthTooBig},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.length);
        const StoreRange r = store_range(c.start, c.length);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_EQ(kStoreStartBelowZero, "Start Address is small in 0.\n      起始地址小于 0。");
    EXPECT_EQ(kStoreLengthTooSmall, "File length too small.\n文件长度不能小于 0。");
    EXPECT_EQ(kStoreLengthTooBig, "File length too big.\n文件长度太大。");
}

TEST(StoreRange, ButtonNeedsBothTexts) {
    EXPECT_TRUE(store_texts_complete("0", "10"));
    // Stricter than store_range(), which would take the empty start as 0.
    EXPECT_FALSE(store_texts_complete("", "10"));
    EXPECT_FALSE(store_texts_complete("0", ""));
}

} // namespace
} // namespace qvx
