// The exchanges of the baud negotiation: the candidate search against the user's Max Baud, the baud
// test (0x8F, answered at the new rate, port back at the old one) and the baud switch (0x8E, port
// left at the new rate), and the reload pair of the chip's other clock mode.
#include "window/frmMain.h"

#include "link/baud_rates.h"
#include "link/legacy_numbers.h"

#include <QComboBox>

namespace isp {

namespace {

// The frame from 0x6A on through the summed sender: every byte but the sum and the end byte as
// they are, the sum from tx_sum.
template <typename Window> void sendSummed(Window &w, const std::vector<uint8_t> &frame, int pause) {
    w.tx_sum = 0;
    for (size_t i = 0; i + 2 < frame.size(); ++i)
        w.send_byte(frame[i], pause);
    w.send_sum();
    w.send_byte(0x16, pause);
}

} // namespace

int16_t frmMain::calculate_baud(int32_t crystal_frequency, int16_t &MaxNo, int32_t &baud, float &errNumb) {
    return calculateBaud(crystal_frequency, MaxNo, baud, errNumb,
                         leadingNumber(cobBaudMax->currentText().toStdString()));
}

Flag frmMain::test_new_baud(const QString &new_baud, uint8_t newBaud_H, uint8_t newBaud_L) {
    const double testClock = double_speed ? chip_clock_hz / 2.0 : chip_clock_hz;
    flush_input();
    if (!MSComm1->PortOpen())
        MSComm1->setPortOpen(true);
    rx_count = 0;
    reply_ok = kClear;
    delay_ms(timing::kBaudTestLeadMs);
    send_frame_header(0);
    receiver_armed = kSet;
    reply_ok = kClear;
    sendSummed(*this, baudTestFrame({newBaud_H, newBaud_L}, testClock, model_family), 0);

    // The chip answers at the candidate rate; listen there for the answer window only.
    MSComm1->setPortOpen(false);
    const QString remembered = MSComm1->Settings();
    PortError err = MSComm1->setSettings(new_baud.trimmed() + QStringLiteral(",n,8,1"));
    if (err == 0)
        err = MSComm1->setPortOpen(true);
    if (err == 0)
        wait_on_timer(Timer7, timing::kBaudTestAnswerMs, {&reply_ok, &stop_requested});
    MSComm1->setPortOpen(false);
    MSComm1->setSettings(remembered);
    MSComm1->setPortOpen(true);
    return reply_ok ? kSet : kClear;
}

Flag frmMain::set_new_baud(const QString &new_baud, uint8_t newBaud_H, uint8_t newBaud_L) {
    rx_count = 0;
    reply_ok = kClear;
    PortError err = MSComm1->setPortOpen(false);
    if (err == 0)
        err = MSComm1->setSettings(QStringLiteral("1200,n,8,1"));
    if (err == 0)
        err = MSComm1->setPortOpen(true);
    if (err == 0) {
        delay_ms(timing::kBaudSwitchLeadMs);
        send_frame_header(0);
        receiver_armed = kSet;
        reply_ok = kClear;
        const int32_t rate = saturatedInt32(leadingNumber(new_baud.toStdString()));
        sendSummed(*this, baudSwitchFrame({newBaud_H, newBaud_L}, rate, chip_clock_hz), 0);
    }
    // The port is left at the new rate whatever happened.
    MSComm1->setPortOpen(false);
    PortError switchErr = MSComm1->setSettings(new_baud.trimmed() + QStringLiteral(",n,8,1"));
    if (switchErr == 0)
        switchErr = MSComm1->setPortOpen(true);
    if (err != 0 || switchErr != 0)
        return kClear;
    wait_on_timer(Timer8, timing::kBaudSwitchAnswerMs, {&reply_ok, &stop_requested});
    return reply_ok ? kSet : kClear;
}

void frmMain::other_speed_reload() {
    ClockModeReloads r = otherSpeedReload({static_cast<uint8_t>(reload_hi), static_cast<uint8_t>(reload_lo)},
                                          double_speed != 0);
    reload_hi = r.normal.hi;
    reload_lo = r.normal.lo;
    other_reload_hi = r.doubleSpeed.hi;
    other_reload_lo = r.doubleSpeed.lo;
}

} // namespace isp
