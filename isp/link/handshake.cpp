// Catching the chip's boot loader: the port at 1200 baud, bursts of 0x7F until the status frame,
// the chip facts it carries, and then the baud negotiation; and the hints Timer9 shows when no
// chip answers within 4 seconds.
#include "window/frmMain.h"

#include "link/baud_rates.h"
#include "link/legacy_numbers.h"
#include "link/status_frame.h"

#include <QComboBox>

namespace isp {

Status frmMain::handshake(int32_t &newbaud, Flag ReadChipLock_just) {
    // A fresh connection: nothing of the previous chip's identity may survive into this one.
    connected = kClear;
    chip_code.clear();
    chip_subcode.clear();
    status_has_code = kClear;
    // The status frame is heard only through the receive event in binary mode; make sure those
    // properties are in force even when no earlier command has set the port up.
    setup_port();
    flush_input();
    PortError err = 0;
    close_port(&err);
    if (err == 0 && MSComm1->PortOpen())
        err = MSComm1->setPortOpen(false);
    if (err == 0)
        err = MSComm1->setCommPort(combCommPort->currentIndex() + 1);
    reply_ok = kClear;
    if (err == 0)
        err = MSComm1->setSettings(QStringLiteral("1200,n,8,1"));
    if (err != 0)
        return -1;

    err = MSComm1->setPortOpen(true);
    if (err == 0) {
        MSComm1->setInBufferCount(0);
        MSComm1->setOutBufferCount(0);
    }
    if (err != 0) {
        beep_times(3);
        append_port_open_failure();
        set_button_state(3);
        return -1;
    }

    // The status frame never carries the header.
    frame_header = kClear;
    Timer9->start();
    for (int i = 0; i < timing::kHandshakeReopenTries && !MSComm1->PortOpen(); ++i)
        MSComm1->setPortOpen(true);

    // Bursts until the chip answers or the user stops; there is no time limit.
    std::optional<StatusFacts> status;
    const QByteArray burst("\x7F\x7F", 2);
    for (;;) {
        receiver_armed = kSet;
        DoEvents();
        wait_output_queue();
        MSComm1->Output(burst);
        DoEvents();
        if (stop_requested)
            break;
        if (reply_ok) {
            status = decodeStatusFrame(rx_buffer.data(),
                                       static_cast<size_t>(std::min<int>(rx_count, kRxBufferSize)));
            if (status)
                break;
            // A status frame too short for the fields it announces is no answer.
            reset_for_new_reply(*this);
        }
    }

    if (stop_requested) {
        report_stop();
        return -1;
    }

    // Cycle the port through 115200 and back to 1200.
    MSComm1->setInBufferCount(0);
    MSComm1->setOutBufferCount(0);
    MSComm1->setPortOpen(false);
    MSComm1->setSettings(QStringLiteral("115200,n,8,1"));
    MSComm1->setPortOpen(true);
    MSComm1->setInBufferCount(0);
    MSComm1->setOutBufferCount(0);
    MSComm1->setPortOpen(false);
    MSComm1->setSettings(QStringLiteral("1200,n,8,1"));
    MSComm1->setPortOpen(true);
    Timer9->stop();

    // The clock.
    chip_clock_hz = clockFromTimingWords(status->timing);
    status_has_code = kClear;
    double_speed = kClear;
    chip_model_text.clear();

    // Model, version, letter and options.
    if (status->hasCode) {
        chip_code = QString::fromStdString(hexByte(status->chipCode));
        status_has_code = kSet;
        if (status->hasSubcode) {
            if (chip_code == QLatin1String("F0") || chip_code == QLatin1String("F1"))
                chip_subcode = QString::fromStdString(hexByte(status->subcode));
            chip_model_text =
                QString::fromStdString(chipModelText(chip_code.toStdString(), chip_subcode.toStdString()));
        }
        chip_options = status->options;
        report_chip_info(status->version, status->letter, status->options);
        show_chip_info_labels(status->version, status->letter, status->options, 0);
        if (ReadChipLock_just) {
            options_read = kSet;
            return 0;
        }
    }

    // The capability byte: the frame header and the data-flash size.
    capability_known = kClear;
    if (status->hasCapability) {
        header_capable = (status->capability & 0x80) ? kSet : kClear;
        frame_header = header_capable;
        data_flash_size = modelHasFixedDataFlash(combMcuModel->currentText().toStdString())
                              ? int16_t(0)
                              : static_cast<int16_t>(dataFlashSizeFromCapability(status->capability));
        capability_known = kSet;
    }

    // Test Option with a status frame too short for the options: read them.
    if (ReadChipLock_just) {
        MSComm1->setInBufferCount(0);
        MSComm1->setOutBufferCount(0);
        append_msg(QStringLiteral("We are Reading Chip Lock./ 正在读加密位,双倍速,版本号"));
        for (int i = 0; i < timing::kOptionReadCalls; ++i) {
            read_options(false);
            if (reply_ok || stop_requested)
                break;
        }
        if (stop_requested) {
            report_stop();
            return -1;
        }
        if (options_read)
            return 0;
        beep_times(3);
        append_msg(QStringLiteral("Handshake is failed. / 握手失败") +
                   QString::fromStdString(endSuffix(time_hhmmss().toStdString())));
        return -1;
    }

    // The negotiation.
    return negotiate_baud(newbaud);
}

Status frmMain::negotiate_baud(int32_t &newbaud) {
    append_msg(QStringLiteral("We are trying to run more rapid ..."));
    append_msg(QStringLiteral("Chinese:正在尝试用更高的波特率连接 ..."));
    auto stopped = [this] {
        report_stop();
        return int16_t(-1);
    };
    auto failed = [this] {
        beep_times(3);
        append_msg(QStringLiteral("Handshake is failed. / 握手失败") +
                   QString::fromStdString(endSuffix(time_hhmmss().toStdString())));
        return int16_t(-1);
    };

    int16_t search = static_cast<int16_t>(kBaudCandidates.size()); // above the last candidate
    int tries = 0;
    bool confirmed = false;
    int32_t rate = 0;
    ReloadPair reload;
    while (!confirmed && tries < timing::kBaudCandidateTries) {
        int16_t n =
            calculate_baud(static_cast<int32_t>(roundHalfEven(chip_clock_hz)), search, rate, baud_error);
        if (n == -1)
            break;
        if (MSComm1->PortOpen())
            MSComm1->setPortOpen(false);
        const QString rateText = QString::number(rate);
        const QString previous = MSComm1->Settings();
        const PortError refused = MSComm1->setSettings(rateText + QStringLiteral(",n,8,1"));
        MSComm1->setSettings(previous);
        if (refused != 0)
            continue; // the next search starts below this candidate; no try is counted
        ++tries;
        const PortError openError = MSComm1->setPortOpen(true);
        reload = reloadBytes(n);
        flush_input();
        for (int i = 0; i < timing::kBaudTestTries; ++i) {
            if (test_new_baud(rateText, reload.hi, reload.lo) == kSet) {
                confirmed = openError == 0;
                break;
            }
        }
        if (stop_requested)
            return stopped();
    }
    if (stop_requested)
        return stopped();
    if (!confirmed)
        return failed();

    reload_lo = reload.lo;
    reload_hi = reload.hi;
    flush_input();
    bool switched = false;
    for (int i = 0; i < timing::kBaudSwitchTries && !switched; ++i)
        switched = set_new_baud(QString::number(rate), reload.hi, reload.lo) == kSet;
    if (stop_requested)
        return stopped();
    flush_input();
    if (!switched)
        return failed();
    newbaud = rate;
    other_speed_reload();
    return 0;
}

void frmMain::Timer9_Timer() {
    beep_times(2);
    Timer9->stop();
    QStringList lines;
    if (!demo_mode) {
        lines << QStringLiteral("Connection is failure. You can try:")
              << QStringLiteral(" 1.Give your MCU Power On Reset.")
              << QStringLiteral(" 2.Stop operation, then re-select COM Port.")
              << QStringLiteral(" 3.Because PLCC-DIP/PQFP-DIP Socket trace too long.")
              << QStringLiteral(" 4.Update the QVX ISP.exe version.")
              << QStringLiteral(" 5.If still error, your MCU Firmware is error")
              << QStringLiteral("   or null.") << QStringLiteral("Chinese:连接失败，请尝试以下操作：")
              << QStringLiteral(" 1.给 MCU/单片机上电复位(冷启动，先没有电，再上电)。")
              << QStringLiteral(" 2.停止下载，重新选择 RS-232 串口, 接好电缆。");
    } else {
        lines << QStringLiteral("连接失败，请尝试以下操作：")
              << QStringLiteral(" 1.重新选择 RS-232 串口, 接好电缆，打开电源。")
              << QStringLiteral(" 2.检查波特率、奇偶位、数据位、停止位是否正确。");
    }
    lines << QStringLiteral(" 3.因 PLCC、PQFP 转换座引线过长而引起时钟振荡不对，请调整参数。")
          << QStringLiteral(" 4.可能要升级电脑端的 QVX ISP.exe 软件。")
          << QStringLiteral(" 5.若仍然不成功，可能 MCU/单片机内无 ISP 系统引导码，")
          << QStringLiteral("   或需退回升级，或 MCU 已损坏。");
    for (const QString &line : lines)
        append_msg(line);
}

} // namespace isp
