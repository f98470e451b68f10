// The SoftICE monitor download: the monitor image is built in the code buffer from the two ROM files
// beside the program and the rows the tool carries, programmed in two passes (the monitor, then the
// jump to it at address 0) and started; the chip is left running the monitor.
#include "window/frmMain.h"

#include "download/program_files.h"
#include "download/softice_image.h"
#include "window/operation_guard.h"

#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace isp {

namespace {

// The first `size` bytes of a ROM file, for the BIN reader to take.
QByteArray prefix(const QByteArray &content, size_t size) {
    return content.left(static_cast<qsizetype>(size));
}

} // namespace

void frmMain::comDownSoft_ICE_Click() {
    OperationGuard op(*this);
    if (!op)
        return;
    const QString folder = seams.program_folder ? seams.program_folder() : QString();
    const QString common_path =
        download::find_program_file(folder, QLatin1String(download::kSoftIceCommonFile));
    if (common_path.isEmpty()) {
        MsgBox(QStringLiteral("找不到文件 QVX2000.rom."));
        return;
    }
    const QString image_file = softice_image_file;
    const QString image_path = download::find_program_file(folder, image_file);
    if (image_path.isEmpty()) {
        MsgBox(QStringLiteral("找不到文件 ") + QDir::toNativeSeparators(QDir(folder).filePath(image_file)));
        return;
    }
    const int ask = vbYesNo | vbDefaultButton2;
    if (MsgBox(QStringLiteral("Write SoftICE program, the DownLoad Code will be erased!\n"
                              " Chinese: 烧录 SoftICE 程序, 将会删除下载引导码。\n\n"
                              "          Continue?/ 继续吗?  (Y/N)"),
               ask) != vbYes)
        return;
    if (MsgBox(QStringLiteral("Please check MCU type / 请确认 MCU 型号是否正确\n\n"
                              "        Continue?/ 继续吗?  (Y/N)"),
               ask) != vbYes)
        return;
    // Both files are read before the buffer is touched: one that cannot be read leaves it as it was.
    QByteArray common;
    QByteArray model;
    if (!read_whole_file(common_path, common) || !read_whole_file(image_path, model))
        return;

    Frame7->setTitle(QStringLiteral("File: "));
    file_loaded = kSet;
    init_buffer(0);
    qvx::fill_range(code_buffer, 0, download::kSoftIceBlankLast, 0xFF);
    // Each file is an ordinary BIN read from 0, whatever Step 2's start address says; only the part
    // the monitor uses is taken, so a larger file never reaches a part already placed.
    read_bin_content(prefix(common, download::kSoftIceCommonSize), 0);
    download::place_rom_prefix(code_buffer, download::kSoftIceCommonSize, download::kSoftIceCommonAt);
    read_bin_content(prefix(model, download::kSoftIceModelSize), 0);
    download::place_rom_prefix(code_buffer, download::kSoftIceModelSize, download::kSoftIceModelAt);
    download::place_builtin_rows(code_buffer, image_file);
    download::place_start_jump(code_buffer);

    // One programming pass over [first, last]; true when the whole range was accepted.
    auto program_pass = [this](int32_t first, int32_t last) {
        file_start = range_start = first;
        file_end = range_end = last;
        write_ok = kClear;
        comWrite_Click();
        return write_ok == kSet;
    };
    // From here on every way out ends with Stop: no window left locked, no port left open.
    file_start = range_start = download::kSoftIceMonitorFirst;
    file_end = range_end = download::kSoftIceMonitorLast;
    stop_requested = kClear;
    if (connect_and_erase() != kSet)
        return comStop_Download_Click();
    textMsg->clear();
    if (!program_pass(download::kSoftIceMonitorFirst, download::kSoftIceMonitorLast))
        return comStop_Download_Click();
    textMsg->clear();
    progress_bar_mode(QStringLiteral("HIDE"));
    if (!program_pass(download::kSoftIceStartFirst, download::kSoftIceStartLast))
        return comStop_Download_Click();

    textMsg->clear();
    progress_bar_mode(QStringLiteral("HIDE"));
    comRun_Click();

    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(timing::kMonitorStartSteps);
    ProgressBar1->setValue(0);
    progress_bar_mode(QStringLiteral("DOWN LOAD"));
    const int saved_interval = Timer10->intervalMs();
    for (int n = 0; n <= timing::kMonitorStartSteps && !unloading; ++n) {
        wait_on_timer(Timer10, timing::kMonitorStartStepMs);
        ProgressBar1->setValue(n);
    }
    progress_bar_mode(QStringLiteral("HIDE"));
    Timer10->setIntervalMs(saved_interval);
    if (unloading)
        return; // the window is closing and has run Stop

    textMsg->setPlainText(QStringLiteral("\nDownload Soft_ICE is succeed /下载 Soft_ICE 成功"));
    textMsg->moveCursor(QTextCursor::End);
    MsgBox(QStringLiteral("Download Soft_ICE is succeed.\nChinese:下载 Soft_ICE 成功。"), vbOKOnly);
    comStop_Download_Click();
}

} // namespace isp
