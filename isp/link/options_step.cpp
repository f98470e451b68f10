// The options step ("locking"): the option byte from the Step 4 choices, the options frame 0x8D,
// the read-back and the report. Model family 1 has no options.
#include "window/frmMain.h"

#include "link/boot_commands.h"
#include "link/legacy_numbers.h"

#include <QComboBox>
#include <QRadioButton>

namespace isp {

namespace {

// The first button of each pair stands for true. The widgets are read at the moment of the call,
// so a later change of the form does not reach an option byte already built.
OptionChoices choicesOf(const frmMain &w) {
    OptionChoices c;
    c.doubleSpeed = w.Option0[0]->isChecked();
    c.oscHalfGain = w.Option1[0]->isChecked();
    c.eraseDataFlash = w.opt_erase_data[0]->isChecked();
    c.shortP10P11ToGnd = w.optShot_P10_P11_to_GND[0]->isChecked();
    c.auxRamForbidden = w.optAUX_RAM_NO->isChecked();
    c.wdtOnlyByPowerDown = w.optRST_CLOSE_WDT_NO->isChecked();
    return c;
}

} // namespace

uint8_t frmMain::option_byte_family0() {
    return optionByteFamily0(model_family, combMcuModel->currentText().toStdString(), choicesOf(*this));
}

uint8_t frmMain::option_byte_family2() {
    return optionByteFamily2(model_family, choicesOf(*this));
}

// Writes the options and judges success by reading them back, not by the answer alone.
// options_read is cleared first, so a value left by an earlier handshake cannot pass for the
// result of this step. Families other than 0 and 2 match neither branch and send nothing.
void frmMain::comLock_Click() {
    options_read = kClear;
    set_button_state(6);

    if (model_family == 0) {
        const uint8_t opt = option_byte_family0();
        flush_input();
        if (open_port() != 0)
            return;
        for (int send = 0; send < timing::kOptionsFamily0Sends; ++send) {
            receiver_armed = kSet;
            delay_ms(timing::kCommandLeadMs);
            send_frame_header(0);
            // Cleared after the header has gone out, so the sum starts afresh with the 0x6A byte.
            // The same order is kept for family 2.
            tx_sum = 0;
            for (uint8_t b : {uint8_t(0x6A), uint8_t(0x00), uint8_t(0x07), uint8_t(0x8D), opt})
                send_byte(b, timing::kCommandBytePauseMs);
            send_sum();
            send_byte(0x16, timing::kCommandBytePauseMs);
            wait_on_timer(Timer7, timing::kOptionsFamily0AnswerMs, {&reply_ok, &stop_requested});
            if (reply_ok == kSet)
                break;
        }
        // Stays false both when no answer came and when the read-back failed, so the two cases
        // share one error report.
        bool done = false;
        if (reply_ok == kSet) {
            read_options(true);
            if (options_read) {
                options_read = kSet;
                const QString text = Option0[0]->isChecked()
                                         ? QStringLiteral("Lock Chip, set 6 Clock OK/双倍速成功")
                                         : QString();
                append_msg(text + QString::fromStdString(endSuffix(time_hhmmss().toStdString())));
                done = true;
            }
        }
        if (!done) {
            beep_times(3);
            append_msg(QStringLiteral("Config option are error!"));
            append_msg(QStringLiteral("设置选项失败。"));
        }
        return;
    }

    if (model_family == 2) {
        const uint8_t opt = option_byte_family2();
        // Only the option byte this chip reported in this connection tells what it holds.
        if (chipAlreadyHoldsOptions(status_has_code != 0, static_cast<uint8_t>(chip_options), opt)) {
            options_read = kSet;
            comRun_Click();
            // Set after comRun_Click so that it overrides whatever that call left behind: no
            // options frame was sent here, yet the step counts as answered.
            reply_ok = kSet;
            return;
        }
        // The clock choice decides which reload pair travels in the frame: the pair negotiate_baud
        // stored for the confirmed rate, or the other_ pair when Option0[0] is chosen.
        const std::vector<uint8_t> frame = optionsFrameFamily2(
            opt, static_cast<uint8_t>(Option0[0]->isChecked() ? other_reload_hi : reload_hi),
            static_cast<uint8_t>(Option0[0]->isChecked() ? other_reload_lo : reload_lo));
        // Taken from the finished frame, so the later comparison with rx_buffer[13] uses the byte
        // that was really sent.
        const uint8_t o = frame[4];
        flush_input();
        if (open_port() != 0)
            return;
        // The inner loop repeats the frame until an answer arrives. The outer one starts over when
        // a whole series stays unanswered or the read-back fails. A successful read-back returns
        // from inside, so the error report below the loops is reached once the series are used up.
        for (int series = 0; series < timing::kOptionsFamily2Series; ++series) {
            bool answered = false;
            for (int send = 0; send < timing::kOptionsFamily2Sends && !answered; ++send) {
                receiver_armed = kSet;
                delay_ms(timing::kCommandLeadMs);
                send_frame_header(timing::kCommandBytePauseMs);
                tx_sum = 0;
                // Leaves out the last two bytes of the frame, because send_sum and the closing
                // 0x16 take their place; a frame of 9 bytes sends indexes 0 to 6 here. Writing i +
                // 2 < size instead of i < size - 2 keeps the unsigned arithmetic from wrapping on
                // a frame shorter than two bytes.
                for (size_t i = 0; i + 2 < frame.size(); ++i)
                    send_byte(frame[i], timing::kCommandBytePauseMs);
                send_sum();
                send_byte(0x16, timing::kCommandBytePauseMs);
                wait_on_timer(Timer7, timing::kOptionsFamily2AnswerMs, {&reply_ok, &stop_requested});
                answered = reply_ok == kSet;
            }
            if (!answered)
                continue;
            read_options(true);
            if (!options_read)
                continue;
            // Firmware "2.7" gives index 27 and takes this branch, which reports the chosen
            // settings without comparing the option byte. From "2.8" on, the success message
            // depends on the byte read back. An empty version text gives 0 and so counts as old.
            if (versionIndex(firmware_version.toStdString()) < 28) {
                QString text;
                if (Option0[0]->isChecked())
                    text += QStringLiteral("Set 6 Clock OK/设置双倍速 OK\r\n");
                if (Option1[0]->isChecked())
                    text += QStringLiteral("Set OSC Control OK\r\n");
                options_read = kSet;
                // With neither option chosen there is nothing to announce, and the step ends
                // without a message.
                if (!text.isEmpty())
                    append_msg(text + QString::fromStdString(endSuffix(time_hhmmss().toStdString())));
            } else if (rx_buffer[13] == o) {
                append_msg(QStringLiteral("Config option OK. / 设置选项成功。"));
            }
            return;
        }
        beep_times(3);
        append_msg(QStringLiteral("Config option are error! / 设置选项失败。"));
    }
}

} // namespace isp
