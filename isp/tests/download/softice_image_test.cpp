// The SoftICE monitor image: where the two ROM files' parts go, the built-in rows of each model,
// the jump at address 0; and how the ROM files are found beside the program.
#include "download/program_files.h"
#include "download/softice_image.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/crc16_reference.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
}

// The build as the download runs it: blank, each file's part read at 0 and moved, rows, jump.
std::unique_ptr<qvx::BufferBytes> build(const Bytes &common, const Bytes &model, const QString &image_file) {
    auto buffer = std::make_unique<qvx::BufferBytes>();
    buffer->fill(0);
    std::fill(buffer->begin(), buffer->begin() + 0x3401, uint8_t{0xFF});
    std::copy_n(common.begin(), std::min(common.size(), size_t{384}), buffer->begin());
    download::place_rom_prefix(*buffer, 384, 0x2000);
    std::copy_n(model.begin(), std::min(model.size(), size_t{4096}), buffer->begin());
    download::place_rom_prefix(*buffer, 4096, 0x2300);
    download::place_builtin_rows(*buffer, image_file);
    download::place_start_jump(*buffer);
    return buffer;
}

Bytes at(const qvx::BufferBytes &b, uint32_t from, size_t n) {
    return Bytes(b.begin() + from, b.begin() + from + n);
}

TEST(SoftIceImage, LayoutOfThe58Image) {
    const Bytes common = pattern(300, 1); // shorter than 384: the rest stays FF
    const Bytes model = pattern(5000, 9); // longer than 4096: only the first 4096 are used
    const auto b = build(common, model, QStringLiteral("QVX58_2003.ROM"));
    EXPECT_EQ(at(*b, 0, 3), (Bytes{0x02, 0x22, 0x00}));
    EXPECT_EQ(at(*b, 3, 125), Bytes(125, 0xFF));
    EXPECT_EQ(at(*b, 0x80, 0x2000 - 0x80), Bytes(0x2000 - 0x80, 0xFF));
    EXPECT_EQ(at(*b, 0x2000, 300), common);
    EXPECT_EQ(at(*b, 0x2000 + 300, 84), Bytes(84, 0xFF));
    EXPECT_EQ(at(*b, 0x2180, 6), (Bytes{0x53, 0xB1, 0xFC, 0x43, 0xB1, 0x40}));
    EXPECT_EQ(at(*b, 0x2180 + 3 * 16, 5 * 16), Bytes(80, 0xFF)); // rows 3 to 7
    EXPECT_EQ(at(*b, 0x22F0, 16), Bytes(16, 0xFF));
    EXPECT_EQ(at(*b, 0x2300, 4096), Bytes(model.begin(), model.begin() + 4096));
    EXPECT_EQ(at(*b, 0x3300, 4), (Bytes{0x78, 0x7F, 0xE4, 0xF5}));
    EXPECT_EQ(at(*b, 0x3350, 16), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(at(*b, 0x3360, 0xA1), Bytes(0xA1, 0xFF)); // 0x3360..0x3400
    EXPECT_EQ((*b)[0x3401], 0);
    // All 23 loader rows and 6 tail rows, against CRCs worked out from the row table.
    EXPECT_EQ(qvx_test::crc16_reference(b->data() + 0x2180, 368), 0x395B);
    EXPECT_EQ(qvx_test::crc16_reference(b->data() + 0x3300, 96), 0xEBC7);
}

TEST(SoftIceImage, The516RowsAreChosenOnlyByTheExactFileName) {
    const auto b = build(pattern(384, 2), pattern(4096, 3), QStringLiteral("QVX516_2003.ROM"));
    EXPECT_EQ(at(*b, 0x2180, 6), (Bytes{0x43, 0xB1, 0x40, 0x75, 0xB4, 0x10}));
    EXPECT_EQ(qvx_test::crc16_reference(b->data() + 0x2180, 368), 0xF9FB);
    EXPECT_EQ(qvx_test::crc16_reference(b->data() + 0x3300, 96), 0xC461);
    EXPECT_EQ(at(*b, 0x3350, 16), Bytes(16, 0xFF));

    // Any other name, even the same in other case, takes the 58 rows.
    const auto other = build(pattern(384, 2), pattern(4096, 3), QStringLiteral("qvx516_2003.rom"));
    EXPECT_EQ(at(*other, 0x2180, 3), (Bytes{0x53, 0xB1, 0xFC}));
}

void touch(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(SoftIceImage, RomFilesAreFoundByExactNameFirstThenIgnoringCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(download::find_program_file(dir.path(), QStringLiteral("QVX2000.rom")).isEmpty());
    touch(dir.filePath(QStringLiteral("qvx2000.ROM")));
    EXPECT_EQ(download::find_program_file(dir.path(), QStringLiteral("QVX2000.rom")),
              dir.filePath(QStringLiteral("qvx2000.ROM")));
    touch(dir.filePath(QStringLiteral("QVX2000.rom")));
    EXPECT_EQ(download::find_program_file(dir.path(), QStringLiteral("QVX2000.rom")),
              dir.filePath(QStringLiteral("QVX2000.rom")));
    // A folder of that name is no file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("QVX58_2003.ROM")));
    EXPECT_TRUE(download::find_program_file(dir.path(), QStringLiteral("QVX58_2003.ROM")).isEmpty());
}

} // namespace
