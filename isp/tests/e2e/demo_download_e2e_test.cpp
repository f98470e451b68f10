// ISP DEMO download end to end: the real window against the chip's ISP DEMO program (and, for the
// pre-command, a running user program that jumps into it) on a pseudo-terminal.
#include "image/serial_number.h"
#include "peers/demo_loader_chip.h"
#include "peers/user_program.h"
#include "support/window_on_pty.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <set>

namespace {

using peers::DemoLoaderChip;
using peers::DemoProgramModel;
using peers::Fault;
using peers::FaultRule;
using qvx_test::Watch;

const QString kStopLine = QStringLiteral("Operation is stop. / 操作被停止.");
const std::vector<uint8_t> kRunCommand{0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16};

class DemoDownloadE2E : public qvx_test::WindowOnPty {
  protected:
    void stop_peers() override {
        user_.reset(); // first: its hand-over starts the ISP DEMO program
        demo_.reset();
    }

    void start_demo(DemoProgramModel model = {}, std::vector<FaultRule> faults = {}) {
        demo_ = std::make_unique<DemoLoaderChip>(*line_, model, std::move(faults));
    }

    // A window with the 58KD+ model chosen and a file of `size` bytes loaded.
    isp::frmMain &ready_window(int size = 1000, double time_scale = 0.05,
                               const QString &model = QStringLiteral("QVX73C58KD+")) {
        auto &w = open_window(time_scale);
        choose_model(model);
        open_file(write_hex_file(size));
        return w;
    }

    void expect_idle_and_closed() {
        auto &w = *window_;
        EXPECT_FALSE(w.MSComm1->PortOpen());
        EXPECT_FALSE(w.demo_mode);
        EXPECT_TRUE(w.com_Demo_DownLoad->isEnabled());
        EXPECT_TRUE(w.com_Demo_Re_DownLoad->isEnabled());
        EXPECT_FALSE(w.com_Demo_Stop->isEnabled());
        EXPECT_FALSE(w.comStop_Download->isEnabled());
    }

    std::unique_ptr<DemoLoaderChip> demo_;
    std::unique_ptr<peers::UserProgram> user_;
};

TEST_F(DemoDownloadE2E, OneChipIsConnectedCheckedErasedProgrammedAndFinished) {
    start_demo();
    auto &w = ready_window();
    w.optBeepYes->setChecked(true);
    w.che_Demo_DownLoad->setChecked(false);

    w.com_Demo_DownLoad->click();

    const QString text = messages();
    for (const char *line :
         {"We are trying to connect to your MCU ... ", "Chinese:正在尝试与 MCU/单片机 握手连接 ... ",
          "Connection is OK... / 握手成功...", "We are read MCU Firmware Version ...",
          "We are erasing application flash...", "正在擦除应用程序区...",
          "Programming.../ 正在下载... ( Begin: ", "Program OK / 下载 OK",
          "Verify  OK / 校验 OK  ( Total: 00:0"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // No options step, no run command and no success count in ISP DEMO.
    EXPECT_FALSE(text.contains(QStringLiteral("Have already encrypt.")));
    EXPECT_FALSE(text.contains(kStopLine));
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("0"));

    const auto flash = demo_->flash();
    for (size_t i = 0; i < image_.size(); ++i)
        ASSERT_EQ(flash[i], image_[i]) << "address " << i;
    EXPECT_EQ(flash[image_.size()], 0xFF);
    // The probe and three confirming exchanges. A probe waits 50 ms for its answer at this rate: a
    // busy machine can make the program answer later, and the tool probes again meanwhile.
    EXPECT_GE(demo_->framesOfKind(0xB0).size(), 4u);
    EXPECT_EQ(demo_->framesOfKind(0xB5).size(), 1u);
    EXPECT_EQ(demo_->framesOfKind(0xB2).size(), 1u);
    // The finishing frames get no answer: the program takes them in its own time.
    EXPECT_TRUE(qvx_test::pump_until([&] { return demo_->framesOfKind(0xB1).size() >= 2; }));
    EXPECT_EQ(demo_->framesOfKind(0xB1).size(), 2u);
    EXPECT_TRUE(demo_->finished());
    // Every frame crossed the line at the ISP DEMO program's rate, and the last two finish it.
    const auto frames = demo_->frames();
    for (const auto &f : frames)
        EXPECT_TRUE(f.sumOk);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2].kind(), 0xB1);
    EXPECT_EQ(frames.back().kind(), 0xB1);
    // The common end's run command went out once more, after the port was closed: the program
    // ignores it (or, when the port opened for it only for a moment, hears garbage).
    qvx_test::pump_until(
        [&] { return demo_->ignoredBytes().size() + demo_->garbledBytesIn() >= kRunCommand.size(); });
    const auto ignored = demo_->ignoredBytes();
    EXPECT_TRUE(ignored.empty() || ignored == kRunCommand);
    EXPECT_EQ(ignored.size() + demo_->garbledBytesIn(), kRunCommand.size())
        << ignored.size() << " ignored, " << demo_->garbledBytesIn() << " garbled";
    EXPECT_EQ(w.chip_model_text, QStringLiteral("QVX73C58KD+"));
    EXPECT_EQ(w.chip_options, 0xEF);
    EXPECT_EQ(log_.beeps, 1);
    expect_idle_and_closed();
}

TEST_F(DemoDownloadE2E, ReDownloadCountsDownAndGivesEachChipTheNextSerialNumber) {
    start_demo();
    auto &w = ready_window(512);
    w.comDalay_ReDownLoad->setCurrentIndex(w.comDalay_ReDownLoad->findText(QStringLiteral("2")));
    arm_serial("0101", "2", "1", 1); // two bytes of packed BCD ending at 0x0101, starting from 1
    ASSERT_TRUE(w.auto_increase_armed);

    std::vector<std::vector<uint8_t>> flashes;
    std::set<QString> countdown;
    Watch watch([&] {
        // The first chip is done once its program has taken both finishing frames (a start before
        // the second would let it finish the next chip at once). They get no answer: on a busy
        // machine that may be after the countdown, while the tool already probes for the next
        // chip (the probe waits for it).
        if (flashes.empty() && demo_->framesOfKind(0xB1).size() == 2) {
            flashes.push_back(demo_->flash());
            // The next board: a chip whose flash the erase must clear first.
            demo_->setFlash(std::vector<uint8_t>(0x10000, 0x00));
            demo_->start();
        }
        const QString seconds = countdown_shown();
        if (seconds.isEmpty())
            return;
        countdown.insert(seconds);
        // The second chip's countdown: it was erased (an answered step), so the tool is past it.
        if (flashes.size() == 1 && demo_->framesOfKind(0xB2).size() == 2) {
            flashes.push_back(demo_->flash());
            w.com_Demo_Stop->click(); // a Stop during the countdown ends the run
        }
    });
    w.com_Demo_Re_DownLoad->click();
    EXPECT_TRUE(qvx_test::pump_until([&] { return demo_->framesOfKind(0xB1).size() >= 4; }));

    ASSERT_EQ(flashes.size(), 2u) << messages().toStdString();
    for (int chip = 0; chip < 2; ++chip) {
        EXPECT_EQ(flashes[chip][0x100], 0x00) << chip;
        EXPECT_EQ(flashes[chip][0x101], chip + 1) << chip;
        EXPECT_EQ(flashes[chip][0x102], image_[0x102]) << chip;
        EXPECT_EQ(flashes[chip][0x300], 0xFF) << chip; // erased beyond the range
    }
    EXPECT_EQ(countdown, (std::set<QString>{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(w.texAuto_Increase[2]->text(), QStringLiteral("0003"));
    EXPECT_TRUE(messages().endsWith(kStopLine)) << messages().toStdString();
    EXPECT_EQ(demo_->framesOfKind(0xB2).size(), 2u); // no third chip was started
    EXPECT_EQ(demo_->framesOfKind(0xB1).size(), 4u); // each chip was finished
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("0"));
    expect_idle_and_closed();
}

TEST_F(DemoDownloadE2E, ASerialNumberThatNoLongerFitsEndsTheRunBeforeAnotherChip) {
    start_demo();
    auto &w = ready_window(512);
    arm_serial("0101", "1", "255", 0); // one byte, hexadecimal: 255 fits, 256 does not
    ASSERT_TRUE(w.auto_increase_armed);
    Watch watch([&] {
        if (demo_->finished() && demo_->framesOfKind(0xB1).size() == 2)
            demo_->start(); // another chip waits on the board
    });
    w.com_Demo_Re_DownLoad->click();

    const QString refusal = QString::fromStdString(qvx::serial_hex_does_not_fit_text(1));
    EXPECT_EQ(demo_->framesOfKind(0xB2).size(), 1u) << messages().toStdString(); // one chip erased
    EXPECT_EQ(demo_->flash()[0x101], 0xFF);
    EXPECT_TRUE(messages().endsWith(refusal)) << messages().toStdString();
    EXPECT_FALSE(messages().contains(QStringLiteral("Program succeed. / 下载成功.")));
    expect_idle_and_closed();

    // A new run with the number still refused sends nothing, not even the pre-command.
    w.che_Demo_DownLoad->setChecked(true);
    const size_t frames = demo_->frames().size();
    w.com_Demo_DownLoad->click();
    EXPECT_TRUE(messages().endsWith(refusal));
    EXPECT_EQ(demo_->frames().size(), frames);
    EXPECT_TRUE(line_->read(std::chrono::milliseconds(100)).empty());
}

TEST_F(DemoDownloadE2E, PreCommandGoesOutOnceAtItsOwnSettingsBeforeTheConnect) {
    DemoProgramModel model;
    model.runningAtStart = false; // the user program runs until it hears its command
    start_demo(model);
    peers::UserProgramModel program;
    program.command = {0xA5, 0x5A, 0x01, 0xFE};
    program.rate = 9600;
    user_ = std::make_unique<peers::UserProgram>(*line_, program, [this] {
        line_->setReader(demo_.get());
        demo_->start();
    });
    auto &w = ready_window(300);
    w.che_Demo_DownLoad->setChecked(true);
    w.cob_DEMO_UserCode_Baud->setCurrentText(QStringLiteral("9600"));
    w.cob_DEMO_UserCode_Parity->setCurrentText(QStringLiteral("Odd"));
    w.cob_DEMO_UserCode_StopBits->setCurrentText(QStringLiteral("2"));
    // Typed over two lines: the line break is no byte and swallows no digit.
    w.txt_DEMO_UserCode->setPlainText(QStringLiteral(" a5 5A\n01FE \n"));

    std::vector<QString> open_settings; // the settings of the open port, each change once
    Watch watch([&] {
        if (w.MSComm1->PortOpen() && (open_settings.empty() || open_settings.back() != w.MSComm1->Settings()))
            open_settings.push_back(w.MSComm1->Settings());
    });
    w.com_Demo_DownLoad->click();

    EXPECT_EQ(user_->heard(), program.command);
    EXPECT_TRUE(user_->handedOver());
    ASSERT_GE(open_settings.size(), 2u);
    EXPECT_EQ(open_settings[0], QStringLiteral("9600,O,8,2"));
    EXPECT_EQ(open_settings[1], QStringLiteral("38400,E,8,1"));
    EXPECT_TRUE(messages().contains(QStringLiteral("Program OK / 下载 OK"))) << messages().toStdString();
    const auto flash = demo_->flash();
    EXPECT_TRUE(std::equal(image_.begin(), image_.end(), flash.begin()));
    expect_idle_and_closed();
}

TEST_F(DemoDownloadE2E, FailingStepsReportThemselvesAndEndTheRun) {
    const struct Case {
        const char *name;
        const char *model;
        std::vector<FaultRule> faults;
        const char *line; // the report's last step line
        bool programmed;
        size_t b5, b2; // frames the steps sent
        int beeps;
    } cases[] = {
        // And every B0 after it: a busy machine may need a second probe, which the program
        // cannot tell from a confirming exchange.
        {"third confirming exchange missed",
         "QVX73C58KD+",
         {{0xB0, 4, Fault::NoAnswer},
          {0xB0, 5, Fault::NoAnswer},
          {0xB0, 6, Fault::NoAnswer},
          {0xB0, 7, Fault::NoAnswer}},
         "Handshake is failed. / 握手失败 (End: ",
         false,
         0,
         0,
         3},
        {"first and second confirming exchanges missed",
         "QVX73C58KD+",
         {{0xB0, 2, Fault::NoAnswer}, {0xB0, 3, Fault::NoAnswer}},
         "Program OK / 下载 OK",
         true,
         1,
         1,
         0},
        {"code 4005 against a 54KD+",
         "QVX73C54KD+",
         {},
         "MCU Type is wrong. / MCU 型号错, 请重选",
         false,
         1,
         0,
         3},
        {"chip code never read",
         "QVX73C58KD+",
         {{0xB5, 1, Fault::NoAnswer}, {0xB5, 2, Fault::ShortReply}, {0xB5, 3, Fault::BadSum}},
         "Read MCU Option is failed. / 读 Option 失败 (End: ",
         false,
         3,
         0,
         3},
        {"one short chip-code reply",
         "QVX73C58KD+",
         {{0xB5, 1, Fault::ShortReply}},
         "Program OK / 下载 OK",
         true,
         2,
         1,
         0},
        {"erase unanswered three times",
         "QVX73C58KD+",
         {{0xB2, 1, Fault::NoAnswer}, {0xB2, 2, Fault::NoAnswer}, {0xB2, 3, Fault::NoAnswer}},
         "Erase application is failed. / 擦除失败 (End: ",
         false,
         1,
         3,
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_demo({}, c.faults);
        log_ = {};
        auto &w = ready_window(600, 1.0, QString::fromUtf8(c.model));
        w.set_answer_wait_scale(0.1);
        w.optBeepNo->setChecked(true);

        w.com_Demo_DownLoad->click();

        const QString text = messages();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.line))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Program OK")), c.programmed);
        EXPECT_FALSE(text.contains(kStopLine));
        EXPECT_EQ(demo_->framesOfKind(0xB5).size(), c.b5);
        EXPECT_EQ(demo_->framesOfKind(0xB2).size(), c.b2);
        EXPECT_EQ(demo_->framesOfKind(peers::kProgramFrame).empty(), !c.programmed);
        EXPECT_EQ(log_.beeps, c.beeps);
        expect_idle_and_closed();
        window_.reset();
        demo_.reset();
    }
}

TEST_F(DemoDownloadE2E, AChipOfAnotherModelClearsTheLoadedFile) {
    start_demo(); // code 4005, a 58KD+
    auto &w = ready_window(256, 1.0, QStringLiteral("QVX73C54KD+"));

    w.com_Demo_DownLoad->click();

    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_TRUE(log_.boxes[0].startsWith(QStringLiteral("MCU Type is wrong, please select another MCU")));
    EXPECT_FALSE(w.file_loaded);
    EXPECT_EQ(w.chip_model_text, QStringLiteral("QVX73C58KD+"));
    const size_t connects = demo_->frames().size();
    log_.boxes.clear();
    w.com_Demo_DownLoad->click();
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral(" Please open file./请打开文件。")});
    qvx_test::pump_for(100);
    EXPECT_EQ(demo_->frames().size(), connects); // the second click sent nothing
}

TEST_F(DemoDownloadE2E, EitherStopButtonEndsTheEndlessProbeAndProgramming) {
    const struct Case {
        const char *name;
        bool demo_button;
        bool during_programming;
        int beeps;
    } cases[] = {
        {"ISP DEMO Stop while probing", true, false, 1},
        {"main Stop while probing", false, false, 1},
        {"ISP DEMO Stop while programming", true, true, 2},
        {"main Stop while programming", false, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DemoProgramModel model;
        model.silentProbes = c.during_programming ? 0 : 1000000; // a board that is never powered
        start_demo(model);
        log_ = {};
        auto &w = ready_window(16 * 1024, 1.0);
        w.optBeepNo->setChecked(true);

        bool pressed = false;
        Watch watch([&] {
            const bool due = c.during_programming ? demo_->framesOfKind(peers::kProgramFrame).size() >= 3
                                                  : demo_->framesOfKind(0xB0).size() >= 3;
            if (!pressed && due) {
                pressed = true;
                (c.demo_button ? w.com_Demo_Stop : w.comStop_Download)->click();
            }
        });
        w.com_Demo_DownLoad->click();

        ASSERT_TRUE(pressed);
        const QString text = messages();
        EXPECT_EQ(text.count(kStopLine), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Program OK")));
        EXPECT_FALSE(text.contains(QStringLiteral("Handshake is failed")));
        EXPECT_EQ(log_.beeps, c.beeps);
        expect_idle_and_closed();
        // Nothing is written after the run has ended.
        const size_t frames = demo_->frames().size();
        qvx_test::pump_for(300);
        EXPECT_EQ(demo_->frames().size(), frames);
        EXPECT_TRUE(demo_->framesOfKind(0xB1).empty());
        window_.reset();
        demo_.reset();
    }
}

TEST_F(DemoDownloadE2E, StopAfterTheChipWasReportedGoodStillUsesUpItsSerialNumber) {
    // A change from the old tool, which kept the number of a chip it had just programmed when Stop
    // came after the report: the next chip then got the same number.
    start_demo();
    auto &w = ready_window(512);
    arm_serial("0101", "2", "1", 1); // two bytes of packed BCD ending at 0x0101, starting from 1
    ASSERT_TRUE(w.auto_increase_armed);
    w.optBeepYes->setChecked(true);
    const auto beep = w.seams.beep;
    w.seams.beep = [&, beep] {
        beep();
        // The success beep sounds after the report: Stop is pressed while the last steps run.
        if (messages().contains(QStringLiteral("Verify  OK")))
            w.com_Demo_Stop->click();
    };

    w.com_Demo_Re_DownLoad->click();

    const QString text = messages();
    EXPECT_TRUE(text.contains(QStringLiteral("Program OK / 下载 OK")));
    EXPECT_FALSE(text.contains(kStopLine)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Program succeed.")));
    EXPECT_EQ(demo_->flash()[0x101], 0x01);
    EXPECT_EQ(w.texAuto_Increase[2]->text(), QStringLiteral("0002"));
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QVX_ISP"),
                    QStringLiteral("QVX_ISP"));
    EXPECT_EQ(store.value(QStringLiteral("Auto_Increase/next_value")).toString(), QStringLiteral("0002"));
    EXPECT_EQ(w.code_buffer[0x101], 0x02); // the next chip would get the next number
    EXPECT_EQ(demo_->framesOfKind(0xB2).size(), 1u);
    expect_idle_and_closed();
}

TEST_F(DemoDownloadE2E, ClosingTheWindowEndsTheProbeAndUnloadsIt) {
    DemoProgramModel model;
    model.silentProbes = 1000000;
    start_demo(model);
    auto &w = ready_window(256, 1.0);
    w.show();

    bool closed = false;
    Watch watch([&] {
        if (!closed && demo_->framesOfKind(0xB0).size() >= 2) {
            closed = true;
            w.close();
        }
    });
    w.com_Demo_DownLoad->click();

    ASSERT_TRUE(closed);
    EXPECT_FALSE(w.isVisible());
    const size_t probes = demo_->framesOfKind(0xB0).size();
    EXPECT_TRUE(qvx_test::pump_until([&] { return w.is_unloaded(); }));
    EXPECT_EQ(demo_->framesOfKind(0xB0).size(), probes);
    EXPECT_FALSE(w.MSComm1->PortOpen());
}

TEST_F(DemoDownloadE2E, NoFileOrAPortThatWillNotOpenSendsNothing) {
    start_demo();
    auto &w = open_window(1.0);
    choose_model(QStringLiteral("QVX73C58KD+"));
    w.com_Demo_Re_DownLoad->click();
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral(" Please open file./请打开文件。")});

    open_file(write_hex_file(256));
    log_ = {};
    // 1.5 stop bits cannot be set on this port.
    w.cob_DEMO_DownLoad_StopBits->setCurrentText(QStringLiteral("1.5"));
    w.com_Demo_DownLoad->click();
    const QString text = messages();
    EXPECT_TRUE(text.contains(QStringLiteral("Open COM port failure! / 打开串口失败!")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The COM port opened by another Program or no the COM port.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Chinese:串口已被其它程序打开或该串口不存在。")));
    EXPECT_EQ(log_.beeps, 3);
    EXPECT_TRUE(demo_->frames().empty());
    expect_idle_and_closed();
}

} // namespace
