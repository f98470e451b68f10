// ISP DEMO download: the chip runs the user's own download program (the ISP DEMO program) instead
// of its boot loader. The tool speaks demo frames at the page's serial settings: connect (0xB0),
// read the chip code (0xB5), erase (0xB2), the range in demo program frames, finish (0xB1).
// Optionally a custom pre-command first asks a running user program to jump into its ISP DEMO
// program. Re-Download repeats the chip cycle with a countdown in between.
#include "window/frmMain.h"

#include "download/demo_chip_code.h"
#include "download/download_report.h"
#include "download/hex_command.h"
#include "link/legacy_numbers.h"
#include "window/operation_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <optional>

namespace isp {

namespace {

// How one chip cycle ended.
enum class Cycle {
    next_chip, // reported good; the countdown ran: go on with the next chip
    ended,     // reported good, or a step failed and reported why
    stopped,   // Stop (or the window's close) reached the run before the chip was reported good
};

} // namespace

void frmMain::com_Demo_DownLoad_Click() {
    demo_download(false);
}

void frmMain::com_Demo_Re_DownLoad_Click() {
    demo_download(true);
}

bool frmMain::demo_stop_seen() {
    // The main Stop sets only stop_requested; every cycle clears that flag before it connects, so
    // within a cycle it means a Stop (or the close, which presses both).
    if (demo_stop == kSet || stop_requested == kSet || unloading) {
        demo_stop = kSet;
        return true;
    }
    return false;
}

void frmMain::demo_download(bool repeat) {
    OperationGuard op(*this);
    if (!op)
        return;
    Text1->setFocus();
    stop_requested = kSet;
    demo_stop = kSet;
    demo_mode = kClear;
    if (!file_loaded) {
        MsgBox(QStringLiteral(" Please open file./请打开文件。"), vbOKOnly);
        return;
    }

    if (!auto_increase_armed)
        cheAuto_Increase_Click();
    if (cheAuto_Increase->isChecked() && !auto_increase_armed) {
        // The serial number is on but could not be put into the buffer, which may still hold the
        // number an earlier chip got: no chip is programmed (and no pre-command sent) until the
        // settings are mended.
        append_msg(serial_refusal);
        return;
    }

    Cycle outcome = Cycle::ended;
    bool pre_command_sent = true;
    if (che_Demo_DownLoad->isChecked()) {
        pre_command_sent = send_demo_pre_command();
        if (pre_command_sent && demo_stop == kSet)
            outcome = Cycle::stopped; // the Stop came during the pre-command
    }
    if (pre_command_sent && outcome != Cycle::stopped) {
        do {
            outcome = Cycle::ended;
            Timer9->start();
            if (!auto_increase_armed)
                cheAuto_Increase_Click();
            stop_requested = kClear;
            demo_mode = kSet;

            // A step that returns 0 on a Stop leaves demo_stop set; one that failed has reported why
            // (and its Stop routine has set stop_requested, which therefore says nothing here).
            if (demo_connect() != kSet) {
                outcome = demo_stop == kSet ? Cycle::stopped : Cycle::ended;
                break;
            }
            Timer9->stop();
            if (demo_read_chip_code() != kSet || demo_erase() != kSet) {
                outcome = demo_stop == kSet ? Cycle::stopped : Cycle::ended;
                break;
            }
            delay_ms(timing::kDemoBeforeProgramMs);
            write_ok = kClear;
            comWrite_Click(); // demo program frames while demo_mode is set
            if (write_ok != kSet)
                break; // the programming step has reported the failure or the stop

            progress_bar_mode(QStringLiteral("HIDE"));
            send_demo_command(0xB1);
            send_demo_command(0xB1);
            const QString total = download::elapsed_text(write_start_time.secsTo(seams.now()));
            append_msg(QStringLiteral("Program OK / 下载 OK"));
            append_msg(QStringLiteral("Verify  OK / 校验 OK  ( Total: ") + total + QStringLiteral(" )"));
            if (optBeepYes->isChecked())
                seams.beep();
            // The chip is programmed whatever came after it: its serial number is used up even when
            // Stop was pressed while the last steps ran, so the next chip never gets the same one.
            const bool stopped = demo_stop_seen();
            if (cheAuto_Increase->isChecked() && auto_increase_armed == kSet && !next_serial_after_chip()) {
                append_msg(serial_refusal); // the buffer still holds this chip's number
                break;
            }
            if (stopped || !repeat)
                break;

            const QString report = textMsg->toPlainText();
            const int seconds =
                saturatedInt32(leadingNumber(comDalay_ReDownLoad->currentText().toStdString()));
            for (int k = seconds; k >= 1 && !demo_stop_seen(); --k) {
                textMsg->setPlainText(download::countdown_text(report, k));
                textMsg->moveCursor(QTextCursor::End);
                // A Stop during the countdown ends the run at once.
                wait_on_timer(Timer10, 0, {&demo_stop, &stop_requested});
            }
            if (demo_stop_seen()) {
                outcome = Cycle::stopped;
                break;
            }
            textMsg->clear();
            outcome = Cycle::next_chip;
        } while (outcome == Cycle::next_chip);
    }

    if (outcome == Cycle::stopped)
        report_stop();
    close_port();
    comStop_Download_Click();
    demo_mode = kClear;
    Text1->setFocus();
}

void frmMain::end_failed_demo_step(const QString &line) {
    beep_times(3);
    append_msg(line + time_hhmmss() + QStringLiteral(")"));
    comStop_Download_Click();
}

bool frmMain::send_demo_pre_command() {
    demo_reply_ok = kClear;
    demo_stop = kClear;
    close_port();
    if (MSComm1->PortOpen())
        MSComm1->setPortOpen(false);
    if (open_port_at(row_settings_text(demo_user_code_boxes())) != 0) {
        beep_times(3);
        append_port_open_failure();
        set_button_state(3);
        return false;
    }
    write_command_bytes(
        download::hex_text_to_bytes(download::with_crlf_line_breaks(txt_DEMO_UserCode->toPlainText())));
    delay_ms(timing::kUserCommandSettleMs);
    return true;
}

Flag frmMain::demo_connect() {
    demo_reply_ok = kClear;
    demo_stop = kClear;
    textMsg->clear();
    set_button_state(2);
    hide_chip_info_labels();
    close_port();
    if (MSComm1->PortOpen())
        MSComm1->setPortOpen(false);
    // Replies are heard only through the receive event in binary mode, also when no boot-loader
    // command has set the port up since the start.
    setup_port();
    if (open_port_at(row_settings_text(demo_download_boxes())) != 0) {
        beep_times(3);
        append_port_open_failure();
        set_button_state(3);
        return 0;
    }
    append_msg(QStringLiteral("We are trying to connect to your MCU ... "));
    append_msg(QStringLiteral("Chinese:正在尝试与 MCU/单片机 握手连接 ... "));

    // No limit of its own: the probe goes on until the chip answers or the user stops.
    const int probe_ms =
        download::demo_probe_wait_ms(leadingNumber(cob_DEMO_DownLoad_Baud->currentText().toStdString()));
    while (demo_reply_ok != kSet && !demo_stop_seen()) {
        send_demo_command(0xB0);
        wait_on_timer(Timer7, probe_ms, {&demo_reply_ok, &demo_stop, &stop_requested});
    }
    if (demo_stop_seen())
        return 0;

    // Three confirming exchanges; only the last one's answer counts.
    for (int i = 0; i < timing::kDemoConnectConfirmations; ++i) {
        demo_command_B0();
        if (demo_stop_seen())
            return 0;
    }
    if (demo_reply_ok == kSet) {
        append_msg(QStringLiteral("Connection is OK... / 握手成功..."));
        return kSet;
    }
    end_failed_demo_step(QStringLiteral("Handshake is failed. / 握手失败 (End: "));
    return 0;
}

Flag frmMain::demo_read_chip_code() {
    demo_reply_ok = kClear;
    demo_stop = kClear;
    append_msg(QStringLiteral("We are read MCU Firmware Version ..."));
    hide_chip_info_labels();

    std::optional<download::DemoChipCodeReply> reply;
    for (int attempt = 0; attempt < timing::kDemoChipCodeTries && !reply; ++attempt) {
        demo_command_B5();
        if (demo_stop_seen())
            return 0;
        if (demo_reply_ok == kSet) {
            int16_t held = 0;
            const auto frame = get_rx_frame(held);
            // A reply too short to carry the code and options is no answer.
            reply = download::demo_chip_code_reply(
                frame.data(), static_cast<size_t>(std::clamp<int>(held, 0, kRxBufferSize)));
        }
    }
    if (!reply) {
        end_failed_demo_step(QStringLiteral("Read MCU Option is failed. / 读 Option 失败 (End: "));
        return 0;
    }

    const download::DemoChip chip = download::demo_chip_for_code(reply->code_hi, reply->code_lo);
    chip_model_text = chip.model_text;
    chip_code = chip.chip_code;
    chip_subcode = chip.chip_subcode;
    if (download::demo_chip_matches(chip, model_id_code)) {
        chip_options = reply->options;
        return kSet;
    }
    report_wrong_chip_type();
    return 0;
}

Flag frmMain::demo_erase() {
    demo_reply_ok = kClear;
    demo_stop = kClear;
    append_msg(QStringLiteral("We are erasing application flash..."));
    append_msg(QStringLiteral("正在擦除应用程序区..."));
    for (int attempt = 0; attempt < timing::kDemoEraseTries; ++attempt) {
        demo_command_B2();
        if (demo_stop_seen())
            return 0;
        if (demo_reply_ok == kSet)
            return kSet;
    }
    end_failed_demo_step(QStringLiteral("Erase application is failed. / 擦除失败 (End: "));
    return 0;
}

} // namespace isp
