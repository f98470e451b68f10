// The custom download command end to end: the real window sends the command to a running user
// program on a pseudo-terminal, which soft-resets into the simulated boot loader; the Download then
// programs the chip through it.
#include "peers/boot_loader_chip.h"
#include "peers/user_program.h"
#include "support/window_on_pty.h"

#include <QLineEdit>

namespace {

using peers::BootLoaderChip;
using qvx_test::Watch;

const std::vector<uint8_t> kDefaultCommand{0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF,
                                           0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

class CustomCommandE2E : public qvx_test::WindowOnPty {
  protected:
    void stop_peers() override {
        user_.reset(); // first: its hand-over powers the boot loader
        chip_.reset();
    }

    // A chip whose user program listens at `rate` for `command` and then jumps into the boot loader.
    void start_chip_running_user_program(std::vector<uint8_t> command = kDefaultCommand,
                                         unsigned rate = 38400) {
        peers::UserProgramModel program;
        program.command = std::move(command);
        program.rate = rate;
        user_ = std::make_unique<peers::UserProgram>(*line_, program, [this] {
            line_->setReader(chip_.get());
            chip_->powerOn();
        });
        peers::ChipModel model;
        model.poweredAtStart = false;
        chip_ = std::make_unique<BootLoaderChip>(*line_, model);
    }

    isp::frmMain &ready_window() {
        auto &w = open_window();
        choose_model(QStringLiteral("QVX73C58KD+"));
        open_file(write_hex_file(700));
        return w;
    }

    std::unique_ptr<peers::UserProgram> user_;
    std::unique_ptr<BootLoaderChip> chip_;
};

TEST_F(CustomCommandE2E, TheDefaultCommandMakesTheRunningProgramJumpAndTheDownloadFollows) {
    start_chip_running_user_program();
    auto &w = ready_window();
    ASSERT_EQ(w.row_settings_text(w.user_code_boxes()), QStringLiteral("38400,N,8,1"));

    // The command and its Download are one operation: nothing else starts inside it.
    bool tried = false;
    Watch watch([&] {
        if (!tried && chip_->statusSent()) {
            tried = true;
            w.comSendUserCode->click();
            w.comDownload[0]->click();
            w.com_Demo_DownLoad->click();
        }
    });
    w.comSendUserCode->click();

    EXPECT_TRUE(tried);
    EXPECT_EQ(user_->heard(), kDefaultCommand);
    EXPECT_TRUE(user_->handedOver());
    const QString text = messages();
    EXPECT_TRUE(text.contains(QStringLiteral("Program OK / 下载 OK"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("We are trying to connect to your MCU")), 1);
    const auto flash = chip_->flash();
    EXPECT_TRUE(std::equal(image_.begin(), image_.end(), flash.begin()));
    EXPECT_TRUE(qvx_test::pump_until([&] { return chip_->running(); }));
    EXPECT_EQ(w.txtWrite_OK_Count->text(), QStringLiteral("1"));
    EXPECT_FALSE(w.MSComm1->PortOpen());
    EXPECT_TRUE(w.comSendUserCode->isEnabled());
}

TEST_F(CustomCommandE2E, AnEmptyCommandSendsNothingAndTheDownloadStillStarts) {
    // No peer: the test reads the line itself, so the order of the bytes on it shows.
    auto &w = ready_window();
    w.txtUserCode->setPlainText(QStringLiteral("  \n  \n"));

    std::vector<uint8_t> line;
    bool pressed = false;
    Watch watch([&] {
        const auto bytes = line_->read(std::chrono::milliseconds(0));
        line.insert(line.end(), bytes.begin(), bytes.end());
        if (!pressed && line.size() >= 4) {
            pressed = true;
            w.comStop_Download->click();
        }
    });
    w.comSendUserCode->click();

    ASSERT_TRUE(pressed);
    // The first bytes on the line are the handshake's bursts: no command byte went before them.
    ASSERT_GE(line.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + 4),
              (std::vector<uint8_t>{0x7F, 0x7F, 0x7F, 0x7F}));
    EXPECT_TRUE(messages().contains(QStringLiteral("Operation is stop. / 操作被停止.")))
        << messages().toStdString();
}

TEST_F(CustomCommandE2E, InputWaitingWhenThePortOpensIsThrownAway) {
    // No peer: what is on the line before the click is all the tool could ever read.
    auto &w = ready_window();
    // As an earlier run leaves the window: receive events on, the receiver armed.
    w.MSComm1->setRThreshold(1);
    w.receiver_armed = isp::kSet;
    // A reply that came while the port was closed still waits on the line.
    ASSERT_TRUE(line_->write({0x68, 0x00, 0x06, 0x80, 0xEE, 0x16}));
    qvx_test::pump_for(20);

    int receive_events = 0;
    bool reply_taken = false;
    QObject::connect(w.MSComm1, &isp::CommControl::OnComm, [&] {
        ++receive_events;
        reply_taken = reply_taken || w.reply_ok != 0;
    });
    std::vector<uint8_t> line;
    bool pressed = false;
    Watch watch([&] {
        const auto bytes = line_->read(std::chrono::milliseconds(0));
        line.insert(line.end(), bytes.begin(), bytes.end());
        if (!pressed && line.size() >= kDefaultCommand.size() + 4) {
            pressed = true;
            w.comStop_Download->click();
        }
    });
    w.comSendUserCode->click();

    ASSERT_TRUE(pressed);
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + 16), kDefaultCommand);
    EXPECT_EQ(receive_events, 0);
    EXPECT_FALSE(reply_taken);
}

TEST_F(CustomCommandE2E, RefusedSettingsShowTheSerialControlsDescriptionAndSendNothing) {
    const struct {
        const char *rate;
        const char *stop_bits;
        const char *description; // a part of the box's text
    } cases[] = {
        {"38400", "1.5", "1.5 stop bits"},
        {"12800", "1", "12800 baud"}, // an adapter that cannot run the old PC rates
        {"11520", "2", "11520 baud"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        log_ = {};
        auto &w = ready_window();
        w.MSComm1->refuse_baud_rate(12800);
        w.MSComm1->refuse_baud_rate(11520);
        w.cobUserCodeBaud->setCurrentText(QString::fromUtf8(c.rate));
        w.cobUserCodeStopBits->setCurrentText(QString::fromUtf8(c.stop_bits));
        w.textMsg->setPlainText(QStringLiteral("earlier report"));

        w.comSendUserCode->click();

        ASSERT_EQ(log_.boxes.size(), 1u);
        EXPECT_TRUE(log_.boxes[0].contains(QString::fromUtf8(c.description))) << log_.boxes[0].toStdString();
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(log_.beeps, 0);
        EXPECT_FALSE(w.MSComm1->PortOpen());
        EXPECT_TRUE(w.file_loaded);
        EXPECT_TRUE(line_->read(std::chrono::milliseconds(100)).empty());
        window_.reset();
    }
}

TEST_F(CustomCommandE2E, APortThatWillNotOpenReportsAndStartsNoDownload) {
    ::setenv("QVX_ISP_COM2", "/dev/nonexistent-qvx-port", 1);
    auto &w = ready_window();
    w.combCommPort->setCurrentIndex(1);

    w.comSendUserCode->click();

    const QString text = messages();
    EXPECT_EQ(text, QStringLiteral("\nOpen COM port failure! / 打开串口失败!"
                                   "\nThe COM port opened by another Program or no the COM port."
                                   "\nChinese:串口已被其它程序打开或该串口不存在。"));
    EXPECT_EQ(log_.beeps, 3);
    EXPECT_TRUE(log_.boxes.empty());
    EXPECT_TRUE(w.comDownload[0]->isEnabled());
    ::unsetenv("QVX_ISP_COM2");
}

TEST_F(CustomCommandE2E, WithoutAFileOnlyTheBoxIsShown) {
    auto &w = open_window();
    w.comSendUserCode->click();
    EXPECT_EQ(log_.boxes, std::vector<QString>{QStringLiteral("Please open file./请打开文件。")});
    EXPECT_TRUE(line_->read(std::chrono::milliseconds(100)).empty());
}

} // namespace
