// Program and verify: writes the range of the code buffer into the connected chip. Every frame is
// verified by the chip's echo of its data sum, so an accepted range is a verified one.
#include "window/frmMain.h"

#include <QProgressBar>
#include <QPushButton>

namespace isp {

namespace {

const QString kIdleCaption = QStringLiteral("DownLoad,Check");
const QString kRunningCaption = QStringLiteral("Stop");

} // namespace

void frmMain::comWrite_Click() {
    if (comWrite->text() == kRunningCaption) {
        // A programming step is already under way further down the stack: only reset the caption.
        set_button_state(4);
        comWrite->setText(kIdleCaption);
        return;
    }
    write_ok = kClear;
    comWrite->setText(kRunningCaption);
    set_button_state(4);
    write_start_time = seams.now();

    scale_progress_bar(range_start, range_end);
    ProgressBar1->setValue(ProgressBar1->minimum());
    progress_bar_mode(QStringLiteral("DOWN LOAD"));
    append_msg(QStringLiteral("Programming.../ 正在下载...") + QStringLiteral(" ( Begin: ") + time_hhmmss() +
               QStringLiteral(" )"));

    const Status result = program_range(block_size > 128, code_buffer.data(), range_start, range_end);
    if (result == 0) {
        write_ok = kSet;
    } else if (stop_requested) {
        beep_times(2);
        append_msg(QStringLiteral("Operation is stop. / 操作被停止."));
    } else {
        beep_times(3);
        append_msg(QStringLiteral("Program is failure. / 下载失败 (End: ") + time_hhmmss() +
                   QStringLiteral(")"));
        append_msg(QStringLiteral("Try to use the lower baud. / 请尝试用稍低的波特率下载。"));
        set_button_state(3);
        comWrite->setText(kIdleCaption);
        unsetCursor();
        return;
    }
    comWrite->setText(kIdleCaption);
    unsetCursor();
}

} // namespace isp
