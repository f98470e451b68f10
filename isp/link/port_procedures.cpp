// The window's serial-port procedures: opening and closing with retries, port set-up for binary
// reception, emptying the input, pauses, the summed and paced byte senders and the frame header.
#include "window/frmMain.h"

#include "link/byte_pacing.h"
#include "link/command_frames.h"

#include <QComboBox>

namespace isp {

// All settings are applied even after a failure, and the caller gets the first error. Only the two
// buffer clears can report one, and they are skipped while the port is closed.
PortError frmMain::setup_port() {
    PortError err = 0;
    auto keep = [&err](int e) {
        if (err == 0)
            err = e;
    };
    if (MSComm1->PortOpen())
        keep(MSComm1->setInBufferCount(0));
    // With a length of 0, one Input call returns everything that is waiting.
    MSComm1->setInputLen(0);
    // Zero bytes are ordinary reply data, for instance the high byte of a length below 256, so
    // they must be kept.
    MSComm1->setNullDiscard(false);
    if (MSComm1->PortOpen())
        keep(MSComm1->setOutBufferCount(0));
    // A single received byte is enough to raise the receive event that MSComm1_OnComm handles.
    MSComm1->setRThreshold(1);
    MSComm1->setSThreshold(0);
    MSComm1->setEOFEnable(false);
    MSComm1->setInputMode(1);
    return err;
}

PortError frmMain::open_port() {
    PortError err = 0;
    // If the port is still open although no error was given, it gets one more close, because the
    // port number is changed next.
    if (close_port(&err) != 0 || err != 0) {
        if (err != 0)
            return err;
        err = MSComm1->setPortOpen(false);
        if (err != 0)
            return err;
    }
    err = MSComm1->setCommPort(combCommPort->currentIndex() + 1);
    if (err != 0)
        return err;
    // A further attempt happens only when the last one gave no error and the port still reads as
    // closed.
    for (int attempt = 0; attempt < timing::kPortOpenTries && !MSComm1->PortOpen(); ++attempt) {
        err = MSComm1->setPortOpen(true);
        if (err != 0)
            return err;
    }
    return 0;
}

// Returns -1 when no step gave an error but the port is still closed; send_short_command tests for
// that value.
OpenCheck frmMain::open_port_checked() {
    PortError err = 0;
    if (MSComm1->PortOpen())
        err = MSComm1->setPortOpen(false);
    if (err == 0)
        err = MSComm1->setCommPort(combCommPort->currentIndex() + 1);
    if (err == 0)
        err = MSComm1->setPortOpen(true);
    if (err != 0)
        return static_cast<int16_t>(err);
    return MSComm1->PortOpen() ? 0 : -1;
}

PortError frmMain::set_port_and_settings(const QString &settings) {
    const PortError err = MSComm1->setCommPort(combCommPort->currentIndex() + 1);
    return err != 0 ? err : MSComm1->setSettings(settings);
}

PortError frmMain::open_port_at(const QString &settings) {
    const PortError err = set_port_and_settings(settings);
    return err != 0 ? err : MSComm1->setPortOpen(true);
}

void frmMain::append_port_open_failure() {
    append_msg(QStringLiteral("Open COM port failure! / 打开串口失败!"));
    append_msg(QStringLiteral("The COM port opened by another Program or no the COM port."));
    append_msg(QStringLiteral("Chinese:串口已被其它程序打开或该串口不存在。"));
}

void frmMain::write_command_bytes(const std::vector<uint8_t> &bytes) {
    if (!MSComm1->PortOpen())
        return;
    wait_output_queue();
    MSComm1->Output(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    wait_output_queue();
}

// Writes *error only when a close fails, so the caller must set it to 0 beforehand. The return
// value tells whether the port is still open.
Flag frmMain::close_port(PortError *error) {
    for (int attempt = 0; attempt < timing::kPortCloseTries; ++attempt) {
        if (MSComm1->PortOpen()) {
            const PortError err = MSComm1->setPortOpen(false);
            if (err != 0) {
                if (error)
                    *error = err;
                break;
            }
        }
    }
    return MSComm1->PortOpen() ? kSet : kClear;
}

void frmMain::close_port_on_exit() {
    for (int attempt = 0; attempt < timing::kExitCloseTries; ++attempt)
        if (MSComm1->PortOpen())
            MSComm1->setPortOpen(false);
}

// A closed port is opened just for the flush and closed again, so the caller finds it as it was.
// If that opening fails, only the receiver state is reset.
void frmMain::flush_input() {
    MSComm1->setInputLen(0);
    if (MSComm1->PortOpen()) {
        MSComm1->setInBufferCount(0);
        MSComm1->Input();
    } else if (MSComm1->setPortOpen(true) == 0) {
        MSComm1->setInBufferCount(0);
        MSComm1->Input();
        MSComm1->setPortOpen(false);
    }
    // This clears rx_count and reply_ok but neither demo_reply_ok nor the buffer contents, so a
    // demo sender has to clear its own flag.
    reset_for_new_reply(*this);
}

void frmMain::delay_ms(int ms) {
    if (ms <= 0)
        return;
    wait_on_timer(Timer6, ms);
}

// The byte joins tx_sum modulo 256 before it is sent: 0xF0 + 0x20 leaves 0x10. A pause of 0 uses
// no timer.
void frmMain::send_byte(uint8_t b, int pause_ms) {
    tx_sum = static_cast<int16_t>((tx_sum + b) % 256);
    wait_output_queue(&stop_requested);
    delay_ms(pause_ms);
    MSComm1->Output(QByteArray(1, static_cast<char>(b)));
}

void frmMain::send_sum() {
    const auto b = static_cast<uint8_t>(tx_sum & 0xFF);
    wait_output_queue(&stop_requested);
    busy_loop(timing::kSumPauseLoops);
    MSComm1->Output(QByteArray(1, static_cast<char>(b)));
}

// The header bytes enter tx_sum through send_byte but never tx_sum_paced, so the sum of a paced
// frame leaves them out.
void frmMain::send_frame_header(int pause_ms) {
    if (!frame_header)
        return;
    send_byte(kFrameHeader1, pause_ms);
    send_byte(kFrameHeader2, pause_ms);
}

// Keeps a running sum separate from that of send_byte. The loop count is widened to 64 bits before
// 1 is added, so the largest int32_t cannot overflow.
PortError frmMain::send_byte_paced(uint8_t b, int32_t loops) {
    tx_sum_paced = static_cast<int16_t>((tx_sum_paced + b) % 256);
    wait_output_queue(&stop_requested);
    busy_loop(static_cast<int64_t>(loops) + 1);
    return MSComm1->Output(QByteArray(1, static_cast<char>(b)));
}

// Waits byte_delay_loops even when the data bytes before it went out with a shorter delay.
PortError frmMain::send_sum_paced() {
    const auto b = static_cast<uint8_t>(tx_sum_paced & 0xFF);
    wait_output_queue(&stop_requested);
    busy_loop(static_cast<int64_t>(byte_delay_loops) + 1);
    return MSComm1->Output(QByteArray(1, static_cast<char>(b)));
}

// Returns a copy, so bytes arriving later do not change it. The count can exceed kRxBufferSize,
// because store_byte goes on counting past the buffer; clamp it before using it as a length.
std::array<uint8_t, kRxBufferSize> frmMain::get_rx_frame(int16_t &count) const {
    count = rx_count;
    return rx_buffer;
}

// Has to run before compute_byte_delay, which derives the delay from loops_per_ms.
void frmMain::calibrate_cpu_loop() {
    const int64_t t0 = seams.tick_count_ms();
    busy_loop(calibration_passes + 1);
    const int64_t t1 = seams.tick_count_ms();
    loops_per_ms = loops_per_ms_from(calibration_passes, t1 - t0);
}

void frmMain::compute_byte_delay(const QString &settings) {
    // A text without a rate leaves the pacing as it was rather than dividing by zero.
    if (const auto loops = byte_delay_loops_for(settings.toStdString(), loops_per_ms, baud_error))
        byte_delay_loops = *loops;
}

} // namespace isp
