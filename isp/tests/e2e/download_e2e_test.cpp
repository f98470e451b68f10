// The main road end to end: the real window against the simulated chip boot loader on a
// pseudo-terminal, from the Download button to the report, with a fresh settings file per test.
#include "peers/boot_loader_chip.h"
#include "image/serial_number.h"
#include "peers/pty_pair.h"
#include "support/window_on_pty.h"
#include "window/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <memory>
#include <set>

namespace {

using peers::BootLoaderChip;
using peers::ChipModel;
using peers::PtyPair;

using qvx_test::Watch;

// Fixture for the boot loader tests: the base class supplies the window, the line and the message
// helpers, and this class adds the chip that listens at the far end. A test starts the chip before
// it clicks anything that talks to it. Tests that need no chip leave chip_ null.
class DownloadE2E : public qvx_test::WindowOnPty {
  protected:
    // Destroys the chip, which was built on *line_ and so must not outlive it. Resetting a null
    // pointer does nothing, so tests that never started a chip pass through here too.
    void stop_peers() override { chip_.reset(); }

    // The new chip is constructed before the assignment destroys the one chip_ held. A test that
    // swaps chips must therefore reset chip_ first, or two chips would exist on the same line for
    // a moment.
    void start_chip(ChipModel model = {}, peers::ChipFaults faults = {}) {
        chip_ = std::make_unique<BootLoaderChip>(*line_, model, std::move(faults));
    }

    std::unique_ptr<BootLoaderChip> chip_;
};

TEST_F(DownloadE2E, DownloadProgramsTheFileCountsTheChipAndSavesTheCount) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    open_file(write_hex_file(1000));
    w.optBeepYes->setChecked(true);

    // The click returns only when the whole run is over, so the checks can follow directly.
    // Whatever must happen during a run is done from a Watch in the later tests.
    w.comDownload[0]->click();

    const QString text = messages();
    EXPECT_TRUE(text.contains(QStringLiteral("Program OK / 下载 OK"))) << text.toStdString();
    // The text stops after the first digit of the seconds, so a total from 00:00 to 00:09 matches
    // and the test does not depend on the exact duration.
    EXPECT_TRUE(text.contains(QStringLiteral("Verify  OK / 校验 OK  ( Total: 00:0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Have already encrypt. / 已加密")));
    const auto flash = chip_->flash();
    for (size_t i = 0; i < image_.size(); ++i) {
        // ASSERT stops at the first wrong byte; EXPECT could print the whole message text up to a
        // thousand times.
        ASSERT_EQ(flash[i], image_[i]) << "address " << i << "\n" << messages().toStdString();
    }
    // The run command gets no answer: the chip obeys it in its own time.
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("1"));
    // The count is checked in the window and in the settings store, because the first could be
    // right without the second having been saved.
    EXPECT_EQ(stored(QStringLiteral("Write_OK_Count")), QStringLiteral("1"));
    EXPECT_EQ(log_.beeps, 1);
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(w.comDownload[0]->isEnabled());
    EXPECT_FALSE(w.comStop_Download->isEnabled());
}

TEST_F(DownloadE2E, ReDownloadWritesTheNextSerialNumberIntoEachFreshChip) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    open_file(write_hex_file(512));
    // The delay is chosen by its text, not by its position in the list. If the entry were missing,
    // findText would give -1 and the box would be left with no selection.
    w.comDalay_ReDownLoad->setCurrentIndex(w.comDalay_ReDownLoad->findText(QStringLiteral("2")));
    arm_serial("0101", "2", "1", 1); // two bytes of packed BCD ending at 0x0101, starting from 1
    ASSERT_TRUE(w.auto_increase_armed);

    // One copy of the flash per chip, taken before the same simulated chip is powered on again to
    // play the next one.
    std::vector<std::vector<uint8_t>> flashes;
    std::set<QString> countdown;
    // The callback runs while the click below is still busy. It captures by reference, so the
    // variables it uses are declared before it and are destroyed after it.
    Watch watch([&] {
        if (const QString seconds = countdown_shown(); !seconds.isEmpty())
            countdown.insert(seconds);
        // A running chip has received its run command, so its programming is complete and the
        // flash can be copied. The size limit matters after the third copy: that chip is not
        // powered on again, stays running, and would otherwise be recorded repeatedly.
        if (chip_->running() && flashes.size() < 3) {
            flashes.push_back(chip_->flash());
            if (flashes.size() < 3) {
                chip_->powerOn(); // the next chip on the board
            } else {
                // Re-download goes on to another chip by itself, so the run needs this Stop to end
                // after the third one.
                w.comStop_Download->click();
            }
        }
    });
    w.comDownload[1]->click();

    // The loop below indexes three entries, so a shorter list has to end the test here.
    ASSERT_EQ(flashes.size(), 3u) << messages().toStdString();
    for (int chip = 0; chip < 3; ++chip) {
        EXPECT_EQ(flashes[chip][0x100], 0x00) << chip;
        // The number ends at 0x0101 with its low byte there and its high byte at 0x0100. Chips 0,
        // 1 and 2 get 00 01, 00 02 and 00 03; below ten, packed BCD and plain binary look the
        // same.
        EXPECT_EQ(flashes[chip][0x101], chip + 1) << chip;
        EXPECT_EQ(flashes[chip][0x102], image_[0x102]) << chip;
    }
    EXPECT_EQ(countdown, (std::set<QString>{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("3"));
    // Numbers 1, 2 and 3 are used up, so the field already offers 4, written with the four digits
    // that two BCD bytes hold.
    EXPECT_EQ(w.texAuto_Increase[2]->text(), QStringLiteral("0004"));
    EXPECT_FALSE(w.MSComm1->PortOpen());
}

TEST_F(DownloadE2E, ARefusedSerialNumberEndsTheReDownloadBeforeAnotherChip) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    open_file(write_hex_file(512));
    w.comDalay_ReDownLoad->setCurrentIndex(w.comDalay_ReDownLoad->findText(QStringLiteral("2")));
    arm_serial("0101", "1", "255", 0); // one byte, hexadecimal: 255 fits, 256 does not
    ASSERT_TRUE(w.auto_increase_armed);
    // Arming has already put the first number into the buffer: 255 is 0xFF, the largest value one
    // byte holds. The number after it, 256 or 0x100, would need a second byte, and that is the
    // refusal this test waits for.
    ASSERT_EQ(w.code_buffer[0x101], 0xFF);

    // Powering the chip on whenever it runs means that a second attempt by the tool would find a
    // chip ready to answer. The single erase counted below is then due to the tool ending the run,
    // not to an absent chip.
    Watch watch([&] {
        if (chip_->running())
            chip_->powerOn(); // another chip waits on the board
    });
    w.comDownload[1]->click();

    const QString refusal = QString::fromStdString(qvx::serial_hex_does_not_fit_text(1));
    EXPECT_EQ(chip_->framesOfKind(0x84).size(), 1u) << messages().toStdString(); // one chip erased
    EXPECT_EQ(chip_->flash()[0x101], 0xFF);
    EXPECT_EQ(log_.boxes, std::vector<QString>{refusal});
    const QString text = messages();
    // The line break joined to the refusal shows that it comes directly after the options report,
    // with nothing printed between them.
    EXPECT_TRUE(text.contains(QStringLiteral("Have already encrypt. / 已加密\n") + refusal))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Program succeed. / 下载成功.")));
    // The first chip was finished properly, so it counts even though the run ended with a refusal.
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("1"));
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(w.comDownload[1]->isEnabled());

    // A new run with the number still refused programs no chip at all.
    log_.boxes.clear();
    // The first run has already sent burst bytes, so the second is compared with this value and
    // not with zero.
    const size_t bursts = chip_->burstBytes();
    w.comDownload[0]->click();
    EXPECT_EQ(log_.boxes, std::vector<QString>{refusal});
    EXPECT_TRUE(messages().endsWith(refusal));
    EXPECT_EQ(chip_->burstBytes(), bursts);
    EXPECT_EQ(chip_->framesOfKind(0x84).size(), 1u);
}

TEST_F(DownloadE2E, StopDuringTheReDownloadCountdownEndsTheRunAfterIt) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    open_file(write_hex_file(256));
    w.comDalay_ReDownLoad->setCurrentIndex(w.comDalay_ReDownLoad->findText(QStringLiteral("2")));

    bool pressed = false;
    bool counted_on = false;
    Watch watch([&] {
        const QString text = messages();
        const QString step = QStringLiteral("Chinese:几秒钟后将继续下载下一个 MCU...  ");
        // The countdown digit is the last character of the message text. The same digit can be
        // seen on several calls, and the flag keeps Stop and the power-on to one time.
        if (!pressed && text.endsWith(step + QLatin1Char('2'))) {
            pressed = true;
            w.comStop_Download->click();
            chip_->powerOn(); // a fresh chip would answer at once
        }
        // The 1 appearing after Stop was pressed at 2 proves that the countdown carried on.
        if (pressed && text.endsWith(step + QLatin1Char('1')))
            counted_on = true;
    });
    w.comDownload[1]->click();

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(counted_on); // the countdown does not look at Stop
    const QString text = messages();
    EXPECT_TRUE(text.contains(QStringLiteral("We are trying to connect"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Operation is stop. / 操作被停止.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Program OK")));
    // The one erase belongs to the first chip, as does the count of 1 below.
    EXPECT_EQ(chip_->framesOfKind(0x84).size(), 1u); // the second chip was never erased
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("1"));
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(w.comDownload[1]->isEnabled());
}

TEST_F(DownloadE2E, OptionsThatCannotBeReadBackEndTheDownloadWithoutOk) {
    peers::ChipFaults faults;
    // Each rule names a frame kind, which occurrence of it is affected, counted from 1, and the
    // fault. Twelve rules cover more than the nine frames expected, so a tool that tried too often
    // would still get no answer and would fail the count.
    for (int n = 1; n <= 12; ++n)
        faults.rules.push_back({0x50, n, peers::Fault::NoAnswer});
    start_chip({}, faults);
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    open_file(write_hex_file(256));

    w.comDownload[0]->click();

    const QString text = messages();
    EXPECT_EQ(chip_->framesOfKind(0x8D).size(), 3u) << text.toStdString(); // once per series
    // Three read-backs follow each of the three 0x8D frames: 3 x 3 = 9.
    EXPECT_EQ(chip_->framesOfKind(0x50).size(), 9u);
    EXPECT_TRUE(text.contains(QStringLiteral("Config option are error! / 设置选项失败。")));
    EXPECT_FALSE(text.contains(QStringLiteral("Program OK")));
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("0"));
    EXPECT_EQ(log_.beeps, 3);
    EXPECT_FALSE(w.MSComm1->PortOpen());
}

TEST_F(DownloadE2E, TheSizeLimitNoteBelongsToTheDownloadItCut) {
    ChipModel cut;
    cut.flashSizeCode = 2; // 2048 bytes of data flash: a 58KD+ takes at most 0xF3FF
    cut.answerDelay = std::chrono::milliseconds(1);
    start_chip(cut);
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    // The start address is hexadecimal and is set before the file is opened. From 0xF380, 256
    // bytes reach 0xF47F: 128 of them lie up to 0xF3FF and the other 128 are cut.
    w.Text4->setText(QStringLiteral("F380")); // the file runs past 0xF3FF
    open_file(write_hex_file(256));
    w.comDownload[0]->click();
    EXPECT_TRUE(messages().contains(QStringLiteral("Program OK / 下载 OK(有一部分数据未下载)。")))
        << messages().toStdString();

    // The next download, on a model without the limit, is complete and says so.
    ChipModel whole;
    whole.letter = 'B';
    whole.chipCode = 0x58; // QVX73LE58AD, family 1
    whole.subcode = 0x00;
    // The old chip leaves the line before the new one is built on it. The window stays the same,
    // so a note left over from the first download would show up in the second.
    chip_.reset();
    start_chip(whole);
    choose_model(QStringLiteral("QVX73LE58AD"));
    // Back to address 0, or the second file would again be placed at 0xF380.
    w.Text4->setText(QStringLiteral("0"));
    open_file(write_hex_file(256));
    w.comDownload[0]->click();
    const QString text = messages();
    // The line break right after OK leaves no room for the note, which would stand directly behind
    // it.
    EXPECT_TRUE(text.contains(QStringLiteral("Program OK / 下载 OK\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("(有一部分数据未下载)。")));
}

TEST_F(DownloadE2E, StopDuringProgrammingBeepsTwiceClosesThePortAndRunsTheChip) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    // A long file, so that plenty of programming is still to come when the third program frame
    // triggers Stop.
    open_file(write_hex_file(16 * 1024));
    // The two beeps expected below sound although the beep option is set to No.
    w.optBeepNo->setChecked(true);

    bool pressed = false;
    Watch watch([&] {
        if (!pressed && chip_->framesOfKind(peers::kProgramFrame).size() >= 3) {
            // Set before the clicks, so that a nested call of this callback would not press again.
            pressed = true;
            w.comStop_Download->click();
            // Stop leaves the buttons idle while the stopped job still unwinds: a new job must
            // not start inside it.
            ASSERT_TRUE(w.comDownload[0]->isEnabled());
            // Both clicks land inside the job that is still unwinding and must have no effect. The
            // single erase and the single connect message at the end of the test prove it.
            w.comDownload[0]->click();
            w.comReadChipLock->click();
        }
    });
    w.comDownload[0]->click();

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(messages().contains(QStringLiteral("Operation is stop. / 操作被停止.")));
    EXPECT_FALSE(messages().contains(QStringLiteral("Program OK")));
    EXPECT_EQ(log_.beeps, 2);
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
    EXPECT_FALSE(chip_->framesOfKind(0x82).empty());
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.comDownload[0]->isEnabled());
    EXPECT_EQ(chip_->framesOfKind(0x84).size(), 1u);
    EXPECT_EQ(messages().count(QStringLiteral("We are trying to connect")), 1);
}

TEST_F(DownloadE2E, AChipOfAnotherModelIsRefusedAndTheFileMustBeOpenedAgain) {
    start_chip(); // reports F1 08, a 58KD+
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C54KD+"));
    open_file(write_hex_file(256));

    w.comDownload[0]->click();

    EXPECT_TRUE(messages().contains(QStringLiteral("MCU Type is wrong. / MCU 型号错, 请重选")));
    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_TRUE(log_.boxes[0].startsWith(QStringLiteral("MCU Type is wrong, please select another MCU")));
    EXPECT_FALSE(w.file_loaded);
    EXPECT_TRUE(chip_->framesOfKind(peers::kProgramFrame).empty());
    // The refusal comes before the erase, so the chip keeps what it held.
    EXPECT_TRUE(chip_->framesOfKind(0x84).empty());

    log_.boxes.clear();
    w.comDownload[0]->click();
    // The comparison is exact, including the four spaces on each side of the text.
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral("    Please open file./请打开文件。    ")});
}

TEST_F(DownloadE2E, TestOptionReadsTheChipsOptionsWithoutWriting) {
    ChipModel model;
    // 0xEE is 1110 1110 in binary, so bit 0 is the lowest of its clear bits.
    model.options = 0xEE; // double speed (bit 0 clear)
    start_chip(model);
    auto &w = open_window();

    // No model is chosen and no file is opened first: this button needs neither.
    w.comReadChipLock->click();

    const QString text = messages();
    EXPECT_TRUE(text.contains(QStringLiteral("Read Chip Lock OK. / 读加密位、双倍速成功.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Internal clock:")));
    EXPECT_TRUE(text.contains(QStringLiteral("External clock:")));
    EXPECT_TRUE(chip_->framesOfKind(0x84).empty());
    EXPECT_TRUE(chip_->framesOfKind(peers::kProgramFrame).empty());
    EXPECT_TRUE(chip_->framesOfKind(0x8D).empty());
    // Reading also ends with the run command, so the chip is not left waiting in its boot loader.
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
    EXPECT_FALSE(w.MSComm1->PortOpen());
}

TEST_F(DownloadE2E, SettingsSurviveARestartOfTheWindow) {
    {
        // This reference lives only inside the block, because the window it names is destroyed
        // before the second one is opened.
        auto &w = open_window();
        choose_model(QStringLiteral("QVX73C58KD"));
        w.Option0[0]->setChecked(true);
        w.optFillbyte[0]->setChecked(true);
        // Unlike setChecked(), click() also emits clicked(), as a real press does.
        w.optBeepNo->click();
        w.comDalay_ReDownLoad->setCurrentIndex(6);
        w.cobUserCodeBaud->setCurrentIndex(5);
        w.cob_DEMO_DownLoad_Parity->setCurrentIndex(2);
        w.cob_DEMO_UserCode_StopBits->setCurrentIndex(1);
        w.txtWrite_OK_Count->setText(QStringLiteral("41"));
        // Armed after the last change. The loop then handles events until the timer has stopped,
        // sleeping between them instead of spinning.
        w.Timer3->arm();
        while (w.Timer3->running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // Read while the first window still exists, so the value cannot come from a save made when it
    // is destroyed.
    EXPECT_EQ(stored(QStringLiteral("安全锁")), QStringLiteral("4"));
    window_.reset();

    auto &w = open_window();
    EXPECT_EQ(w.combMcuModel->currentText(), QStringLiteral("QVX73C58KD"));
    EXPECT_TRUE(w.Option0[0]->isChecked());
    EXPECT_TRUE(w.optFillbyte[0]->isChecked());
    EXPECT_TRUE(w.optBeepNo->isChecked());
    EXPECT_EQ(w.comDalay_ReDownLoad->currentIndex(), 6);
    EXPECT_EQ(w.cobUserCodeBaud->currentIndex(), 5);
    EXPECT_EQ(w.cob_DEMO_DownLoad_Parity->currentIndex(), 2);
    EXPECT_EQ(w.cob_DEMO_UserCode_StopBits->currentIndex(), 1);
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("41"));
    EXPECT_EQ(w.cobBaudMax->currentIndex(), 0); // the Max Baud choice is not kept
}

TEST_F(DownloadE2E, AReloadOfAFileThatIsGoneEndsTheRunBeforeConnecting) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    const QString path = write_hex_file(256);
    open_file(path);
    w.cekReloadFile->setChecked(true);
    // Removed only after it was opened, so the window counts a file as loaded and it is the reload
    // that fails.
    ASSERT_TRUE(QFile::remove(path));

    w.comDownload[0]->click();

    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral("Can not find the file./找不到文件")});
    EXPECT_EQ(chip_->burstBytes(), 0u);
    EXPECT_TRUE(chip_->frames().empty());
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(w.comDownload[0]->isEnabled());
}

TEST_F(DownloadE2E, ClosingDuringADownloadStopsItAndUnloadsTheWindowAfterwards) {
    start_chip();
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73C58KD+"));
    open_file(write_hex_file(16 * 1024));
    // Shown first, otherwise the later check that the window is no longer visible would prove
    // nothing.
    w.show();

    bool closed = false;
    Watch watch([&] {
        if (!closed && chip_->framesOfKind(peers::kProgramFrame).size() >= 2) {
            closed = true;
            w.close();
        }
    });
    w.comDownload[0]->click();

    ASSERT_TRUE(closed);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(messages().contains(QStringLiteral("Program OK")));
    // The window is hidden at once, but its unloading may still need events after the click has
    // returned. The fixture keeps the object alive, so it can still be asked.
    EXPECT_TRUE(qvx_test::pump_until([&] { return w.is_unloaded(); }));
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
}

TEST_F(DownloadE2E, ClosingWhileIdleSendsTheRunCommandOncePerCloseRequest) {
    auto &w = open_window();
    w.show();
    w.close();
    EXPECT_TRUE(qvx_test::pump_until([&] { return w.is_unloaded(); }));
    // No chip was started, so nothing else reads the line and the test takes the bytes itself.
    // Twelve bytes are two commands of six, although close() is called once.
    const auto bytes = line_->readExactly(12, std::chrono::milliseconds(5000));
    // The fifth byte is the sum of the four before it: 6A + 00 + 06 + 82 = F2.
    const std::vector<uint8_t> run{0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16};
    std::vector<uint8_t> twice(run);
    twice.insert(twice.end(), run.begin(), run.end());
    EXPECT_EQ(bytes, twice);
}

TEST_F(DownloadE2E, AModelWithoutOptionsStepIsProgrammedAndRunWithoutAnOptionsFrame) {
    ChipModel model;
    model.letter = 'B';
    model.chipCode = 0x58; // QVX73LE58AD
    model.subcode = 0x00;
    start_chip(model);
    auto &w = open_window();
    choose_model(QStringLiteral("QVX73LE58AD"));
    open_file(write_hex_file(700));

    w.comDownload[0]->click();

    EXPECT_TRUE(messages().contains(QStringLiteral("Program OK / 下载 OK"))) << messages().toStdString();
    EXPECT_TRUE(chip_->framesOfKind(0x8D).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
    const auto flash = chip_->flash();
    // Only the length of the image is compared; the flash behind it is not looked at.
    EXPECT_TRUE(std::equal(image_.begin(), image_.end(), flash.begin()));
}

TEST_F(DownloadE2E, TestOptionOnALetterBChipReportsItsFirmwareVersion) {
    ChipModel model;
    model.letter = 'B';
    model.chipCode = 0x58;
    model.subcode = 0x00;
    start_chip(model);
    auto &w = open_window();

    w.comReadChipLock->click();

    EXPECT_TRUE(messages().contains(QStringLiteral("Read MCU Firmware Version OK. / 读版本号成功.")))
        << messages().toStdString();
    // For this chip the button reports the firmware version and prints no clock lines, unlike the
    // options test above.
    EXPECT_FALSE(messages().contains(QStringLiteral("External clock:")));
    EXPECT_TRUE(w.comReadChipLock->isEnabled());
}

} // namespace
