// Connecting to the chip's boot loader for a job: the handshake, the connect exchanges, the option
// read when the status frame lacked it, the clock and baud report, the chip type check, and the
// connect-and-erase step every download starts with.
#include "window/frmMain.h"

#include "download/chip_type_check.h"
#include "download/download_report.h"
#include "link/legacy_numbers.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace isp {

void frmMain::report_wrong_chip_type() {
    beep_times(3);
    append_msg(QStringLiteral("MCU Type is wrong. / MCU 型号错, 请重选"));
    set_button_state(3);
    file_loaded = kClear; // the file was read for the wrong model: the user opens it again
    MsgBox(QStringLiteral("MCU Type is wrong, please select another MCU and open the file again.\n"
                          "         Chinese:MCU 型号错。请重选 MCU、重新打开文件。"),
           vbOKOnly);
}

void frmMain::connect_chip(bool read_only) {
    set_button_state(2);
    comWrite->setText(QStringLiteral("DownLoad,Check"));
    hide_chip_info_labels();
    append_msg(QStringLiteral("We are trying to connect to your MCU ... "));
    append_msg(QStringLiteral("Chinese:正在尝试与 MCU/单片机 握手连接 ... "));

    int32_t newbaud = 0;
    if (handshake(newbaud, read_only ? kSet : kClear) != 0) {
        set_button_state(3); // the handshake has reported why
        return;
    }
    for (int i = 0; i < timing::kConnectExchanges; ++i) {
        send_command_80();
    }
    if (read_only) {
        set_button_state(3);
        connected = kSet;
        return;
    }
    if (stop_requested) {
        report_stop();
        return;
    }
    if (!status_has_code) {
        for (int i = 0; i < timing::kOptionReadCalls; ++i) {
            read_options(false);
            if (options_read) {
                break;
            }
            if (stop_requested) {
                report_stop();
                return;
            }
        }
        if (!options_read) {
            beep_times(3);
            comStop_Download_Click();
            append_msg(QStringLiteral("Handshake is failed. / 握手失败 (End: ") + time_hhmmss() +
                       QStringLiteral(")"));
            return;
        }
    }
    report_clock();
    append_msg(QStringLiteral("Now baud is: / 当前波特率为: ") + QString::number(newbaud) +
               QStringLiteral(" bps."));
    compute_byte_delay(QString::number(newbaud) + QStringLiteral(",n,8,1"));

    const download::ChipReport chip{protocol_letter, chip_model_text, chip_code, chip_subcode};
    const download::ChosenModel model{combMcuModel->currentText(), model_family, block_size, model_id_code};
    if (!download::chip_type_accepted(chip, model)) {
        report_wrong_chip_type();
        return;
    }
    set_button_state(20);
    connected = kSet;
}

Flag frmMain::connect_and_erase() {
    disable_setup_controls();
    textMsg->clear();
    connected = kClear;
    connect_chip(false);
    if (connected != kSet) {
        return 0;
    }
    // Boot loaders up to 0.2 erase on their own when they are connected.
    if (!(leadingNumber(firmware_version.toStdString()) > 0.2)) {
        return kSet;
    }
    erase_application();
    if (stop_requested) {
        report_stop();
        comStop_Download_Click();
        return 0;
    }
    if (reply_ok == kSet) {
        return kSet;
    }
    beep_times(3);
    append_msg(QStringLiteral("Erase application is failed. / 擦除失败 (End: ") + time_hhmmss() +
               QStringLiteral(")"));
    append_msg(QStringLiteral("Try to use the lower baud. / 请尝试用稍低的波特率下载。"));
    return 0;
}

void frmMain::report_clock() {
    for (const QString &line : download::clock_lines(protocol_letter, chip_clock_hz, double_speed != 0)) {
        append_msg(line);
    }
}

} // namespace isp
