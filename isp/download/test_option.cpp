// Test Option: connect read-only and report the chip's firmware version and options; nothing is
// erased or written.
#include "window/frmMain.h"

#include "window/operation_guard.h"

#include <QPlainTextEdit>

namespace isp {

void frmMain::comReadChipLock_Click() {
    OperationGuard op(*this);
    if (!op) {
        return;
    }
    set_button_state(6);
    stop_requested = kClear;
    if (!connected) {
        textMsg->clear();
        connect_chip(true);
        if (!connected) {
            comStop_Download_Click();
            return;
        }
    }
    report_clock();
    QString line;
    if (options_read) {
        comRun_Click();
        line = protocol_letter.endsWith(QLatin1Char('B'))
                   ? QStringLiteral("Read MCU Firmware Version OK. / 读版本号成功.")
                   : QStringLiteral("Read Chip Lock OK. / 读加密位、双倍速成功.");
    } else {
        line = QStringLiteral("Failed to read Chip Lock. / 读加密位、双倍速失败.");
    }
    append_msg(line);
    comStop_Download_Click();
}

} // namespace isp
