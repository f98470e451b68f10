// The SoftICE monitor download end to end: the real window, the ROM files in the program folder,
// and the simulated boot loader of a family-0 KD chip on a pseudo-terminal.
#include "peers/boot_loader_chip.h"
#include "peers/pty_pair.h"
#include "support/e2e_support.h"
#include "support/window_on_pty.h"
#include "window/frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets its own temporary program folder, so the ROM files present are exactly the ones
// that test writes. The chip starts only through start_chip, which lets the missing-file test run
// with nothing answering on the line.
class SoftIceE2E : public qvx_test::WindowOnPty {
  protected:
    void SetUp() override {
        WindowOnPty::SetUp();
        ASSERT_TRUE(program_dir_.isValid());
        open_window();
        // Set after open_window, since it writes through window_, and before any click, so the ROM
        // lookup goes to the temporary folder.
        window_->seams.program_folder = [this] { return program_dir_.path(); };
        choose_model(QStringLiteral("QVX73C58KD"));
    }

    // The chip was built on *line_, so it is released here rather than left to outlive the line.
    void stop_peers() override { chip_.reset(); }

    isp::frmMain &w() { return *window_; }

    // The family-0 KD chip: letter A, no chip code.
    void start_chip(char letter = 'A') {
        peers::ChipModel m;
        m.chipCode = 0xFF;
        m.letter = letter;
        m.version = 0x21;
        m.options = 0x40;
        m.clockHz = 22118400;
        m.shortProgramReply = true;
        chip_ = std::make_unique<peers::BootLoaderChip>(*line_, m);
    }

    // Byte i is (i * 13 + seed) mod 256, so seed 1 gives 1, 14, 27 and another seed gives
    // different content at the same offset. The bytes are returned for comparison with the flash.
    // QFile closes when f goes out of scope, so the file is complete before the caller clicks.
    Bytes write_rom(const QString &name, size_t size, uint8_t seed) {
        Bytes b(size);
        for (size_t i = 0; i < size; ++i)
            b[i] = static_cast<uint8_t>(i * 13 + seed);
        QFile f(program_dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(b.data()), static_cast<qint64>(b.size()));
        return b;
    }

    Bytes buffer(uint32_t first, size_t n) const {
        return Bytes(window_->code_buffer.begin() + first, window_->code_buffer.begin() + first + n);
    }

    QTemporaryDir program_dir_;
    std::unique_ptr<peers::BootLoaderChip> chip_;
};

TEST_F(SoftIceE2E, TheMonitorIsProgrammedAtItsTwoPlacesAndStarted) {
    start_chip();
    // The two sizes are chosen to miss the expected ones on either side: 300 bytes must be padded
    // up to 384, and the 6000 of the model file must be cut to 4096.
    const Bytes common = write_rom(QStringLiteral("QVX2000.rom"), 300, 1);
    const Bytes model = write_rom(QStringLiteral("qvx58_2003.rom"), 6000, 7); // found ignoring case
    w().Text4->setText(QStringLiteral("100")); // Step 2's start address does not move the files

    int ticks = 0;
    QObject::connect(w().Timer10, &QTimer::timeout, [&] { ++ticks; });
    // Stays -1 if no success box appears, which makes the tick check below fail.
    int ticks_at_success = -1;
    QString text_at_success;
    // Replaces the logging handler but keeps filling log_.boxes. Yes/No questions are answered
    // Yes. The second button, No, must be the default, so that a bare Enter does not erase
    // anything.
    w().seams.message_box = [&](const QString &text, int style, const QString &) {
        log_.boxes.push_back(text);
        if ((style & isp::vbYesNo) == isp::vbYesNo) {
            EXPECT_EQ(style & isp::vbDefaultButton2, isp::vbDefaultButton2);
            return static_cast<int>(isp::vbYes);
        }
        // Taken while the box is up, because ticks and message text can still change once the
        // handler returns.
        ticks_at_success = ticks;
        text_at_success = messages();
        return static_cast<int>(isp::vbOK);
    };

    // The whole download runs inside click(), boxes included, so the checks follow without a wait.
    w().comDownSoft_ICE->click();

    // An ASSERT, because the lines below index boxes 0 to 2.
    ASSERT_EQ(log_.boxes.size(), 3u) << messages().toStdString();
    EXPECT_EQ(log_.boxes[0], QStringLiteral("Write SoftICE program, the DownLoad Code will be erased!\n"
                                            " Chinese: 烧录 SoftICE 程序, 将会删除下载引导码。\n\n"
                                            "          Continue?/ 继续吗?  (Y/N)"));
    EXPECT_EQ(log_.boxes[1],
              QStringLiteral(
                  "Please check MCU type / 请确认 MCU 型号是否正确\n\n        Continue?/ 继续吗?  (Y/N)"));
    EXPECT_EQ(log_.boxes[2], QStringLiteral("Download Soft_ICE is succeed.\nChinese:下载 Soft_ICE 成功。"));
    EXPECT_GE(ticks_at_success, 301); // after the start-up wait
    EXPECT_EQ(text_at_success, QStringLiteral("\nDownload Soft_ICE is succeed /下载 Soft_ICE 成功"));

    const Bytes flash = chip_->flash();
    auto at = [&](uint32_t a, size_t n) { return Bytes(flash.begin() + a, flash.begin() + a + n); };
    EXPECT_EQ(at(0, 3), (Bytes{0x02, 0x22, 0x00}));
    // From 3 up to 0x7F, since 3 + 0x7D = 0x80: the rest of the range that range_end reports below
    // stays erased.
    EXPECT_EQ(at(3, 0x7D), Bytes(0x7D, 0xFF));
    EXPECT_EQ(at(0x2000, 300), common);
    // 300 + 84 = 384 = 0x180, so the padding ends exactly where the six bytes at 0x2180 begin.
    EXPECT_EQ(at(0x2000 + 300, 84), Bytes(84, 0xFF));
    EXPECT_EQ(at(0x2180, 6), (Bytes{0x53, 0xB1, 0xFC, 0x43, 0xB1, 0x40}));
    // Only the first 4096 bytes of the model file are used, filling 0x2300 to 0x32FF. The four
    // bytes at 0x3300 do not come from the file, whose next byte would be 7.
    EXPECT_EQ(at(0x2300, 4096), Bytes(model.begin(), model.begin() + 4096));
    EXPECT_EQ(at(0x3300, 4), (Bytes{0x78, 0x7F, 0xE4, 0xF5}));
    // The window's buffer must hold the same image as the chip from 0x2000 to 0x33FF, and the next
    // 0x100 bytes must remain erased.
    EXPECT_EQ(at(0x2000, 0x1400), buffer(0x2000, 0x1400));
    EXPECT_EQ(at(0x3400, 0x100), Bytes(0x100, 0xFF));
    EXPECT_TRUE(chip_->running()); // the run command came: the chip runs the monitor
    EXPECT_FALSE(chip_->framesOfKind(0x82).empty());

    EXPECT_TRUE(w().file_loaded);
    EXPECT_EQ(w().range_start, 0);
    EXPECT_EQ(w().range_end, 0x7F);
    EXPECT_EQ(w().Timer10->intervalMs(), 1000);
    EXPECT_FALSE(w().ProgressBar1->isVisible());
    EXPECT_FALSE(w().MSComm1->PortOpen());
    EXPECT_TRUE(w().comDownload[0]->isEnabled());
    EXPECT_FALSE(w().comStop_Download->isEnabled());
}

TEST_F(SoftIceE2E, AnsweringNoLeavesTheBufferAsItWas) {
    start_chip();
    write_rom(QStringLiteral("QVX2000.rom"), 384, 1);
    write_rom(QStringLiteral("QVX58_2003.ROM"), 4096, 2);
    // Each value covers eight addresses and the pattern repeats every 0x800 bytes, so a ROM file
    // copied into the buffer too early would show up as a difference.
    for (size_t a = 0; a < 0x10000; ++a)
        w().code_buffer[a] = static_cast<uint8_t>(a >> 3);
    // Draws the pattern first, so that the view comparison is made against text that belongs to
    // this buffer.
    w().render_hex_view(0, 991);
    const auto before = w().code_buffer;
    const QString view = w().txtBuffer2->toPlainText();

    // The first round says No at once and expects one box. The second says Yes, then No, and
    // expects two. Both compare with the same snapshot.
    for (int no_at : {0, 1}) {
        log_.boxes.clear();
        log_.answers = no_at == 0 ? std::deque<int>{isp::vbNo} : std::deque<int>{isp::vbYes, isp::vbNo};
        w().comDownSoft_ICE->click();
        EXPECT_EQ(log_.boxes.size(), static_cast<size_t>(no_at + 1));
        EXPECT_TRUE(w().code_buffer == before) << "No to question " << no_at + 1;
        EXPECT_EQ(w().txtBuffer2->toPlainText(), view);
    }
    // Lets pending events run, so bytes sent late would still be counted by the chip.
    qvx_test::pump_for(50);
    EXPECT_TRUE(chip_->frames().empty());
    EXPECT_EQ(chip_->burstBytes(), 0u);
}

TEST_F(SoftIceE2E, AMissingRomFileIsNamed) {
    w().comDownSoft_ICE->click();
    // One box in all: the file check comes before the two questions. The common file is named
    // without its folder, the model file below with its full native path.
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral("找不到文件 QVX2000.rom.")});

    write_rom(QStringLiteral("QVX2000.rom"), 384, 1);
    log_.boxes.clear();
    w().comDownSoft_ICE->click();
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral("找不到文件 ") +
                                               QDir::toNativeSeparators(
                                                   program_dir_.filePath(QStringLiteral("QVX58_2003.ROM")))});
}

TEST_F(SoftIceE2E, AFailedConnectEndsWithStop) {
    start_chip('C'); // a letter C chip is refused for a family-0 model
    write_rom(QStringLiteral("QVX2000.rom"), 384, 1);
    write_rom(QStringLiteral("QVX58_2003.ROM"), 4096, 2);
    // Both questions must be passed to reach the connect step.
    log_.answers = {isp::vbYes, isp::vbYes};

    w().comDownSoft_ICE->click();

    EXPECT_TRUE(messages().contains(QStringLiteral("MCU Type is wrong. / MCU 型号错, 请重选")));
    // The refusal comes before any program frame is sent, so the flash content is not touched.
    EXPECT_TRUE(chip_->framesOfKind(peers::kProgramFrame).empty());
    EXPECT_FALSE(w().MSComm1->PortOpen());
    EXPECT_FALSE(w().operation_running());
    EXPECT_TRUE(w().comDownload[0]->isEnabled());
    EXPECT_FALSE(w().comStop_Download->isEnabled());
}

} // namespace
