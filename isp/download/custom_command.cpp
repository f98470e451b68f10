// The custom download command: a running user program that listens for a command of the user's
// choosing soft-resets into the boot loader when it hears it. The command goes out once, at the
// page's serial settings, and the ordinary Download then catches the boot loader.
#include "window/frmMain.h"

#include "download/hex_command.h"
#include "window/operation_guard.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace isp {

void frmMain::comSendUserCode_Click() {
    // One guard for the command and the Download it runs: nothing may start in between.
    OperationGuard op(*this);
    if (!op)
        return;
    if (!file_loaded) {
        MsgBox(QStringLiteral("Please open file./请打开文件。"), vbOKOnly);
        return;
    }
    textMsg->clear();

    PortError err = 0;
    if (MSComm1->PortOpen())
        err = MSComm1->setPortOpen(false);
    if (err == 0)
        err = set_port_and_settings(row_settings_text(user_code_boxes()));
    if (err != 0) {
        MsgBox(MSComm1->error_description(err), vbExclamation);
        return;
    }
    // Both queues start empty: nothing that waited on the line reaches the receiver, and only the
    // command goes out.
    err = MSComm1->setPortOpen(true);
    if (err == 0) {
        MSComm1->setInBufferCount(0);
        MSComm1->setOutBufferCount(0);
    }
    if (err == CommControl::kErrSetState) {
        // The adapter refused the settings only when the port opened: still a refused setting.
        MsgBox(MSComm1->error_description(err), vbExclamation);
        return;
    }
    if (err != 0) {
        beep_times(3);
        append_port_open_failure();
        textMsg->moveCursor(QTextCursor::End);
        return;
    }

    write_command_bytes(
        download::hex_text_to_bytes(download::with_crlf_line_breaks(txtUserCode->toPlainText())));
    delay_ms(timing::kUserCommandSettleMs);
    download_sequence(0);
}

} // namespace isp
