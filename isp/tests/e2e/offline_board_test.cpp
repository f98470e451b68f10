// The offline download board end to end: the real window, the page's button, and a simulated board
// on a pseudo-terminal that checks what it receives as the board's own firmware would.
#include "peers/boot_loader_chip.h"
#include "peers/offline_board.h"
#include "peers/pty_pair.h"
#include "support/e2e_support.h"
#include "support/window_on_pty.h"
#include "window/frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using peers::BoardFault;
using peers::BoardFaultRule;
using peers::BoardModel;
using peers::OfflineBoard;
using qvx_test::Watch;

class OfflineBoardE2E : public qvx_test::WindowOnPty {
  protected:
    void SetUp() override {
        WindowOnPty::SetUp();
        open_window();
        choose_model(QStringLiteral("QVX73C58KD+"));
    }

    void stop_peers() override {
        board_.reset();
        chip_.reset();
    }

    isp::frmMain &w() { return *window_; }

    void start_board(BoardModel model = {}, std::vector<BoardFaultRule> faults = {}) {
        board_ = std::make_unique<OfflineBoard>(*line_, model, std::move(faults));
    }

    // A BIN file of `size` bytes with a recognisable pattern, opened through Step 2.
    void open_bin_file(int size) {
        file_.resize(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            file_[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 37 + (i >> 9) + 11) & 0xFF);
        const QString path = files_dir_.filePath(QStringLiteral("firmware.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(file_.data()), size);
        f.close();
        w().seams.open_file_name = [path](const QString &, const QString &, const QString &) { return path; };
        w().comLoadFile->click();
        ASSERT_TRUE(w().file_loaded);
        ASSERT_EQ(w().range_end, size - 1);
        log_.boxes.clear();
    }

    std::vector<uint8_t> code(uint32_t first, uint32_t last) const {
        return std::vector<uint8_t>(window_->code_buffer.begin() + first,
                                    window_->code_buffer.begin() + last + 1);
    }

    static std::vector<uint8_t> part(const std::vector<uint8_t> &a, uint32_t first, uint32_t last) {
        return std::vector<uint8_t>(a.begin() + first, a.begin() + last + 1);
    }

    // The window is idle again: nothing left open or locked, the board's CRC check off.
    void expect_closed() {
        EXPECT_EQ(w().crc_mode, 0);
        EXPECT_FALSE(w().MSComm1->PortOpen());
        EXPECT_FALSE(w().operation_running());
        EXPECT_TRUE(w().comDownload[0]->isEnabled());
        EXPECT_FALSE(w().comStop_Download->isEnabled());
        EXPECT_TRUE(w().combMcuModel->isEnabled());
    }

    // The run reported success and the one-area board holds the code, its own checks clean.
    void expect_download_ok_with_the_code() {
        EXPECT_TRUE(messages().endsWith(QStringLiteral("Download OK. / 下载成功。")))
            << messages().toStdString();
        EXPECT_EQ(board_->heldCode(), code(0, 0xCBFF));
        EXPECT_TRUE(board_->oracle().badBlocks.empty());
    }

    // Addresses and retry flags of the program frames, in the order the board got them.
    std::vector<std::pair<uint32_t, uint8_t>> program_frames() const {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        for (const peers::BoardFrame &f : board_->framesOfKind(peers::kBoardProgramFrame))
            out.emplace_back(f.address, f.flag);
        return out;
    }

    std::unique_ptr<OfflineBoard> board_;
    std::unique_ptr<peers::BootLoaderChip> chip_;
    std::vector<uint8_t> file_;
};

TEST_F(OfflineBoardE2E, AOneAreaBoardGetsTheImageInTwoPasses) {
    BoardModel model;
    model.powerOnAfterProbes = 3; // switched on a little after the tool started probing
    model.headerOnReplies = true;
    start_board(model);
    open_bin_file(0xC000);
    w().txt_download_max->setText(QStringLiteral("12345"));

    w().comTJXZ->click();

    const QString text = messages();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("We are connecting ... \n正在连接...\nPlease turn power on.\n"
                                       "请给脱机下载板上电。\nVersion: 1.4\n脱机下载固件版本号: 1.4\n")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("Connect OK. / 连接成功。\n"
                                     "we are  processing data, please wait...\n正在处理数据，请稍候...")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Download OK. / 下载成功。"))) << text.toStdString();
    EXPECT_TRUE(log_.boxes.empty()); // the range fits: no capacity warning
    EXPECT_EQ(log_.beeps, 0);
    EXPECT_EQ(w().board_capacity, 52 * 1024);
    EXPECT_EQ(w().board_second_area, 0);
    EXPECT_EQ(w().board_version, QStringLiteral("14"));

    // The board holds the image as built, and its own checks agree with it.
    const std::vector<uint8_t> area = board_->area(0);
    EXPECT_EQ(part(area, 0x2000, 0xF3FF),
              std::vector<uint8_t>(w().board_image.begin() + 0x2000, w().board_image.begin() + 0xF400));
    EXPECT_EQ(board_->heldCode(), code(0, 0xCBFF));
    const peers::BoardOracle oracle = board_->oracle();
    EXPECT_TRUE(oracle.recordCrcOk);
    EXPECT_EQ(oracle.limit, 12345);
    EXPECT_EQ(oracle.modelName, "QVX73C58KD+");
    EXPECT_EQ(oracle.chipCode, 0xF1);
    EXPECT_EQ(oracle.chipSubcode, 0x08);
    EXPECT_EQ(oracle.optionByte, w().option_byte_family2());
    EXPECT_EQ(oracle.rangeEnd, 0xBFFFu);
    EXPECT_EQ(oracle.blocksChecked, 0xCC00 / 128);
    EXPECT_TRUE(oracle.badBlocks.empty());

    // The road: probes, 11 synchronising exchanges, version, capacity, version, erase, first pass,
    // 0x86, 6 exchanges, second pass.
    EXPECT_GE(board_->probes(), 4u);
    EXPECT_EQ(board_->framesOfKind(0x84).size(), 1u);
    EXPECT_EQ(board_->framesOfKind(0x86).size(), 1u);
    int sync_f3 = 0;
    int sync_f1 = 0;
    for (const peers::BoardFrame &f : board_->framesOfKind(0x80)) {
        sync_f3 += f.bytes[5] == 0xF3;
        sync_f1 += f.bytes[5] == 0xF1;
        EXPECT_EQ(f.bytes[4], 2); // the model family
    }
    EXPECT_EQ(sync_f3, 11);
    EXPECT_EQ(sync_f1, 6);
    const auto frames = program_frames();
    ASSERT_EQ(frames.size(), (0xF400u - 0x4000u) / 128 + 0x2000u / 128);
    EXPECT_EQ(frames.front().first, 0x4000u);
    EXPECT_EQ(frames[(0xF400 - 0x4000) / 128 - 1].first, 0xF380u);
    EXPECT_EQ(frames[(0xF400 - 0x4000) / 128].first, 0x2000u);
    EXPECT_EQ(frames.back().first, 0x3F80u);
    for (const auto &f : frames)
        EXPECT_EQ(f.second, 0x00);
    // The run frame of Stop's common end reaches the board, which takes it for no frame of its own.
    EXPECT_TRUE(
        qvx_test::pump_until([&] { return board_->ignoredBytes() + board_->bytesAtWrongRate() >= 6; }));
    for (const peers::BoardFrame &f : board_->frames())
        EXPECT_TRUE(f.crcOk);
    expect_closed();
}

TEST_F(OfflineBoardE2E, ATwoAreaBoardGetsTheUpperCodeInItsSecondArea) {
    BoardModel model;
    model.secondArea = true;
    model.capacityK = 64;
    model.version = 0x21;
    start_board(model);
    open_bin_file(0xEC00);

    w().comTJXZ->click();

    ASSERT_TRUE(messages().endsWith(QStringLiteral("Download OK. / 下载成功。"))) << messages().toStdString();
    EXPECT_TRUE(log_.boxes.empty());
    EXPECT_TRUE(messages().contains(QStringLiteral("Version: 2.1")));
    const std::vector<uint8_t> first = board_->area(0);
    const std::vector<uint8_t> second = board_->area(1);
    EXPECT_EQ(part(first, 0x4000, 0xEBFF), code(0, 0xABFF));
    EXPECT_EQ(part(second, 0x4000, 0x87FF), code(0xAC00, 0xF3FF));
    EXPECT_EQ(part(first, 0x2000, 0x3FFF), std::vector<uint8_t>(0x2000, 0xFF)); // never sent to this board
    EXPECT_EQ(board_->heldCode(), code(0, 0xF3FF));
    const peers::BoardOracle oracle = board_->oracle();
    EXPECT_TRUE(oracle.recordCrcOk);
    EXPECT_EQ(oracle.limit, 1);
    EXPECT_EQ(oracle.rangeEnd, 0xEBFFu);
    EXPECT_EQ(oracle.blocksChecked, 0xF400 / 128);
    EXPECT_TRUE(oracle.badBlocks.empty());
    const auto frames = program_frames();
    ASSERT_EQ(frames.size(), (0xF400u - 0x4000u) / 128 + (0x8800u - 0x4000u) / 128);
    EXPECT_EQ(frames.back().first, 0x8780u);
    expect_closed();
}

TEST_F(OfflineBoardE2E, ARetriedBlockCarriesTheRetryFlagOnItsFirstFrameOnly) {
    start_board({}, {{peers::kBoardProgramFrame, 6, BoardFault::BadCrc},
                     {peers::kBoardProgramFrame, 20, BoardFault::Refuse}});
    open_bin_file(0x4000);

    w().comTJXZ->click();

    ASSERT_TRUE(messages().endsWith(QStringLiteral("Download OK. / 下载成功。"))) << messages().toStdString();
    const auto frames = program_frames();
    // Block 0x4200 fails at its second frame (a reply with a bad CRC) and is sent again.
    const std::vector<std::pair<uint32_t, uint8_t>> second_block = {
        {0x4200, 0x00}, {0x4280, 0x00}, {0x4200, 0x30}, {0x4280, 0x00},
        {0x4300, 0x00}, {0x4380, 0x00}, {0x4400, 0x00}};
    ASSERT_GE(frames.size(), 11u);
    const std::vector<std::pair<uint32_t, uint8_t>> sent(frames.begin() + 4, frames.begin() + 11);
    EXPECT_EQ(sent, second_block);
    // The 20th frame (0x4880, the second of block 0x4800) is answered with byte 3 = 0x81: a failed try.
    ASSERT_GE(frames.size(), 25u);
    EXPECT_EQ(frames[19], (std::pair<uint32_t, uint8_t>{0x4880, 0x00}));
    EXPECT_EQ(frames[20], (std::pair<uint32_t, uint8_t>{0x4800, 0x30}));
    EXPECT_EQ(frames[21], (std::pair<uint32_t, uint8_t>{0x4880, 0x00}));
    EXPECT_EQ(frames[24], (std::pair<uint32_t, uint8_t>{0x4A00, 0x00}));
    int retried = 0;
    for (const auto &f : frames)
        retried += f.second == 0x30;
    EXPECT_EQ(retried, 2);
    EXPECT_EQ(board_->heldCode(), code(0, 0xCBFF));
    EXPECT_TRUE(board_->oracle().badBlocks.empty());
    expect_closed();
}

// The answer to 0x80 between the passes and the acceptance of a program frame look alike (byte 3 is
// 0x80 in both). A board that answers the last of those exchanges only after the tool's wait ran
// out still has that answer on its way when the second pass starts; here it comes just before the
// board refuses the pass's first frame, or in the same read as that refusal.
TEST_F(OfflineBoardE2E, ALateAnswerBetweenThePassesIsNotTakenForAFramesAcceptance) {
    using std::chrono::milliseconds;
    // 11 exchanges of 0x80 in the handshake, then one a cycle between the passes: the 6th cycle's
    // first try (the 17th) is answered late, during its second try (the 18th), whose own answer
    // comes later still. The second pass's first frame (the 361st) is refused.
    const struct {
        const char *name;
        milliseconds second_answer_after;
        bool gone_before_the_pass; // the tool waits long enough for it and drops it
    } cases[] = {
        {"the late answer comes before the second pass's first frame is answered", milliseconds(200), true},
        {"the late answer comes in one read with that frame's answer", milliseconds(1000), false},
    };
    open_bin_file(0x400);
    constexpr uint32_t kFirstPassFrames = (0xF400 - 0x4000) / 128;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        board_.reset();
        start_board({}, {{0x80, 17, BoardFault::Late, milliseconds(75)},
                         {0x80, 18, BoardFault::Late, c.second_answer_after},
                         {peers::kBoardProgramFrame, kFirstPassFrames + 1, BoardFault::Refuse}});

        w().comTJXZ->click();

        // Never a success with an image the board does not hold: the refused block goes again.
        expect_download_ok_with_the_code();
        const auto frames = program_frames();
        ASSERT_GT(frames.size(), kFirstPassFrames + 1);
        EXPECT_EQ(frames[kFirstPassFrames], (std::pair<uint32_t, uint8_t>{0x2000, 0x00}));
        if (c.gone_before_the_pass) {
            EXPECT_FALSE(board_->framesOfKind(peers::kBoardProgramFrame)[kFirstPassFrames].answerHeld);
        }
        EXPECT_NE(std::find(frames.begin() + kFirstPassFrames + 1, frames.end(),
                            std::pair<uint32_t, uint8_t>{0x2000, 0x30}),
                  frames.end());
        expect_closed();
    }
}

// The board fills every reply to the same length, so a reply to another command also has the bytes
// the capacity is read from. A late answer of one query arrives while the tool asks the next.
TEST_F(OfflineBoardE2E, ALateAnswerOfAnotherQueryGivesNoAreaCount) {
    using std::chrono::milliseconds;
    const struct {
        const char *name;
        int late_kind;
    } cases[] = {
        {"version answers in the handshake come late", 0x0C},
        {"capacity answers come late", 0x0E},
    };
    BoardModel model;
    model.replyPayloadAtLeast = 3;
    open_bin_file(0x400);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        board_.reset();
        log_.boxes.clear();
        // The first try is answered during the second, whose own answer comes during the next query.
        start_board(model, {{c.late_kind, 1, BoardFault::Late, milliseconds(350)},
                            {c.late_kind, 2, BoardFault::Late, milliseconds(500)}});

        w().comTJXZ->click();

        expect_download_ok_with_the_code();
        EXPECT_EQ(w().board_second_area, 0);
        EXPECT_EQ(w().board_capacity, 52 * 1024);
        EXPECT_TRUE(log_.boxes.empty()); // no capacity warning
        expect_closed();
    }
}

TEST_F(OfflineBoardE2E, ABoardNeverSwitchedOnEndsAfterItsProbesAndADownloadStillWorks) {
    BoardModel model;
    model.powerOnAfterProbes = -1;
    start_board(model);
    open_bin_file(0x400);
    w().board_probe_cycles = 200;

    w().comTJXZ->click();

    const QString text = messages();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Communication is failure!\n连接失败。"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Connect OK")));
    EXPECT_GT(board_->probes(), 0u);
    EXPECT_LE(board_->probes(), 200u);
    EXPECT_TRUE(board_->framesOfKind(0x80).empty());
    expect_closed();

    // The boot loader of a chip on the same line: an ordinary Download, 8-bit sums again.
    board_.reset();
    chip_ = std::make_unique<peers::BootLoaderChip>(*line_);
    w().comDownload[0]->click();
    EXPECT_TRUE(messages().contains(QStringLiteral("Program OK / 下载 OK"))) << messages().toStdString();
    const std::vector<uint8_t> flash = chip_->flash();
    EXPECT_EQ(std::vector<uint8_t>(flash.begin(), flash.begin() + 0x400), file_);
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
    expect_closed();
}

TEST_F(OfflineBoardE2E, StopDuringTheProbeEndsTheRunOnce) {
    BoardModel model;
    model.powerOnAfterProbes = -1;
    start_board(model);
    open_bin_file(0x400);

    bool pressed = false;
    Watch watch([&] {
        if (!pressed && board_->probes() >= 20) {
            pressed = true;
            EXPECT_TRUE(w().comStop_Download->isEnabled());
            EXPECT_FALSE(w().comDownload[0]->isEnabled());
            w().comStop_Download->click();
        }
    });
    w().comTJXZ->click();

    ASSERT_TRUE(pressed);
    const QString text = messages();
    EXPECT_EQ(text.count(QStringLiteral("Operation is stop.")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("操作被停止.")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("Communication is failure!")));
    EXPECT_EQ(log_.beeps, 1);
    EXPECT_LT(board_->probes(), 5001u);
    expect_closed();
}

TEST_F(OfflineBoardE2E, ARefusedLimitOrNoFileSendsNothing) {
    start_board();
    w().comTJXZ->click();
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral("    Please open file./请打开文件。    ")});

    open_bin_file(0x400);
    w().board_image.fill(0x3C);
    const struct {
        const char *limit;
        const char *box;
    } cases[] = {{"0", "脱机下载板下载数量上限应大于 0。"},
                 {"abc", "脱机下载板下载数量上限应大于 0。"},
                 {"1000001", "脱机下载板下载数量上限应小于、等于 1000000。"},
                 {"4294967297", "脱机下载板下载数量上限应小于、等于 1000000。"}};
    for (const auto &c : cases) {
        log_.boxes.clear();
        w().txt_download_max->setText(QString::fromUtf8(c.limit));
        w().comTJXZ->click();
        EXPECT_EQ(log_.boxes, std::vector<QString>{QString::fromUtf8(c.box)}) << c.limit;
    }
    qvx_test::pump_for(50);
    EXPECT_FALSE(w().MSComm1->PortOpen());
    EXPECT_EQ(board_->probes(), 0u);
    EXPECT_EQ(board_->ignoredBytes(), 0u);
    EXPECT_TRUE(board_->frames().empty());
    EXPECT_EQ(w().board_image[0x2000], 0x3C); // the image is left as it was
    EXPECT_EQ(w().board_image[0xED00], 0x3C);
    EXPECT_TRUE(w().comDownload[0]->isEnabled());
}

TEST_F(OfflineBoardE2E, ARangeTheBoardCannotCarryIsWarnedAboutAndSentAllTheSame) {
    start_board(); // one area: code up to 0xCBFF
    open_bin_file(0xCE00);

    w().comTJXZ->click();

    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_TRUE(log_.boxes[0].startsWith(QStringLiteral("此脱机烧录器最多下载52K 程序和数据(含ISP程序)")));
    EXPECT_TRUE(messages().endsWith(QStringLiteral("Download OK. / 下载成功。"))) << messages().toStdString();
    EXPECT_EQ(board_->oracle().rangeEnd, 0xCDFFu); // the record is not cut
    EXPECT_EQ(board_->heldCode(), code(0, 0xCBFF));
    expect_closed();
}

TEST_F(OfflineBoardE2E, AVersionUnansweredInTheHandshakeIsAskedForAgain) {
    start_board({}, {{0x0C, 1, BoardFault::NoAnswer},
                     {0x0C, 2, BoardFault::NoAnswer},
                     {0x0C, 3, BoardFault::BadCrc},
                     {0x0C, 4, BoardFault::NoAnswer}});
    open_bin_file(0x400);

    w().comTJXZ->click();

    const QString text = messages();
    EXPECT_FALSE(text.contains(QStringLiteral("Version:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Connect OK. / 连接成功。")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Download OK. / 下载成功。")));
    EXPECT_EQ(w().board_version, QStringLiteral("0"));
    EXPECT_EQ(board_->framesOfKind(0x0C).size(), 5u);
    expect_closed();
}

TEST_F(OfflineBoardE2E, AGarbledProbeAnswerDoesNotStallTheProbe) {
    BoardModel model;
    model.powerOnAfterProbes = 2;
    start_board(model,
                {{peers::kBoardProbe, 1, BoardFault::BadCrc}, {peers::kBoardProbe, 2, BoardFault::BadCrc}});
    open_bin_file(0x400);
    w().board_probe_cycles = 400;

    w().comTJXZ->click();

    EXPECT_TRUE(messages().endsWith(QStringLiteral("Download OK. / 下载成功。"))) << messages().toStdString();
    EXPECT_GE(board_->probes(), 5u);
}

TEST_F(OfflineBoardE2E, EachStepThatGoesUnansweredEndsTheRunWithItsOwnLines) {
    auto bad = [](int kind, int times) {
        std::vector<BoardFaultRule> rules;
        for (int n = 1; n <= times; ++n)
            rules.push_back({kind, n, BoardFault::BadCrc});
        return rules;
    };
    const struct {
        const char *name;
        std::vector<BoardFaultRule> faults;
        const char *ending;
        int beeps;
    } cases[] = {
        {"capacity", bad(0x0E, 4), "Communication is failure!\n连接失败。", 0},
        {"erase", bad(0x84, 6), "Erase application is failed.\n擦除失败", 0},
        {"first pass", bad(peers::kBoardProgramFrame, 6), "Download is failure!\n下载失败。", 3},
        {"between the passes", bad(0x86, 6), "Erase application is failed.\n下载失败。", 0},
    };
    open_bin_file(0x400);
    for (const auto &c : cases) {
        board_.reset();
        start_board({}, c.faults);
        log_.beeps = 0;
        w().comTJXZ->click();
        EXPECT_TRUE(messages().endsWith(QString::fromUtf8(c.ending))) << c.name << "\n"
                                                                      << messages().toStdString();
        EXPECT_FALSE(messages().contains(QStringLiteral("Download OK"))) << c.name;
        EXPECT_EQ(log_.beeps, c.beeps) << c.name;
        expect_closed();
    }
}

TEST_F(OfflineBoardE2E, ThePageNamesItsLabels) {
    EXPECT_EQ(w().Label8->objectName(), QStringLiteral("Label8"));
    EXPECT_EQ(w().Label8->text(), QStringLiteral("脱机下载板下载数限量:"));
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(w().labTJXZ[static_cast<size_t>(i)]->objectName(), QStringLiteral("labTJXZ(%1)").arg(i));
    EXPECT_EQ(w().labTJXZ[0]->text(),
              QStringLiteral("用于批量生产或现场升级应用程序。使用时必须先将应用程序"));
    EXPECT_EQ(w().labTJXZ[7]->text(),
              QStringLiteral("5.点击本页\"下载用户应用程序\"按钮,出现上电提示后给下载板上电。"));
    EXPECT_EQ(w().labTJXZ[10]->text(), QStringLiteral("8.请用户注意对脱机下载板的管理。"));
}

TEST_F(OfflineBoardE2E, TheHelpIsThreeBoxes) {
    std::vector<QString> titles;
    w().seams.message_box = [&](const QString &text, int style, const QString &title) {
        EXPECT_EQ(style, isp::vbOKOnly);
        log_.boxes.push_back(text);
        titles.push_back(title);
        return static_cast<int>(isp::vbOK);
    };
    w().com_TJXZ_help->click();
    EXPECT_EQ(titles,
              (std::vector<QString>{QStringLiteral("脱机下载板下载帮助, 第一页，共三页"),
                                    QStringLiteral("脱机下载板下载帮助, 第二页，共三页"),
                                    QStringLiteral("脱机下载板下载帮助-发光二极管显示, 第三页，共三页")}));
    ASSERT_EQ(log_.boxes.size(), 3u);
    EXPECT_TRUE(log_.boxes[0].startsWith(QStringLiteral("1  功能: 脱机下载板可脱离计算机进行下载工作 ,")));
    EXPECT_TRUE(
        log_.boxes[0].endsWith(QStringLiteral("\n\n                                         按确定继续")));
    EXPECT_EQ(log_.boxes[2].count(QLatin1Char('\n')), 13);
}

} // namespace
