/*
 * Checks the model table against a literal copy of what it should give. kModels holds the expected
 * values per model. The first test ties those rows to the list from model_names(), and the second
 * selects each model into a fresh ModelLayout and passes that layout to isp_ranges() for the shown
 * texts. The other tests cover what a selection leaves behind when the same layout is used again,
 * and how an index outside the list is handled. A new model therefore needs both a list entry and
 * a row here, or the count check fails.
 */
#include <gtest/gtest.h>

#include "image/model_table.h"

namespace qvx {
namespace {

// Expected results for one model. The fields down to softice are compared with the ModelLayout
// filled by select_model_layout(), the remaining ones with the IspRanges made from that layout.
// Rows are filled by position, so a new field must be added at the same place in each row.
struct ModelCase {
    std::string_view name;
    int family;
    // Ends are inclusive: 0x7FFF means 0x8000 bytes counted from 0. ap_end may lie below
    // usable_end, as for QVX73C55KD+ with 0x4FFF and 0xF3FF.
    int32_t ap_end, usable_end, base, top;
    bool no_data;
    std::string_view id;
    int block;
    std::string_view softice; // empty: not allowed
    std::string_view ap_end_text, second_text, top_text;
    // Not simply a copy of base. QVX73C58KD has 0xE000 for both, QVX73C55KD+ starts at 0xF400, one
    // past its usable_end of 0xF3FF, and QVX73LE58AD has base 0xE000 but starts at 0xF800.
    int32_t second_start;
};

// One row per model: layout, then the four range texts and the derived second range start.
const ModelCase kModels[] = {
    {"QVX73C516KD", 0, 0xFFFF, 0xFFFF, 0x10000, 0x11FFF, false, "FF", 128, "QVX516_2003.ROM", "FFFF", "10000",
     "11FFF", 0x10000},
    {"QVX73LV516KD", 0, 0xFFFF, 0xFFFF, 0x10000, 0x11FFF, false, "FF", 128, "QVX516_2003.ROM", "FFFF",
     "10000", "11FFF", 0x10000},
    {"QVX73C58KD", 0, 0x7FFF, 0x7FFF, 0xE000, 0xFFFF, false, "FF", 128, "QVX58_2003.ROM", "7FFF", "0E000",
     "0FFFF", 0xE000},
    {"QVX73LV58KD", 0, 0x7FFF, 0x7FFF, 0xE000, 0xFFFF, false, "FF", 128, "QVX58_2003.ROM", "7FFF", "0E000",
     "0FFFF", 0xE000},
    {"QVX73C516PCA", 0, 0xFFFF, 0xFFFF, 0x10000, 0x11FFF, false, "FF", 128, "", "FFFF", "10000", "11FFF",
     0x10000},
    {"QVX73LV516PCA", 0, 0xFFFF, 0xFFFF, 0x10000, 0x11FFF, false, "FF", 128, "", "FFFF", "10000", "11FFF",
     0x10000},
    {"QVX73C58PCA", 0, 0x7FFF, 0x7FFF, 0xE000, 0xFFFF, false, "FF", 128, "", "7FFF", "0E000", "0FFFF",
     0xE000},
    {"QVX73LV58PCA", 0, 0x7FFF, 0x7FFF, 0xE000, 0xFFFF, false, "FF", 128, "", "7FFF", "0E000", "0FFFF",
     0xE000},
    {"QVX73C54PCA", 0, 0x3FFF, 0x3FFF, 0xE000, 0xFFFF, false, "FF", 128, "", "3FFF", "0E000", "0FFFF",
     0xE000},
    {"QVX73LV54PCA", 0, 0x3FFF, 0x3FFF, 0xE000, 0xFFFF, false, "FF", 128, "", "3FFF", "0E000", "0FFFF",
     0xE000},
    {"QVX73C52PCA", 0, 0x1FFF, 0x1FFF, 0xE000, 0xFFFF, false, "FF", 128, "", "1FFF", "0E000", "0FFFF",
     0xE000},
    {"QVX73LV52PCA", 0, 0x1FFF, 0x1FFF, 0xE000, 0xFFFF, false, "FF", 128, "", "1FFF", "0E000", "0FFFF",
     0xE000},
    {"QVX73LE516AD", 1, 0xFBFF, 0xFBFF, 0xE000, 0xFFFF, true, "56", 512, "", "FBFF", "0FC00", "0FFFF",
     0xFC00},
    {"QVX73LE516X2", 1, 0xFBFF, 0xFBFF, 0xE000, 0xFFFF, true, "56", 512, "", "FBFF", "0FC00", "0FFFF",
     0xFC00},
    {"QVX73LE58AD", 1, 0x7FFF, 0x7FFF, 0xE000, 0xFBFF, false, "58", 512, "", "7FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73LE54AD", 1, 0x3FFF, 0x3FFF, 0xE000, 0xFBFF, false, "54", 512, "", "3FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73LE52AD", 1, 0x1FFF, 0x1FFF, 0xE000, 0xFBFF, false, "52", 512, "", "1FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73C51KC", 2, 0x0FFF, 0x37FF, 0x2C00, 0x3BFF, false, "F001", 512, "", "0FFF", "03800", "03BFF",
     0x3800},
    {"QVX73LE51KC", 2, 0x0FFF, 0x37FF, 0x2C00, 0x3BFF, false, "F001", 512, "", "0FFF", "03800", "03BFF",
     0x3800},
    {"QVX73C52KC", 2, 0x1FFF, 0x37FF, 0x2C00, 0x3BFF, false, "F002", 512, "", "1FFF", "03800", "03BFF",
     0x3800},
    {"QVX73LE52KC", 2, 0x1FFF, 0x37FF, 0x2C00, 0x3BFF, false, "F002", 512, "", "1FFF", "03800", "03BFF",
     0x3800},
    {"QVX73C53KC", 2, 0x37FF, 0x37FF, 0x2C00, 0x3BFF, true, "F004", 512, "", "37FF", "03800", "03BFF",
     0x3800},
    {"QVX73LE53KC", 2, 0x37FF, 0x37FF, 0x2C00, 0x3BFF, true, "F004", 512, "", "37FF", "03800", "03BFF",
     0x3800},
    {"QVX73C54KD+", 2, 0x3FFF, 0xF7FF, 0xEC00, 0xFBFF, false, "F104", 512, "", "3FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73LE54KD+", 2, 0x3FFF, 0xF7FF, 0xEC00, 0xFBFF, false, "F104", 512, "", "3FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73C55KD+", 2, 0x4FFF, 0xF3FF, 0xEC00, 0xFBFF, false, "F105", 512, "", "4FFF", "0F400", "0FBFF",
     0xF400},
    {"QVX73LE55KD+", 2, 0x4FFF, 0xF3FF, 0xEC00, 0xFBFF, false, "F105", 512, "", "4FFF", "0F400", "0FBFF",
     0xF400},
    {"QVX73C58KD+", 2, 0x7FFF, 0xF7FF, 0xEC00, 0xFBFF, false, "F108", 512, "", "7FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73LE58KD+", 2, 0x7FFF, 0xF7FF, 0xEC00, 0xFBFF, false, "F108", 512, "", "7FFF", "0F800", "0FBFF",
     0xF800},
    {"QVX73C61KD+", 2, 0xF3FF, 0xF3FF, 0xEC00, 0xFBFF, true, "F10A", 512, "", "F3FF", "0F400", "0FBFF",
     0xF400},
    {"QVX73LE61KD+", 2, 0xF3FF, 0xF3FF, 0xEC00, 0xFBFF, true, "F10A", 512, "", "F3FF", "0F400", "0FBFF",
     0xF400},
    {"QVX73C516KD+", 2, 0xF7FF, 0xF7FF, 0xEC00, 0xFBFF, true, "F110", 512, "", "F7FF", "0F800", "0FBFF",
     0xF800},
    {"QVX73LE516KD+", 2, 0xF7FF, 0xF7FF, 0xEC00, 0xFBFF, true, "F110", 512, "", "F7FF", "0F800", "0FBFF",
     0xF800},
};

// The equal count and the search by name work together: the count catches a row without a list
// entry, the search a list entry without a row. ASSERT stops the test on a count mismatch, before
// the fixed positions below are read.
TEST(ModelTable, EveryListEntryHasItsRow) {
    ASSERT_EQ(std::size(kModels), static_cast<size_t>(kModelCount));
    for (std::string_view name : model_names()) {
        bool found = false;
        for (const ModelCase &m : kModels)
            found = found || m.name == name;
        EXPECT_TRUE(found) << name;
    }
    // Positions matter as well as names, because model_index_or_first() works on list positions.
    // The rows above stand in another order: QVX73C51KC is entry 0 here but the eighteenth row
    // there.
    EXPECT_EQ(model_names()[0], "QVX73C51KC");
    EXPECT_EQ(model_names()[15], "QVX73LE516KD+");
    EXPECT_EQ(model_names()[20], "QVX73LE516X2");
    EXPECT_EQ(model_names()[32], "QVX73LV52PCA");
}

TEST(ModelTable, LayoutAndShownRangesPerModel) {
    for (const ModelCase &m : kModels) {
        SCOPED_TRACE(m.name);
        // A new layout per model keeps values from the previous row from hiding a field that the
        // selection failed to set.
        ModelLayout l;
        // A marker that shows whether the file name was written. Models without a SoftICE image
        // must leave it alone, so "earlier" is expected back for them.
        l.softice_image_file = "earlier";
        select_model_layout(m.name, l);
        EXPECT_EQ(l.model_family, m.family);
        EXPECT_EQ(l.ap_start, 0);
        EXPECT_EQ(l.ap_end, m.ap_end);
        EXPECT_EQ(l.usable_end, m.usable_end);
        EXPECT_EQ(l.second_range_base, m.base);
        EXPECT_EQ(l.top_address, m.top);
        EXPECT_EQ(l.no_data_area, m.no_data);
        EXPECT_EQ(l.model_id_code, m.id);
        EXPECT_EQ(l.block_size, m.block);
        EXPECT_EQ(l.softice_allowed, !m.softice.empty());
        EXPECT_EQ(l.softice_image_file, m.softice.empty() ? "earlier" : m.softice);
        // Uses the layout just filled, so a wrong layout value can also show up as a wrong range
        // text below.
        const IspRanges r = isp_ranges(m.name, l);
        EXPECT_EQ(r.ap_start_text, "0000");
        EXPECT_EQ(r.ap_end_text, m.ap_end_text);
        EXPECT_EQ(r.second_start_text, m.second_text);
        EXPECT_EQ(r.top_text, m.top_text);
        EXPECT_EQ(r.second_range_start, m.second_start);
    }
}

TEST(ModelTable, NoSelectionKeepsTheLayoutButNotBlockSizeOrSoftIce) {
    ModelLayout l;
    // The order of the three selections matters. The first sets the image file name, the second
    // sets family 2, block size 512 and no_data_area, and the empty name then shows which of these
    // survive.
    select_model_layout("QVX73C58KD", l);
    select_model_layout("QVX73C61KD+", l);
    select_model_layout("", l);
    EXPECT_EQ(l.model_family, 2);
    EXPECT_EQ(l.ap_end, 0xF3FF);
    EXPECT_EQ(l.model_id_code, "F10A");
    // Back to 128 from the 512 of QVX73C61KD+, just as no_data_area falls back from true to false.
    EXPECT_EQ(l.block_size, 128);
    EXPECT_FALSE(l.no_data_area);
    EXPECT_FALSE(l.softice_allowed);
    // Still the name set by the first selection, since neither later call replaces it. Read it
    // together with softice_allowed, because a stale name can remain while that flag is false.
    EXPECT_EQ(l.softice_image_file, "QVX58_2003.ROM");
    // Names are compared exactly.
    select_model_layout("qvx73c58kd", l);
    // A match that ignored case would have selected QVX73C58KD and given family 0.
    EXPECT_EQ(l.model_family, 2);
}

// With 33 models the valid positions are 0 to 32, so 33 is the first one past the end. A negative
// index takes the same way out.
TEST(ModelTable, StoredIndexOutsideTheListSelectsTheFirstModel) {
    EXPECT_EQ(model_index_or_first(0), 0);
    EXPECT_EQ(model_index_or_first(32), 32);
    EXPECT_EQ(model_index_or_first(33), 0);
    EXPECT_EQ(model_index_or_first(-1), 0);
}

} // namespace
} // namespace qvx
