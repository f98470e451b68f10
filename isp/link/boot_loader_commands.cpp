// Single command exchanges with the boot loader (connect 0x80, erase 0x84, run 0x82) and with the
// user's demo loader (0xB0 connect, 0xB2 erase, 0xB5 read chip code).
#include "window/frmMain.h"

#include "link/boot_commands.h"
#include "link/legacy_numbers.h"

#include <QComboBox>

namespace isp {

void frmMain::send_command_80() {
    flush_input();
    MSComm1->setInBufferCount(0);
    MSComm1->setOutBufferCount(0);
    send_short_command(0x80);
    wait_on_timer(Timer7, timing::kConnectAnswerMs, {&reply_ok, &stop_requested});
}

void frmMain::erase_application() {
    append_msg(QStringLiteral("We are erasing application flash..."));
    append_msg(QStringLiteral("正在擦除应用程序区..."));
    if (open_port() != 0)
        return;
    flush_input();
    for (int attempt = 0; attempt < timing::kEraseTries; ++attempt) {
        receiver_armed = kSet;
        delay_ms(timing::kCommandLeadMs);
        send_frame_header(0);
        tx_sum = 0;
        for (uint8_t b : {0x6A, 0x00, 0x07, 0x84})
            send_byte(b, timing::kCommandBytePauseMs);
        if (model_family != 0 && !capability_known)
            erase_size_for_version();
        const uint8_t sectors = eraseSectorCount({combMcuModel->currentText().toStdString(), data_flash_size,
                                                  versionIndex(firmware_version.toStdString()),
                                                  protocol_letter.toStdString(), range_end});
        send_byte(sectors, timing::kCommandBytePauseMs);
        send_sum();
        send_byte(0x16, timing::kCommandBytePauseMs);
        wait_on_timer(Timer7, timing::kEraseAnswerMs, {&reply_ok, &stop_requested});
        // A stop does not end the tries: the rest follow with waits that end at once.
        if (reply_ok == kSet)
            break;
    }
    delay_ms(timing::kAfterEraseMs);
}

void frmMain::comRun_Click() {
    send_short_command(0x82);
    close_port();
}

namespace {

void demoExchange(frmMain &w, uint8_t command, int waitMs) {
    w.flush_input();
    w.demo_reply_ok = kClear;
    w.demo_stop = kClear;
    w.MSComm1->setInBufferCount(0);
    w.MSComm1->setOutBufferCount(0);
    w.send_demo_command(command);
    // The main Stop ends a demo wait too: it closes the port under the exchange.
    w.wait_on_timer(w.Timer7, waitMs, {&w.demo_reply_ok, &w.demo_stop, &w.stop_requested});
}

} // namespace

void frmMain::demo_command_B0() {
    demoExchange(*this, 0xB0, timing::kDemoConnectAnswerMs);
}
void frmMain::demo_command_B2() {
    demoExchange(*this, 0xB2, timing::kDemoEraseAnswerMs);
}
void frmMain::demo_command_B5() {
    demoExchange(*this, 0xB5, timing::kDemoChipCodeAnswerMs);
}

} // namespace isp
