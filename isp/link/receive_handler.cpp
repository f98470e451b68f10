// The serial control's receive event, the two whole-frame senders and the CRC-16 the offline
// board uses. The checking itself is the pure receiver (reply_receiver.h); this only feeds it.
#include "window/frmMain.h"

#include "link/command_frames.h"
#include "link/crc16.h"

#include <algorithm>

namespace isp {

void frmMain::MSComm1_OnComm() {
    if (MSComm1->CommEvent() != CommControl::comEvReceive)
        return;
    MSComm1->setInputLen(0);
    const QByteArray bytes = MSComm1->Input();
    const auto outcome =
        receive_bytes(*this, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                      static_cast<size_t>(bytes.size())));
    if (outcome.flush_port_input && MSComm1->PortOpen())
        MSComm1->setInBufferCount(0);
}

Status frmMain::send_short_command(int cmd) {
    setup_port();
    if (!MSComm1->PortOpen()) {
        // Opened here: a frame that cannot be written is lost and the caller's wait runs out.
        if (open_port_checked() == -1)
            return -1;
    }
    rx_count = 0;
    reply_ok = kClear;
    send_frame_header(0);
    const auto frame = short_command_frame(cmd);
    if (!frame)
        return -1;
    MSComm1->Output(
        QByteArray(reinterpret_cast<const char *>(frame->data()), static_cast<int>(frame->size())));
    return 0;
}

void frmMain::send_demo_command(uint8_t cmd) {
    const auto frame = demo_command_frame(cmd);
    wait_output_queue();
    delay_ms(timing::kDemoCommandLeadMs);
    MSComm1->Output(QByteArray(reinterpret_cast<const char *>(frame.data()), static_cast<int>(frame.size())));
}

std::array<uint8_t, 2> frmMain::CRC16_table(std::span<const uint8_t> a, int32_t first, int16_t count) const {
    if (count <= 0 || first < 0 || static_cast<size_t>(first) >= a.size())
        return crc16_modbus(a.data(), 0);
    const size_t n = std::min(static_cast<size_t>(count), a.size() - static_cast<size_t>(first));
    return crc16_modbus(a.data() + first, n);
}

uint8_t frmMain::GetCRCLo(int32_t Ind) const {
    return crc16_table_lo(Ind);
}
uint8_t frmMain::GetCRCHi(int32_t Ind) const {
    return crc16_table_hi(Ind);
}

} // namespace isp
