// The real window against the simulated chip on a pseudo-terminal: handshake, baud negotiation,
// erase, range programming, options and run, for a model of each family, and with the chip's faults.
#include "image/model_table.h"
#include "peers/boot_loader_chip.h"
#include "peers/pty_pair.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using peers::BootLoaderChip;
using peers::ChipFaults;
using peers::ChipModel;

class BootLoaderDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("QVX_ISP_COM1", QByteArray::fromStdString(pty.slavePath()));
        window = qvx_test::make_window(log, 1.0);
        window->combCommPort->setCurrentIndex(0);
    }

    // The model choice as the model selection makes it (the list text and the layout fields).
    void selectModel(const char *name) {
        QComboBox *c = window->combMcuModel;
        if (c->findText(name) < 0)
            c->addItem(name);
        c->setCurrentIndex(c->findText(name));
        qvx::ModelLayout layout;
        qvx::select_model_layout(name, layout);
        window->model_family = layout.model_family;
        window->model_id_code = QString::fromStdString(layout.model_id_code);
        window->block_size = layout.block_size;
        window->usable_end = layout.usable_end;
    }

    void startChip(ChipModel model, ChipFaults faults = {}) {
        chip = std::make_unique<BootLoaderChip>(pty, model, faults);
    }

    // A pseudo-random image over [first, last] of the code buffer.
    void fillBuffer(int32_t first, int32_t last) {
        std::mt19937 gen(static_cast<unsigned>(first * 31 + last));
        window->code_buffer.fill(0xFF);
        for (int32_t a = first; a <= last; ++a)
            window->code_buffer[static_cast<size_t>(a)] = static_cast<uint8_t>(gen());
        window->range_start = first;
        window->range_end = last;
    }

    // Connect as the connect step does: handshake, five 0x80 exchanges, pacing for the new rate.
    int32_t connect() {
        window->stop_requested = 0;
        window->frame_header = 0;
        int32_t baud = 0;
        if (window->handshake(baud, 0) != 0)
            return 0;
        for (int i = 0; i < 5; ++i)
            window->send_command_80();
        if (!window->status_has_code) {
            for (int i = 0; i < 4 && !window->options_read; ++i)
                window->read_options(false);
        }
        window->compute_byte_delay(QString::number(baud) + ",n,8,1");
        return baud;
    }

    int16_t program() {
        window->scale_progress_bar(window->range_start, window->range_end);
        return window->program_range(window->block_size > 128, window->code_buffer.data(),
                                     window->range_start, window->range_end);
    }

    void expectFlashHoldsTheRange() {
        std::vector<uint8_t> flash = chip->flash();
        for (int32_t a = window->range_start; a <= window->range_end; ++a)
            ASSERT_EQ(flash[static_cast<size_t>(a)], window->code_buffer[static_cast<size_t>(a)])
                << "address " << std::hex << a;
    }

    // The programming step as the download driver runs it, with its failure report.
    int16_t runProgrammingStep() {
        int16_t r = program();
        if (r != 0 && !window->stop_requested) {
            window->beep_times(3);
            window->append_msg("Program is failure. / 下载失败 (End: " + window->time_hhmmss() + ")");
            window->append_msg("Try to use the lower baud. / 请尝试用稍低的波特率下载。");
        }
        return r;
    }

    QString messages() const { return window->textMsg->toPlainText(); }

    peers::PtyPair pty;
    qvx_test::SeamLog log;
    std::unique_ptr<isp::frmMain> window;
    std::unique_ptr<BootLoaderChip> chip;
};

TEST_F(BootLoaderDownload, FamilyTwoChipWithFrameHeaderIsProgrammedLockedAndRun) {
    selectModel("QVX73C58KD+");
    ChipModel m; // F1/08, 2.8C, 11.0592 MHz, options 0xEF
    m.headerCapable = true;
    m.flashSizeCode = 0; // 1024 bytes of data flash: no size limit
    startChip(m);

    EXPECT_EQ(connect(), 115200);
    EXPECT_TRUE(messages().contains("MCU Type is: QVX73C/LE58KD+"));
    EXPECT_TRUE(messages().contains("MCU Firmware Version: 2.8C"));
    EXPECT_TRUE(messages().contains("Chinese:MCU 固件版本号: 2.8C"));
    EXPECT_TRUE(messages().contains("  Double speed (6 clock) / 双倍速:       No"));
    EXPECT_TRUE(messages().contains("We are trying to run more rapid ..."));
    EXPECT_NEAR(window->chip_clock_hz, 11059200, 2100);
    EXPECT_EQ(window->chip_code, "F1");
    EXPECT_EQ(window->chip_subcode, "08");
    EXPECT_EQ(window->frame_header, -1);
    EXPECT_EQ(window->data_flash_size, 1024);
    EXPECT_TRUE(window->LabLock[1]->isVisibleTo(window.get()));
    EXPECT_EQ(window->LabLock[2]->text(), "MCU Firmware Version / MCU 固件版本号: 2.8C");
    EXPECT_NEAR(chip->chipRate(), 115200, 200);

    fillBuffer(0x0000, 0x1234);
    window->erase_application();
    EXPECT_EQ(window->reply_ok, -1);
    // 2.8C: the erase stops at the sector holding the range end.
    ASSERT_FALSE(chip->framesOfKind(0x84).empty());
    EXPECT_EQ(chip->framesOfKind(0x84).front().bytes[4], 0x1234 / 512 + 1);
    EXPECT_EQ(program(), 0);
    expectFlashHoldsTheRange();
    EXPECT_EQ(window->labKbyte->text(), "5.000K");

    // The window's default choices: single speed, oscillator at 1/2 gain, the rest "NO".
    window->Option0[1]->setChecked(true);
    window->Option1[0]->setChecked(true);
    window->opt_erase_data[1]->setChecked(true);
    window->optShot_P10_P11_to_GND[1]->setChecked(true);
    window->optAUX_RAM_YES->setChecked(true);
    window->optRST_CLOSE_WDT_YES->setChecked(true);
    window->comLock_Click();
    EXPECT_EQ(window->reply_ok, -1);
    EXPECT_EQ(chip->options(), 0xED); // 0xEF with bit 1 cleared
    EXPECT_TRUE(messages().contains("Config option OK. / 设置选项成功。"));
    window->comRun_Click();
    // The chip obeys the run command in its own time: the frame gets no answer to wait for.
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip->running(); }));
    for (const peers::ReceivedFrame &f : chip->frames())
        EXPECT_TRUE(f.header) << "frame " << int(f.bytes[3]) << " without 46 B9";
    EXPECT_EQ(log.beeps, 0);
}

TEST_F(BootLoaderDownload, FamilyZeroChipWith128ByteBlocks) {
    selectModel("QVX73C58KD");
    ChipModel m;
    m.chipCode = 0xFF;
    m.letter = 'A';
    m.version = 0x21;
    m.options = 0x40;
    m.clockHz = 22118400;
    m.shortProgramReply = true;
    startChip(m);

    EXPECT_EQ(connect(), 115200);
    EXPECT_FALSE(messages().contains("MCU Type is:"));
    EXPECT_TRUE(messages().contains("MCU Firmware Version: 2.1A"));
    EXPECT_TRUE(messages().contains("Double speed: No"));
    EXPECT_EQ(window->frame_header, 0);

    fillBuffer(0x0100, 0x0BFF);
    window->erase_application();
    EXPECT_EQ(window->reply_ok, -1);
    EXPECT_EQ(chip->framesOfKind(0x84).front().bytes[4], 255);
    EXPECT_EQ(program(), 0);
    expectFlashHoldsTheRange();
    // Blocks in address order, the last one last; 128 bytes each.
    std::vector<peers::ReceivedFrame> frames = chip->framesOfKind(peers::kProgramFrame);
    ASSERT_EQ(frames.size(), (0x0BFFu - 0x0100u + 1) / 128);
    EXPECT_EQ(frames.front().bytes[6], 0x01);
    EXPECT_EQ(frames.back().bytes[6], 0x0B);

    window->Option0[0]->setChecked(true);
    window->comLock_Click();
    EXPECT_EQ(window->reply_ok, -1);
    EXPECT_EQ(chip->options(), 0x48);
    EXPECT_TRUE(messages().contains("Lock Chip, set 6 Clock OK/双倍速成功 (End: "));
    window->comRun_Click();
}

TEST_F(BootLoaderDownload, TestOptionReadsTheOptionsWithoutNegotiating) {
    selectModel("QVX73C58KD+");
    ChipModel m;
    m.options = 0xFE; // double speed
    startChip(m);
    int32_t baud = 0;
    EXPECT_EQ(window->handshake(baud, -1), 0);
    EXPECT_EQ(window->options_read, -1);
    EXPECT_EQ(window->double_speed, -1);
    EXPECT_EQ(chip->framesOfKind(0x8F).size(), 0u); // still at 1200 baud
    EXPECT_EQ(window->MSComm1->Settings(), "1200,n,8,1");
    EXPECT_EQ(window->LabLock[3]->text(), "Double speed (6 clock) / 双倍速:       Yes");

    // A loader whose status frame is too short for the options: they are read with 0x50.
    chip.reset();
    window->textMsg->clear();
    ChipModel shortStatus;
    shortStatus.statusLength = 24;
    startChip(shortStatus);
    EXPECT_EQ(window->handshake(baud, -1), 0);
    EXPECT_TRUE(messages().contains("We are Reading Chip Lock./ 正在读加密位,双倍速,版本号"));
    EXPECT_TRUE(messages().contains("MCU Firmware Version: 2.8C"));
    EXPECT_EQ(chip->framesOfKind(0x50).size(), 1u);
}

TEST_F(BootLoaderDownload, ChipHoldingTheWantedOptionsIsOnlyStarted) {
    selectModel("QVX73C58KD+");
    ChipModel m;
    m.options = 0xED;
    startChip(m);
    ASSERT_EQ(connect(), 115200);
    window->Option0[1]->setChecked(true);
    window->Option1[0]->setChecked(true);
    window->opt_erase_data[1]->setChecked(true);
    window->optShot_P10_P11_to_GND[1]->setChecked(true);
    window->optAUX_RAM_YES->setChecked(true);
    window->optRST_CLOSE_WDT_YES->setChecked(true);
    window->comLock_Click();
    EXPECT_EQ(window->reply_ok, -1);
    EXPECT_TRUE(chip->framesOfKind(0x8D).empty());
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip->running(); }));
}

TEST_F(BootLoaderDownload, FirmwareSizeLimitCutsTheRange) {
    selectModel("QVX73C58KD+");
    ChipModel m;
    m.flashSizeCode = 2; // 2048 bytes of data flash: at most 0xF3FF
    startChip(m);
    ASSERT_EQ(connect(), 115200);
    fillBuffer(0xF000, 0xF7FF);
    window->erase_application();
    EXPECT_EQ(program(), 0);
    EXPECT_EQ(log.beeps, 2);
    EXPECT_TRUE(messages().contains("Enable 61K file size for this Version firmware."));
    EXPECT_TRUE(messages().contains("Chinese:此版本固件最多可编程 61K, 您的文件已超长，"));
    EXPECT_EQ(window->program_ok_note_cn, "(有一部分数据未下载)。");
    std::vector<uint8_t> flash = chip->flash();
    for (size_t a = 0xF000; a <= 0xF3FF; ++a)
        ASSERT_EQ(flash[a], window->code_buffer[a]);
    for (size_t a = 0xF400; a <= 0xF7FF; ++a)
        ASSERT_EQ(flash[a], 0xFF);
}

TEST_F(BootLoaderDownload, OneBlockRangeOfA55KdPlusIsReallySent) {
    selectModel("QVX73C55KD+");
    ChipModel m;
    m.subcode = 0x05;
    startChip(m);
    ASSERT_EQ(connect(), 115200);
    EXPECT_EQ(window->data_flash_size, 0); // the model fixes its data flash
    fillBuffer(0x0300, 0x03FF);
    window->erase_application();
    EXPECT_EQ(program(), 0);
    expectFlashHoldsTheRange();
    EXPECT_EQ(chip->framesOfKind(peers::kProgramFrame).size(), 2u);
}

TEST_F(BootLoaderDownload, FamilyOneChipFallsBackWhenTheFastRatesFail) {
    selectModel("QVX73LE58AD");
    ChipModel m;
    m.chipCode = 0x58;
    m.letter = 'B';
    m.version = 0x24;
    m.statusLength = 27;  // code and sub-code, no capability byte
    m.clockHz = 12000000; // 38400 is 2.3 % off: the chip's UART cannot hold it; 28800 works
    startChip(m);

    EXPECT_EQ(connect(), 28800);
    EXPECT_TRUE(messages().contains("MCU Type is: QVX73LE58AD"));
    EXPECT_TRUE(messages().contains("Double speed: Unknown"));
    // Three tries at 38400, then 28800 (a busy host may need a second try there).
    EXPECT_GE(chip->framesOfKind(0x8F).size(), 4u);
    EXPECT_GT(chip->garbledAnswers(), 0u);
    EXPECT_NEAR(chip->chipRate(), 28846, 5);

    fillBuffer(0x0000, 0x0A00);
    window->erase_application();
    EXPECT_EQ(window->reply_ok, -1);
    EXPECT_EQ(chip->framesOfKind(0x84).front().bytes[4], 64);
    EXPECT_EQ(program(), 0);
    expectFlashHoldsTheRange();
    // The last block goes first on this family.
    std::vector<peers::ReceivedFrame> frames = chip->framesOfKind(peers::kProgramFrame);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().bytes[6], 0x0A);
    // Family 1 has no options step.
    size_t before = chip->frames().size();
    window->reply_ok = 0;
    window->comLock_Click();
    EXPECT_EQ(chip->frames().size(), before);
    EXPECT_EQ(window->reply_ok, 0);
}

TEST_F(BootLoaderDownload, DroppedAnswerIsRetriedAndTheDownloadSucceeds) {
    selectModel("QVX73C58KD+");
    ChipFaults faults;
    faults.rules = {{peers::kProgramFrame, 3, peers::Fault::NoAnswer},
                    {peers::kProgramFrame, 6, peers::Fault::BadSum}};
    ChipModel m;
    m.clockHz = 24000000;
    m.flashSizeCode = 0;
    startChip(m, faults);
    EXPECT_EQ(connect(), 57600);
    fillBuffer(0x0000, 0x07FF);
    window->erase_application();
    EXPECT_EQ(program(), 0);
    expectFlashHoldsTheRange();
    std::vector<peers::ReceivedFrame> frames = chip->framesOfKind(peers::kProgramFrame);
    ASSERT_GT(frames.size(), 7u);
    // The block whose frame went unanswered is sent again from its first frame, flagged 0x30.
    // A busy host can let one more answer arrive after its wait and add a retry of its own.
    int retries = 0;
    for (const peers::ReceivedFrame &f : frames)
        retries += f.bytes[3] == 0x30;
    EXPECT_GE(retries, 2);
}

TEST_F(BootLoaderDownload, ChipVanishingMidRangeFailsWithoutOk) {
    selectModel("QVX73C58KD");
    ChipModel m;
    m.chipCode = 0xFF;
    m.letter = 'A';
    m.version = 0x21;
    m.clockHz = 24000000; // 12 MHz and above: 1 s per unanswered frame
    ChipFaults faults;
    faults.rules = {{peers::kProgramFrame, 4, peers::Fault::Vanish}};
    startChip(m, faults);
    ASSERT_EQ(connect(), 57600);
    fillBuffer(0x0000, 0x07FF);
    window->erase_application();
    EXPECT_EQ(runProgrammingStep(), -1);
    EXPECT_EQ(log.beeps, 3);
    EXPECT_TRUE(messages().contains("Program is failure. / 下载失败 (End: "));
    EXPECT_TRUE(messages().contains("Try to use the lower baud. / 请尝试用稍低的波特率下载。"));
    EXPECT_FALSE(messages().contains("OK"));
    // Six tries of the fourth block, the pacing switched on from the fourth.
    EXPECT_EQ(chip->framesOfKind(peers::kProgramFrame).size(), 3u + 1u);
}

TEST_F(BootLoaderDownload, RefusedRateMovesToTheNextCandidate) {
    selectModel("QVX73C58KD+");
    ChipFaults faults;
    faults.refusedRates = {115200};
    startChip(ChipModel{}, faults);
    EXPECT_EQ(connect(), 57600);
    std::vector<peers::ReceivedFrame> tests = chip->framesOfKind(0x8F);
    ASSERT_EQ(tests.size(), 4u);
    EXPECT_EQ(tests[0].bytes[5], 256 - 3); // 115200: three counts, three tries
    EXPECT_EQ(tests[3].bytes[5], 256 - 6); // 57600
    EXPECT_NEAR(chip->chipRate(), 57600, 100);
}

TEST_F(BootLoaderDownload, RateThePortCannotRunIsSkippedWithoutATry) {
    selectModel("QVX73C58KD+");
    startChip(ChipModel{});
    window->MSComm1->refuse_baud_rate(115200);
    EXPECT_EQ(connect(), 57600);
    // The port refuses 115200 when it is offered, so the chip never hears a test of it: the one
    // test frame it gets is for 57600 (six counts), answered at once.
    std::vector<peers::ReceivedFrame> tests = chip->framesOfKind(0x8F);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].bytes[5], 256 - 6);
    EXPECT_NEAR(chip->chipRate(), 57600, 100);
}

TEST_F(BootLoaderDownload, DemoModeHintsAskForTheSerialSettings) {
    window->demo_mode = -1;
    window->Timer9->start();
    window->Timer9_Timer();
    EXPECT_FALSE(window->Timer9->isActive());
    EXPECT_EQ(log.beeps, 2);
    const QStringList lines = messages().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "连接失败，请尝试以下操作：");
    EXPECT_EQ(lines[2], " 2.检查波特率、奇偶位、数据位、停止位是否正确。");
    EXPECT_EQ(lines[6], "   或需退回升级，或 MCU 已损坏。");
}

TEST_F(BootLoaderDownload, ShortStatusFrameGoesStraightToTheNegotiation) {
    selectModel("QVX73C58KD+");
    ChipModel m;
    m.statusLength = 24;
    startChip(m);
    EXPECT_EQ(connect(), 115200);
    EXPECT_FALSE(messages().contains("MCU Type is:"));
    EXPECT_EQ(window->status_has_code, 0);
    // The connect step reads the options the status frame lacked.
    EXPECT_EQ(window->options_read, -1);
    EXPECT_TRUE(messages().contains("MCU Firmware Version: 2.8C"));
    EXPECT_EQ(window->chip_code, "");
}

TEST_F(BootLoaderDownload, StopWhileWaitingForTheChipAndTheHints) {
    window = qvx_test::make_window(log, 0.02); // Timer9 after 80 ms
    window->combCommPort->setCurrentIndex(0);
    selectModel("QVX73C58KD+");
    ChipModel m;
    m.poweredAtStart = false;
    startChip(m);
    QTimer::singleShot(600, window.get(), [this] { window->comStop_Download_Click(); });
    int32_t baud = 0;
    EXPECT_EQ(window->handshake(baud, 0), -1);
    EXPECT_TRUE(messages().contains("Connection is failure. You can try:"));
    EXPECT_TRUE(messages().contains("   或需退回升级，或 MCU 已损坏。"));
    EXPECT_TRUE(messages().endsWith("Operation is stop. / 操作被停止."));
    EXPECT_EQ(log.beeps, 2 + 1);
    EXPECT_EQ(chip->burstBytes(), 0u); // the chip was off: it heard nothing
}

} // namespace
