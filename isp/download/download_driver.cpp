// The main road: Download programs one chip, Re-Download programs chip after chip with a countdown
// between them. Each chip: connect and erase, program and verify, options, run, report, count.
#include "window/frmMain.h"

#include "download/download_report.h"
#include "window/operation_guard.h"
#include "link/legacy_numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace isp {

void frmMain::comDownload_Click(int Index) {
    OperationGuard op(*this);
    if (!op) {
        return;
    }
    download_sequence(Index);
}

void frmMain::download_sequence(int Index) {
    if (!file_loaded) {
        MsgBox(QStringLiteral("    Please open file./请打开文件。    "), vbOKOnly, windowTitle());
        return;
    }
    if (cekReloadFile->isChecked()) {
        // A file that is gone or cannot be read ends the run here, with the reader's own message:
        // programming whatever the buffer then holds would put a blank or stale image in the chip.
        if (!reload_file_path()) {
            return;
        }
        load_file_to_buffer();
        if (!file_loaded) {
            return;
        }
    }
    if (!auto_increase_armed) {
        cheAuto_Increase_Click();
    }
    if (cheAuto_Increase->isChecked() && !auto_increase_armed) {
        // The serial number is on but could not be put into the buffer, which may still hold the
        // number an earlier chip got: no chip is programmed until the settings are mended.
        append_msg(serial_refusal);
        return;
    }
    stop_requested = kClear;
    for (;;) {
        frame_header = kClear;
        if (connect_and_erase() != kSet) {
            break;
        }
        write_ok = kClear;
        comWrite_Click();
        if (write_ok != kSet) {
            break;
        }
        progress_bar_mode(QStringLiteral("HIDE"));
        if (model_family != 1) {
            options_read = kClear;
            comLock_Click();
            if (reply_ok != kSet) {
                break;
            }
        }
        comRun_Click();
        if (!report_chip_done() || Index == 0 || unloading) {
            break;
        }
        count_down_to_next_chip();
        if (unloading) {
            break;
        }
    }
    comStop_Download_Click();
}

bool frmMain::report_chip_done() {
    const QString total = download::elapsed_text(write_start_time.secsTo(seams.now()));
    append_msg(QStringLiteral("Program OK / 下载 OK") + program_ok_note_cn);
    append_msg(QStringLiteral("Verify  OK / 校验 OK  ( Total: ") + total + QStringLiteral(" )"));
    append_msg(QStringLiteral("Have already encrypt. / 已加密"));

    txtWrite_OK_Count->setText(download::next_ok_count(txtWrite_OK_Count->text()));
    save_write_ok_count();
    if (optBeepYes->isChecked()) {
        seams.beep();
    }
    textMsg->moveCursor(QTextCursor::End);

    // The next chip gets the next number, or no chip is programmed any more: the buffer would
    // still hold the number this chip got.
    if (cheAuto_Increase->isChecked() && auto_increase_armed == kSet && !next_serial_after_chip()) {
        append_msg(serial_refusal);
        return false;
    }
    return true;
}

void frmMain::count_down_to_next_chip() {
    MSComm1->setInBufferCount(0);
    MSComm1->setOutBufferCount(0);
    close_port();
    const QString report = textMsg->toPlainText();
    const int seconds = saturatedInt32(leadingNumber(comDalay_ReDownLoad->currentText().toStdString()));
    for (int n = seconds; n >= 1; --n) {
        textMsg->setPlainText(download::countdown_text(report, n));
        textMsg->moveCursor(QTextCursor::End);
        wait_on_timer(Timer10, 0); // a full second each: no flag shortens the countdown
    }
    textMsg->clear();
}

} // namespace isp
