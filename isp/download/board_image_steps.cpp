// The board image as the board run builds it (limit, config record, block CRC table, program) and
// the three pages of the board's help.
#include "window/frmMain.h"

#include "download/board_image.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>

namespace isp {

// Has to run before the other image steps, because accepting a limit clears everything they write.
// A refused limit shows a message and returns 0 with the image untouched, so an earlier image is
// still in the buffer.
Flag frmMain::offline_set_limit() {
    const download::DownloadLimit limit =
        download::read_download_limit(txt_download_max->text().toStdString());
    switch (limit.verdict) {
    case download::LimitVerdict::NotAboveZero:
        MsgBox(QStringLiteral("脱机下载板下载数量上限应大于 0。"), vbOKOnly);
        return 0;
    case download::LimitVerdict::AboveMaximum:
        // The number in this text is a literal and has to follow kMaxDownloadLimit if that
        // changes.
        MsgBox(QStringLiteral("脱机下载板下载数量上限应小于、等于 1000000。"), vbOKOnly);
        return 0;
    case download::LimitVerdict::Accepted:
        break;
    }
    download::start_board_image(board_image, limit.value);
    return kSet;
}

// A negative position is dropped before the cast, which would turn -1 into 4294967295.
void frmMain::put_ascii_text(const QString &text, int32_t position) {
    if (position >= 0)
        download::put_ascii_text(board_image, text, static_cast<uint32_t>(position));
}

// Needs the record area cleared by offline_set_limit, because the record's unused bytes are not
// written here yet count in its CRC. On a one-area board a range ending at 0xCC00 brings up the
// warning, one ending at 0xCBFF does not, provided the capacity reaches that far.
void frmMain::offline_build_config() {
    // The warning only warns: the record and the image stay as they are.
    if (!download::board_carries_range(range_end, board_capacity, board_second_area != 0))
        MsgBox(download::capacity_warning_text(board_capacity), vbOKOnly);
    // The values are matched to ConfigRecordInputs by position, so their order has to follow the
    // struct. Trimming matters for the ID code, whose last two characters become the sub-code:
    // "F110 " with its trailing space would give 0 instead of 0x10.
    download::write_config_record(board_image, {combMcuModel->currentText().trimmed(),
                                                model_id_code.trimmed(), range_end, option_byte_family2()});
}

// Fills the table for the whole 64K code buffer, including code that is not copied into the image.
// It can run before or after the program is placed, but not before offline_set_limit, whose
// clearing reaches over the table.
void frmMain::offline_block_crcs() {
    append_text(QStringLiteral("we are  processing data, please wait..."));
    append_text(QStringLiteral("\n正在处理数据，请稍候..."));
    ProgressBar1->setMaximum(download::kBlockCrcCount - 1);
    ProgressBar1->setMinimum(0);
    // Set after the range, because a QProgressBar ignores a value outside it, and
    // program_range_crc leaves the bar's minimum at an image address.
    ProgressBar1->setValue(0);
    progress_bar_mode(QStringLiteral("DOWN LOAD"));
    labKbyte->setText(QString());
    for (int k = 0; k < download::kBlockCrcCount; ++k) {
        download::write_block_crc(board_image, code_buffer, k);
        // k + 1 is the number of finished entries. After the last one it is 512, one above the
        // maximum of 511, so it is held at 511.
        ProgressBar1->setValue(std::min(k + 1, ProgressBar1->maximum()));
    }
    ProgressBar1->hide();
}

// Both segments lie below the config record, so this leaves the record, the limit and the CRC
// table as they are. It still has to follow offline_set_limit, which would wipe the program.
void frmMain::offline_place_program() {
    download::place_program(board_image, code_buffer);
}

// Shows three fixed pages in order; no answer is looked at, so closing one page leads on to the
// next. The first page repeats two limits the code enforces, the 1 to 1000000 download count and
// the highest address 0CBFFH (51K), so changing those constants means editing this text too.
void frmMain::com_TJXZ_help_Click() {
    const QString page1 = QStringLiteral(
        "1  功能: 脱机下载板可脱离计算机进行下载工作 , 用于批量生产或现场升级应用程序。使用时\n"
        "    必须先将应用程序下载到脱机下载板 , 再由脱机下载板下载到目的单片机中。\n"
        "1.1 应用范围:QVX73/LE5xxKC/KD+系列单片机、2.0以上固件版本。\n"
        "    脱机下载板固件版本 V1.4 可下载的用户程序最高地址 <= 0CBFFH(51K), 其他版本请看产品使用说明。\n"
        "2   将应用程序下载到脱机下载板\n"
        "2.1 在计算机上运行 V2.9 Bate8 以上版本的 QVX-ISP.EXE 下载程序。\n"
        "2.2 选择单片机型号: 您使用哪种QVX单片机就选择那种QVX单片机型号。\n"
        "2.3 打开文件、正确设置步骤3、4 的内容。\n"
        "2.4 正确设置右下方卡片第 1 页“选项”中的内容。\n"
        "2.5 脱机下载板上的 JP1、JP2 这两个跳线接在5V端。\n"
        "2.6 拔掉脱机下载板上右下角 CN4 的2个跳线（不是JP1，JP2）, 通讯线缆连接在 USB2，暂时不要给脱机\n"
        "    下载板上电，即不要按下 SW1 电源按钮。\n"
        "2.7 点击右下方卡片“脱机下载”，输入脱机下载板下载数限量(1～1000000)。\n"
        "2.8 点击“下载用户应用程序”按钮，出现上电提示后给下载板上电。\n"
        "2.9 下载完毕后先断电，移除通讯电缆，重新接上右下角 CN4 的2个跳线。\n"
        "\n"
        "                                         按确定继续");
    const QString page2 =
        QStringLiteral("3   脱机下载\n"
                       "3.1 JP1、JP2这两个跳线根据目的MCU型号接在5V或3.3V端。\n"
                       "3.2 将目的 MCU 放入锁紧座U1-Socket并锁紧。\n"
                       "3.3 从电源插座 J1 输入 9V 以上电源，不能连接任何通讯线缆。如果用下载板专用\n"
                       "    电缆从电脑 USB 口直接供 5V 电源，不要将 RS232 通讯插头插入电脑 RS232 插座。\n"
                       "3.4 按下 SW1 电源按钮即刻上电进行脱机下载。\n"
                       "\n"
                       "4  脱机下载过程中 LED 显示\n"
                       "4.1 下载运行正常时: 灯总是有闪烁的。下载成功后, 中间的灯长亮两端各一个灯闪烁。\n"
                       "\n"
                       "                                 按确定继续");
    // Each row draws the board's lamps: * is a blinking lamp and @ one that stays lit. A lamp's
    // place is given only by the spaces before it, so edits have to keep the columns.
    const QString page3 =
        QStringLiteral("正在连接                           *           *     LED 闪烁,\n"
                       "收到从 MCU 第一帧回应后            *         *       LED 闪烁\n"
                       "试测新波特率                         *     *         LED 闪烁\n"
                       "用新的波特率通讯成功,正在擦除AP区      * *           LED 闪烁\n"
                       "下载成功                           * @ @ @ @ @ *     中间6个灯长亮，两端的灯闪烁\n"
                       "下载中                             7个灯模拟进程条   闪烁, 每个灯代表 8K 程序\n"
                       "禁止下载                           @ @ @ @ @ @ @     7个灯长亮,下载限量已减为0\n"
                       "自检错                                         @     长亮不闪烁\n"
                       "连接失败                                     @       长亮不闪烁\n"
                       "删除 AP 区失败                             @         长亮不闪烁\n"
                       "下载失败                                 @           长亮不闪烁\n"
                       "下载选项失败                           @             长亮不闪烁\n"
                       "版本号过低(支持2.0以上版本)          @               长亮不闪烁\n"
                       "单片机型号不符                     @                 长亮不闪烁");
    MsgBox(page1, vbOKOnly, QStringLiteral("脱机下载板下载帮助, 第一页，共三页"));
    MsgBox(page2, vbOKOnly, QStringLiteral("脱机下载板下载帮助, 第二页，共三页"));
    MsgBox(page3, vbOKOnly, QStringLiteral("脱机下载板下载帮助-发光二极管显示, 第三页，共三页"));
}

} // namespace isp
