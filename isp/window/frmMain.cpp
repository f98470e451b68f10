// The window's construction: its controls in twips (steps, hex view, bottom row, hidden buttons),
// its timers, the message box and report helpers and the test time scales.
#include "window/frmMain.h"

#include "window/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace isp {

namespace {

// In twips: at 15 a pixel the window opens at 826 by 572 pixels.
constexpr int kDesignWidth = 12390;
constexpr int kDesignHeight = 8580;

// The captions hold Chinese text in UTF-8, so they are decoded explicitly.
QString u(const char *s) {
    return QString::fromUtf8(s);
}

} // namespace

frmMain::frmMain(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(u("QVX-ISP.exe   www.example.com   Ver:2.9 Duzu8 测试版"));
    // The layout is in twips, made for a 9-point Song face: a 12-pixel line, Latin letters half as
    // wide as Chinese ones. AR PL UMing is such a face (Noto Sans Mono CJK has the widths but
    // taller lines). Set by the style sheet: a font set on the window does not reach the controls
    // inside the frames. Some Chinese strokes reach two pixels below the line: a label is never
    // less than 14 pixels high.
    setStyleSheet(QStringLiteral("* { font-family: \"AR PL UMing CN\", \"Noto Sans Mono CJK SC\"; "
                                 "font-size: 12px; } "
                                 "QLabel { min-height: 14px; } "
                                 "QTabBar::tab { padding: 2px 5px; }"));

    // The builders come first because later steps use what they create: Form_Resize at the end
    // places the hex view and VScroll1, which build_hex_view makes. A control used by a handler or
    // by the layout has to exist by then.
    build_steps();
    build_hex_view();
    build_pages();
    build_bottom_row_and_hidden();
    build_timers();
    wire_handlers();

    resize(px(kDesignWidth), px(kDesignHeight));
    // Laid out at once, not only when first shown: Form_Load draws the hex view before that, with
    // as many rows as the view holds at this size.
    Form_Resize();
}

// Nothing to delete by hand: the builders here give each control and timer a parent within this
// window, and Qt deletes children with their parent.
frmMain::~frmMain() = default;

// Without a hook no box appears and the answer is vbOK at once, so a caller that asks a question
// gets the OK branch.
int frmMain::MsgBox(const QString &text, int style, const QString &title) {
    return seams.message_box ? seams.message_box(text, style, title) : vbOK;
}

// Timers that do not report themselves as scalable keep their real times. The list names each
// timer from build_timers, as does the one in finish_unload, so a new timer belongs in both.
void frmMain::set_long_wait_scale(double scale) {
    for (IspTimer *t :
         {Timer1, Timer3, Timer4, Timer6, Timer7, Timer8, Timer9, Timer10, Timer11, Timer_beep, TimerUnload})
        if (t->scalable())
            t->setTimeScale(scale);
}

// Applies to these two timers without asking scalable(), and passes a shortest wait along with the
// scale.
void frmMain::set_answer_wait_scale(double scale) {
    for (IspTimer *t : {Timer1, Timer7})
        t->setTimeScale(scale, kShortestScaledAnswerWaitMs);
}

// Returns a reference, so build_steps can store the new buttons through it. Row 7 is served by the
// default branch, as is any number outside 0 to 7, so callers must keep to that range.
std::array<QRadioButton *, 2> &frmMain::OptionRow(int row) {
    switch (row) {
    case 0:
        return Option0;
    case 1:
        return Option1;
    case 2:
        return Option2;
    case 3:
        return Option3;
    case 4:
        return Option4;
    case 5:
        return Option5;
    case 6:
        return Option6;
    default:
        return Option7;
    }
}

// The array is put together from the members at each call, so it is of use only after the frames
// have been created.
std::array<QGroupBox *, 9> frmMain::page_frames() const {
    return {Frame12, Frame8, Frame11, Frame4, fraAuto_Increase, Frame18, Frame9, fraAboutHardWare, Frame10};
}

// Finds a tab by the key in its data, so callers do not depend on the tab order. The first match
// wins and -1 means there is none; an empty key would match a tab that has no data.
int frmMain::tab_index_for_key(const QString &key) const {
    for (int i = 0; i < TabStrip1->count(); ++i)
        if (TabStrip1->tabData(i).toString() == key)
            return i;
    return -1;
}

void frmMain::set_tab_caption(const QString &key, const QString &caption) {
    const int i = tab_index_for_key(key);
    // An unknown key is passed over without a message.
    if (i >= 0)
        TabStrip1->setTabText(i, caption);
}

QString frmMain::time_hhmmss() const {
    // The clock hook, when set, replaces the system time, which makes the stamps repeatable.
    const QDateTime now = seams.now ? seams.now() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("hh:mm:ss"));
}

void frmMain::append_msg(const QString &line) {
    // The line break goes in front, not behind, so the last line stays open and a following
    // append_text continues it.
    append_text(QStringLiteral("\n") + line);
}

void frmMain::report_stop() {
    seams.beep();
    append_msg(QStringLiteral("Operation is stop. / 操作被停止."));
}

void frmMain::append_text(const QString &text) {
    // The box is read-only, but a user can still click or select in it, and text goes in at the
    // cursor. Moving to the end first drops a selection and keeps the log in order; the move
    // afterwards scrolls to the new text.
    textMsg->moveCursor(QTextCursor::End);
    textMsg->insertPlainText(text);
    textMsg->moveCursor(QTextCursor::End);
}

void frmMain::build_steps() {
    // Step 1
    Frame1 = make_frame(this, QStringLiteral("Frame1"), u("Step1/步骤1: Select MCU Type  选择单片机型号"));
    // The step frames share one left edge and width and are stacked by hand. This one ends at 120
    // + 975 = 1095 and the next starts at 1140, 3 pixels lower, so a change of height means moving
    // the frames below it too.
    place_tw(Frame1, 180, 120, 5595, 975);
    {
        auto *lab = make_label(Frame1, QStringLiteral("MCU Type"));
        place_tw(lab, 120, 260, 1000, 300);
        combMcuModel = make_combo(Frame1, QStringLiteral("combMcuModel"), {});
        place_tw(combMcuModel, 1150, 220, 4300, 330);
        auto *ap = make_label(Frame1, QStringLiteral("AP Memory"));
        place_tw(ap, 120, 610, 1000, 300);
        for (int i = 0; i < 4; ++i) {
            // The index is part of the object name, as in txtISP_reange(2), so each box of the
            // array can be found by name.
            txtISP_reange[static_cast<size_t>(i)] =
                make_edit(Frame1, QStringLiteral("txtISP_reange(%1)").arg(i));
            txtISP_reange[static_cast<size_t>(i)]->setReadOnly(true);
        }
        place_tw(txtISP_reange[0], 1150, 580, 1800, 300);
        auto *dash = make_label(Frame1, QStringLiteral("-"));
        place_tw(dash, 3010, 600, 150, 300);
        place_tw(txtISP_reange[1], 3200, 580, 1800, 300);
        // Hidden but not unused: reader_context takes the text of both boxes as limits when a file
        // is loaded.
        txtISP_reange[2]->hide();
        txtISP_reange[3]->hide();
    }

    // Step 2
    Frame5 = make_frame(this, QStringLiteral("Frame5"), u("Step2/步骤2: Open File / 打开文件"));
    place_tw(Frame5, 180, 1140, 5595, 1150);
    {
        auto *lab = make_label(Frame5, u("Buffer Start Address(HEX):"));
        place_tw(lab, 120, 250, 2500, 300);
        Text4 = make_edit(Frame5, QStringLiteral("Text4"), QStringLiteral("0"));
        place_tw(Text4, 2600, 230, 900, 300);
        Check6 = make_check(Frame5, QStringLiteral("Check6"), u("Clear Buffer"));
        // Ticked at the start, so by default a load fills the buffer before it reads the file.
        Check6->setChecked(true);
        place_tw(Check6, 3700, 230, 1700, 300);
        auto *unused = make_label(Frame5, u("Unused Bytes(in file range):"));
        place_tw(unused, 120, 560, 2550, 300);
        // The fill-byte choice is one exclusive group of four; "Soft Reset" and "Power Down" lie
        // below the frame's visible area.
        auto *fill = new QWidget(Frame5);
        fill->setObjectName(QStringLiteral("picFillbyte"));
        // The container makes the four buttons siblings, which is what makes them exclude each
        // other. It starts at 530 in a frame 1150 high, so a button at 700 inside it would begin
        // at 1230 and is cut off, while those at 0 show.
        place_tw(fill, 2700, 530, 1450, 1200);
        const char *captions[4] = {"FF", "00", "Soft Reset", "Power Down"};
        for (int i = 0; i < 4; ++i) {
            optFillbyte[static_cast<size_t>(i)] =
                make_radio(fill, QStringLiteral("optFillbyte(%1)").arg(i), u(captions[i]));
        }
        place_tw(optFillbyte[0], 0, 0, 700, 300);
        place_tw(optFillbyte[1], 750, 0, 700, 300);
        place_tw(optFillbyte[2], 0, 700, 1500, 300);
        place_tw(optFillbyte[3], 0, 1000, 1500, 300);
        // The initial choice, which makes fill_byte return 0xFF.
        optFillbyte[0]->setChecked(true);
        comLoadFile = make_button(Frame5, QStringLiteral("comLoadFile"), u("Open File"));
        place_tw(comLoadFile, 4200, 520, 1250, 345);
        auto *sum = make_label(Frame5, u("File Check Sum/文件校验和(HEX):"));
        place_tw(sum, 120, 870, 3000, 270);
        txtFileCheckSum = make_edit(Frame5, QStringLiteral("txtFileCheckSum"));
        place_tw(txtFileCheckSum, 3150, 850, 1300, 270);
    }

    // Step 3
    Frame3 = make_frame(this, QStringLiteral("Frame3"),
                        u("Step3/步骤3: Select COM Port,Max Baud/选择串行口,最高波特率"));
    place_tw(Frame3, 180, 2340, 5595, 800);
    {
        auto *com = make_label(Frame3, u("COM:"));
        place_tw(com, 120, 250, 500, 300);
        combCommPort = make_combo(Frame3, QStringLiteral("combCommPort"),
                                  {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"});
        place_tw(combCommPort, 650, 220, 1300, 320);
        auto *max = make_label(Frame3, u("Max Buad:"));
        place_tw(max, 2200, 250, 1000, 300);
        // The order counts: Form_Load selects index 0 and expects 115200 there, so a new rate must
        // not be put in front.
        cobBaudMax = make_combo(Frame3, QStringLiteral("cobBaudMax"),
                                {"115200", "57600", "38400", "28800", "19200", "14400", "12800", "11520",
                                 "9600", "4800", "2400", "1200"});
        place_tw(cobBaudMax, 3200, 220, 1500, 320);
        auto *hint = make_label(Frame3, u(" 请选择最适合本台机器的最高波特率如:115200,57600,38400等"));
        place_tw(hint, 60, 545, 5450, 240);
    }

    // Step 4: the option panel; layout_option_panel positions its rows per model family.
    Frame2 = make_frame(this, QStringLiteral("Frame2"),
                        u("Step4/步骤4: Double Speed  设置双倍速, 缺省为普通速度"));
    place_tw(Frame2, 180, 3180, 5595, 900);
    for (int row = 0; row < 8; ++row) {
        // Every row has a container of its own, because radio buttons with the same parent exclude
        // each other: with all pairs directly in Frame2, only one of the sixteen buttons could be
        // on.
        auto *pic = new QWidget(Frame2);
        pic->setObjectName(QStringLiteral("Picture2(%1)").arg(row));
        place_tw(pic, 800, 250, 4000, 285);
        Picture2[static_cast<size_t>(row)] = pic;
        LabOption[static_cast<size_t>(row)] =
            make_label(pic, QString(), QStringLiteral("LabOption(%1)").arg(row));
        // The label is 2600 wide and reaches under the YES button at 2100. The buttons are created
        // after it and so lie on top, which keeps them visible and clickable; creating the label
        // last would cover part of YES.
        place_tw(LabOption[static_cast<size_t>(row)], 0, 0, 2600, 285);
        auto &pair = OptionRow(row);
        // Index 0 is YES and index 1 is NO in each row.
        pair[0] = make_radio(pic, QStringLiteral("Option%1(0)").arg(row), QStringLiteral("YES"));
        pair[1] = make_radio(pic, QStringLiteral("Option%1(1)").arg(row), QStringLiteral("NO"));
        place_tw(pair[0], 2100, 0, 700, 285);
        place_tw(pair[1], 2800, 0, 700, 285);
        // The rows all start at the same place, so they stay hidden until the panel is laid out.
        pic->hide();
    }
    Label7 = make_label(Frame2, u("    5V 单片机 24MHz 以下、3V单片机 16MHz 以下选 1/2 gain"),
                        QStringLiteral("Label7"));
    // Ends at 670 + 225 = 895, just inside the frame's height of 900.
    place_tw(Label7, 300, 670, 5200, 225);
    Label7->hide();
    for (int i = 0; i < 2; ++i) {
        auto *l = make_label(Frame2, QString(), QStringLiteral("LabOptionC(%1)").arg(i));
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        // A plain label does not paint its background, so without this the Window colour set below
        // would not show.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0xC0));
        p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        l->setPalette(p);
        // Both labels get the same place, so only one of them can be seen at a time. They also
        // overlap Label7, since 540 + 255 = 795 lies below its top at 670.
        place_tw(l, 150, 540, 5400, 255);
        l->hide();
        LabOptionC[static_cast<size_t>(i)] = l;
    }

    // Step 5
    Frame6 = make_frame(this, QStringLiteral("Frame6"),
                        u("Step5/步骤5: Download/下载  先点下载按钮再MCU上电复位-冷启动"));
    place_tw(Frame6, 180, 4180, 5595, 3900);
    {
        // Index 0 is the plain download and index 1 the repeated one. keyPressEvent relies on
        // this: Enter clicks index 1, and Esc clicks comStop_Download.
        comDownload[0] = make_button(Frame6, QStringLiteral("comDownload(0)"), u("Download/下载"));
        place_tw(comDownload[0], 120, 240, 1700, 390);
        comStop_Download = make_button(Frame6, QStringLiteral("comStop_Download"), u("Stop/停止"));
        place_tw(comStop_Download, 1900, 240, 1500, 390);
        comDownload[1] = make_button(Frame6, QStringLiteral("comDownload(1)"), u("Re-Download/重复下载"));
        place_tw(comDownload[1], 3480, 240, 1950, 390);
        labKbyte = make_label(Frame6, u("0.000K"), QStringLiteral("labKbyte"));
        place_tw(labKbyte, 120, 700, 700, 255);
        ProgressBar1 = new QProgressBar(Frame6);
        ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
        ProgressBar1->setTextVisible(false);
        place_tw(ProgressBar1, 840, 700, 4590, 255);
        textMsg = new QPlainTextEdit(Frame6);
        textMsg->setObjectName(QStringLiteral("textMsg"));
        textMsg->setReadOnly(true);
        // A scroll bar that is always there keeps the text width constant, so lines do not wrap
        // anew when the log outgrows the box.
        textMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        place_tw(textMsg, 120, 1050, 5355, 2700);
    }
}

void frmMain::build_hex_view() {
    Frame7 = make_frame(this, QStringLiteral("Frame7"), u("File:"));
    place_tw(Frame7, 5890, 120, 6300, 4400);
    // The dump needs a font with narrow lines: the rows the view draws follow its height in
    // twips (194 a row), and all of them, with the two heading lines, must show.
    const QString mono = QStringLiteral("font-family: \"DejaVu Sans Mono\", monospace; font-size: 9px;");

    // Two text boxes share the font and the no-wrap setting: this one stays hidden and editable,
    // while txtBuffer2 is the read-only one on show.
    txtBuffer = new QPlainTextEdit(Frame7);
    txtBuffer->setObjectName(QStringLiteral("txtBuffer"));
    // Has to be a style sheet on the control itself, because the window's own sheet sets a font
    // for every control and only a nearer sheet overrides it.
    txtBuffer->setStyleSheet(mono);
    txtBuffer->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtBuffer->hide();
    txtBuffer2 = new QPlainTextEdit(Frame7);
    txtBuffer2->setObjectName(QStringLiteral("txtBuffer2"));
    txtBuffer2->setStyleSheet(mono);
    txtBuffer2->setReadOnly(true);
    // Without wrapping, each row of the dump stays on one line and the columns keep their places.
    txtBuffer2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Scrolling is left to the separate VScroll1, so the box must not offer a second vertical bar.
    txtBuffer2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtBuffer2->setToolTip(u("点击, 当一个字符高亮时可以修改缓冲区"));
    // The view, the render target and VScroll1 are placed by Form_Resize.

    const char *headings[2] = {"地 址", " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "};
    for (int i = 0; i < 2; ++i) {
        auto *h = make_edit(Frame7, QStringLiteral("txtBufferAddress(%1)").arg(i), u(headings[i]));
        // The headings are line edits made to act like labels: no typing, no frame and no focus,
        // so neither a click nor the Tab key stops on them.
        h->setReadOnly(true);
        // The same font as the dump, so that the column numbers have the same character width as
        // the bytes beneath them.
        h->setStyleSheet(mono);
        h->setFrame(false);
        h->setFocusPolicy(Qt::NoFocus);
        h->setAutoFillBackground(true);
        QPalette p = h->palette();
        p.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
        h->setPalette(p);
        txtBufferAddress[static_cast<size_t>(i)] = h;
    }
    place_tw(txtBufferAddress[0], 150, 250, 800, 270);
    // Starts where the address heading ends, 150 + 800 = 950, so the two form one bar.
    place_tw(txtBufferAddress[1], 950, 250, 4800, 270);

    VScroll1 = new QScrollBar(Qt::Vertical, Frame7);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    // The same limits as init_buffer sets: 1024 bytes in rows of 16 make 64 rows.
    VScroll1->setRange(0, 64);
    // Only the width is fixed here, at 255 / 15 = 17 pixels.
    set_width_tw(VScroll1, 255);
}

void frmMain::build_bottom_row_and_hidden() {
    labWrite_OK_Count = make_label(this, u("成功计数"), QStringLiteral("labWrite_OK_Count"));
    // Labels in this row sit 30 twips, or 2 pixels, lower than the boxes and buttons, to line up
    // the text. The row ends at 8215 + 330 = 8545, inside the design height of 8580.
    place_tw(labWrite_OK_Count, 120, 8245, 900, 255);
    txtWrite_OK_Count = make_edit(this, QStringLiteral("txtWrite_OK_Count"), QStringLiteral("0"));
    txtWrite_OK_Count->setReadOnly(true);
    place_tw(txtWrite_OK_Count, 980, 8215, 1200, 300);
    comClear_OK_Count = make_button(this, QStringLiteral("comClear_OK_Count"), u("Clear"));
    place_tw(comClear_OK_Count, 2200, 8215, 800, 330);
    LabUpdataVersion =
        make_label(this, u("  请关注本公司网站,及时升级程序版本"), QStringLiteral("LabUpdataVersion"));
    place_tw(LabUpdataVersion, 3200, 8245, 5000, 255);

    // Buttons the download code clicks, kept in a frame the user never sees.
    framStep = make_frame(this, QStringLiteral("framStep"), u("Option and Download / 选项、下载"));
    place_tw(framStep, 0, 0, 6255, 1000);
    // click() works on a hidden button but does nothing on a disabled one, so it is the enabled
    // state that decides whether these run. The caption is not fixed either:
    // comStop_Download_Click replaces it.
    comWrite = make_button(framStep, QStringLiteral("comWrite"), u("下载,校验"));
    comLock = make_button(framStep, QStringLiteral("comLock"), u("加  锁"));
    comRun = make_button(framStep, QStringLiteral("comRun"), u("  运行   下载程序"));
    // Hiding the frame hides its three buttons with it, which is why they are given no positions.
    framStep->hide();

    MSComm1 = new CommControl(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    connect(MSComm1, &CommControl::OnComm, this, &frmMain::MSComm1_OnComm);

    // Takes the focus during ISP DEMO runs; it must be focusable but shows nothing.
    Text1 = make_edit(this, QStringLiteral("Text1"));
    // A hidden control cannot hold the focus, so this one stays shown and is made invisible by its
    // style instead. Form_Load puts it last in the tab order.
    place_tw(Text1, 0, 0, 195, 270);
    Text1->setFrame(false);
    Text1->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // At 13 by 18 pixels from the corner it reaches over the edge of Frame1, which starts at 12,
    // 8. Placed behind its siblings, it takes no clicks meant for the frame.
    Text1->lower();
}

// Creates the timers and connects each to its handler. The handlers run from the event loop, so
// one can fire during an operation that pumps events; finish_unload stops them all before the port
// is closed for good.
void frmMain::build_timers() {
    Timer1 = new IspTimer(QStringLiteral("Timer1"), timing::kTimer1Ms, false, this);
    Timer3 = new IspTimer(QStringLiteral("Timer3"), timing::kDeferredSaveMs, true, this);
    Timer4 = new IspTimer(QStringLiteral("Timer4"), timing::kFailureUnloadMs, true, this);
    Timer6 = new IspTimer(QStringLiteral("Timer6"), timing::kTimer6Ms, false, this);
    Timer7 = new IspTimer(QStringLiteral("Timer7"), timing::kTimer7Ms, false, this);
    Timer8 = new IspTimer(QStringLiteral("Timer8"), timing::kTimer8Ms, false, this);
    Timer9 = new IspTimer(QStringLiteral("Timer9"), timing::kConnectHintsMs, true, this);
    Timer10 = new IspTimer(QStringLiteral("Timer10"), timing::kCountdownStepMs, true, this);
    Timer11 = new IspTimer(QStringLiteral("Timer11"), timing::kEditConfirmationMs, true, this);
    Timer_beep = new IspTimer(QStringLiteral("Timer_beep"), timing::kBeepPauseMs, true, this);
    // Armed by the first close request in Form_QueryUnload, which cancels that close and leaves
    // the unload to this timer.
    TimerUnload = new IspTimer(QStringLiteral("TimerUnload"), timing::kDeferredUnloadMs, true, this);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(Timer3, &QTimer::timeout, this, &frmMain::Timer3_Timer);
    connect(Timer4, &QTimer::timeout, this, &frmMain::Timer4_Timer);
    connect(Timer6, &QTimer::timeout, this, &frmMain::Timer6_Timer);
    connect(Timer7, &QTimer::timeout, this, &frmMain::Timer7_Timer);
    connect(Timer8, &QTimer::timeout, this, &frmMain::Timer8_Timer);
    connect(Timer9, &QTimer::timeout, this, &frmMain::Timer9_Timer);
    connect(Timer10, &QTimer::timeout, this, &frmMain::Timer10_Timer);
    connect(Timer11, &QTimer::timeout, this, &frmMain::Timer11_Timer);
    connect(Timer_beep, &QTimer::timeout, this, &frmMain::Timer_beep_Timer);
    connect(TimerUnload, &QTimer::timeout, this, &frmMain::TimerUnload_Timer);
}

} // namespace isp
