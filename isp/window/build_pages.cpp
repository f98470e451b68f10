// The tab strip and its nine pages, stacked in Picture1; TabStrip1_Click shows one at a time.
#include "window/frmMain.h"

#include "window/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace isp {

namespace {

// Creates the tab bar and, under the common parent Picture1, one frame of controls for each tab.
// build_pages makes the bar and Picture1 first, then calls one builder per page in tab order;
// seven of these builders stack rows in a column layout, while the chip test page places its
// controls by coordinates. Controls that other code needs are stored in frmMain members, and fixed
// texts are left to their parent frame. The builders set starting values but connect no signals of
// the controls, so only the tab bar reacts to the user after this code has run.
QString u(const char *s) {
    return QString::fromUtf8(s);
}

// Passing w to the constructor installs the layout on it, so w must not have a layout yet. The
// tight margins and the one-pixel spacing are defaults that a crowded page may lower afterwards,
// as two of the builders do with setSpacing(0).
QVBoxLayout *column(QWidget *w) {
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(1);
    return v;
}

// The new layout has no owner until addLayout hands it to the column. Widgets put into the
// returned row later are laid out inside the column's widget, so callers should create them with
// that same frame as parent.
QHBoxLayout *row(QVBoxLayout *col) {
    auto *h = new QHBoxLayout;
    h->setSpacing(4);
    col->addLayout(h);
    return h;
}

// A pair (or more) of exclusive choices in a container of their own.
QWidget *choice_box(QWidget *parent, const QString &name, std::initializer_list<QRadioButton **> targets,
                    std::initializer_list<std::pair<const char *, const char *>> items) {
    // Radio buttons exclude each other among siblings of one parent. Without a box of its own,
    // choosing an answer in one row of a page would clear the answer in another row.
    auto *box = new QWidget(parent);
    if (!name.isEmpty())
        box->setObjectName(name);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    // Targets and items are matched by position: the first item's button goes to the first target,
    // and so on. The iterator is not checked against its end, so there must be at least as many
    // targets as items. Each target is the address of a member pointer, which stays unset until
    // this loop has run.
    auto target = targets.begin();
    for (const auto &[object_name, caption] : items) {
        auto *b = make_radio(box, u(object_name), u(caption));
        h->addWidget(b);
        **target++ = b;
    }
    // The stretch takes the spare width, so the buttons stay together at the left.
    h->addStretch();
    return box;
}

// At namespace scope the arrays behind these lists live as long as the program, so they can be
// handed to make_combo at any later time.
const std::initializer_list<const char *> kRates12 = {"115200", "57600", "38400", "28800", "19200", "14400",
                                                      "12800",  "11520", "9600",  "4800",  "2400",  "1200"};
// The list above without 12800, 11520 and 1200. The same rate can therefore have a different index
// in the two lists: 9600 is entry 8 above and entry 6 here. Carry a choice from one combo to the
// other by its text, not by its index.
const std::initializer_list<const char *> kRates9 = {"115200", "57600", "38400", "28800", "19200",
                                                     "14400",  "9600",  "4800",  "2400"};
// The entries are plain captions in display order. Inserting one in the middle shifts the index of
// those after it, which matters to code that selects by number.
const std::initializer_list<const char *> kParity = {"Even", "Odd", "None"};
const std::initializer_list<const char *> kDataBits = {"8", "7", "6", "5"};
const std::initializer_list<const char *> kStopBits = {"1", "1.5", "2"};

} // namespace

// Has to run before anything touches the pages' controls, since the member pointers are filled in
// here and in the builders it calls.
void frmMain::build_pages() {
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->setExpanding(false);
    TabStrip1->setDrawBase(true);
    const struct {
        const char *caption;
        const char *key;
    } tabs[9] = {{"选项", "options"},
                 {"自定义下载", "user_code"},
                 {"ISP DEMO", "ISP DEMO"},
                 {"检查MCU选项", ""},
                 {"自动增量", ""},
                 {"脱机下载", "TJXZ"},
                 {"存储文件", "store_buffer"},
                 {"硬件帮助", ""},
                 {"仿真芯片", "softICE"}};
    // The tabs are added before currentChanged is connected. The first tab added to an empty bar
    // becomes current and emits that signal, which would otherwise call TabStrip1_Click while the
    // page frames do not exist yet.
    for (const auto &t : tabs) {
        const int i = TabStrip1->addTab(u(t.caption));
        // The key stays with the tab when its caption changes. enable_setup_controls names two
        // tabs by the same strings, "softICE" and "ISP DEMO", so a key changed here must be
        // changed there too. Three tabs have an empty key and cannot be told apart by it.
        TabStrip1->setTabData(i, u(t.key));
    }
    // The index counts from zero in the table above, so 2 is the "ISP DEMO" tab; a tab inserted
    // before it would shift the tip to the wrong one.
    TabStrip1->setTabToolTip(2, u("ISP DEMO 是下载示例程序"));
    // A click on the tab that is already current does not emit currentChanged, so that case calls
    // TabStrip1_Click directly. For another tab, setCurrentIndex emits the signal and the
    // connection below makes the call, so one click gives one call: from tab 0, clicking 2 goes
    // through the signal, and clicking 2 again goes the direct way. An index of -1 means the click
    // hit no tab and is ignored.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index != TabStrip1->currentIndex())
            TabStrip1->setCurrentIndex(index);
        else if (index >= 0)
            TabStrip1_Click();
    });
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) { TabStrip1_Click(); });

    // Must exist before the builders below, as each of them parents its frame to it.
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));

    build_page_options();
    build_page_user_code();
    build_page_demo();
    build_page_test_option();
    build_page_auto_increase();
    build_page_offline_board();
    build_page_store_file();
    build_page_hardware_help();
    build_page_soft_ice();
}

// Fills the options page. In the two YES/NO pairs held in arrays, index 0 is YES and index 1 is
// NO; the other pairs have one named member per button.
void frmMain::build_page_options() {
    Frame12 = make_frame(Picture1, QStringLiteral("Frame12"), QString());
    auto *col = column(Frame12);
    add_lines(col, Frame12, {"以下功能单片机底层软件固件版本号 2.8x 以上才有效"});
    auto *r1 = row(col);
    r1->addWidget(make_label(Frame12, u("下次冷启动必须 P1.0,P1.1=0,0 才判是否下载程序 ")));
    r1->addWidget(choice_box(Frame12, QStringLiteral("picShot_P10_P11"),
                             {&optShot_P10_P11_to_GND[0], &optShot_P10_P11_to_GND[1]},
                             {{"optShot_P10_P11_to_GND(0)", "YES"}, {"optShot_P10_P11_to_GND(1)", "NO"}}));
    // The check has to follow choice_box, which is what fills the pointer. Both array pairs start
    // at NO, while the extended RAM, watchdog and beep choices below start at their second, second
    // and first button.
    optShot_P10_P11_to_GND[1]->setChecked(true);
    auto *r2 = row(col);
    r2->addWidget(make_label(Frame12, u("下次下载用户应用程序时将数据 Flash 区一并擦除")));
    r2->addWidget(choice_box(Frame12, QStringLiteral("picErase_data"),
                             {&opt_erase_data[0], &opt_erase_data[1]},
                             {{"opt_erase_data(0)", "YES"}, {"opt_erase_data(1)", "NO"}}));
    opt_erase_data[1]->setChecked(true);

    add_lines(col, Frame12, {"以下功能仅针对 QVX73C51KC/KD+ 系列单片机新版本C版有效", "2005年6月以后供货"});
    auto *r3 = row(col);
    r3->addWidget(make_label(Frame12, u("内部扩展AUX-RAM:")));
    // The container is kept in a member as well as its buttons, so the whole choice can be handled
    // as one widget; the two pairs above keep only their buttons.
    picExtRAM = choice_box(Frame12, QStringLiteral("picExtRAM"), {&optAUX_RAM_NO, &optAUX_RAM_YES},
                           {{"optAUX_RAM_NO", "禁止访问"}, {"optAUX_RAM_YES", "允许访问(强烈推荐)"}});
    r3->addWidget(picExtRAM);
    optAUX_RAM_YES->setChecked(true);
    auto *r4 = row(col);
    r4->addWidget(make_label(Frame12, u("用户软件启动内部看门狗后")));
    picWDT =
        choice_box(Frame12, QStringLiteral("picWDT"), {&optRST_CLOSE_WDT_NO, &optRST_CLOSE_WDT_YES},
                   {{"optRST_CLOSE_WDT_NO", "只有停电关看门狗"}, {"optRST_CLOSE_WDT_YES", "复位关看门狗"}});
    r4->addWidget(picWDT);
    optRST_CLOSE_WDT_YES->setChecked(true);

    auto *r5 = row(col);
    r5->addWidget(make_label(Frame12, u("下载成功声音提示:")));
    picBeep = choice_box(Frame12, QStringLiteral("picBeep"), {&optBeepYes, &optBeepNo},
                         {{"optBeepYes", "YES"}, {"optBeepNo", "NO"}});
    r5->addWidget(picBeep);
    r5->addWidget(make_label(Frame12, u("重复下载间隔时间(秒)")));
    // The seconds run downwards, so the index is not the delay: entry 0 is 9 seconds and entry 7
    // is 2, which makes the delay 9 minus the index.
    comDalay_ReDownLoad =
        make_combo(Frame12, QStringLiteral("comDalay_ReDownLoad"), {"9", "8", "7", "6", "5", "4", "3", "2"});
    r5->addWidget(comDalay_ReDownLoad);
    r5->addStretch();
    optBeepYes->setChecked(true);
    cekReloadFile = make_check(Frame12, QStringLiteral("cekReloadFile"),
                               u("每次下载前自动刷新已打开在缓冲区的文件，方便调试使用"));
    col->addWidget(cekReloadFile);
    // Takes the spare height; without it the rows would be spread over the whole page.
    col->addStretch();
}

// Fills the custom download page: the serial format of the command, the command bytes as
// hexadecimal text with the send button, and the help lines.
void frmMain::build_page_user_code() {
    Frame8 = make_frame(Picture1, QStringLiteral("Frame8"),
                        u("自定义下载是为了实现用户程序运行中,不停电下载,无需冷启动"));
    auto *col = column(Frame8);
    col->setSpacing(0); // ten lines of help below the command: the page has no room to spare
    auto *r1 = row(col);
    r1->addWidget(make_label(Frame8, u("波特率")));
    cobUserCodeBaud = make_combo(Frame8, QStringLiteral("cobUserCodeBaud"), kRates12);
    r1->addWidget(cobUserCodeBaud);
    r1->addWidget(make_label(Frame8, u("奇偶位")));
    cobUserCodeParity = make_combo(Frame8, QStringLiteral("cobUserCodeParity"), kParity);
    r1->addWidget(cobUserCodeParity);
    r1->addWidget(make_label(Frame8, u("数据位")));
    cobUserCodeDataBits = make_combo(Frame8, QStringLiteral("cobUserCodeDataBits"), kDataBits);
    r1->addWidget(cobUserCodeDataBits);
    r1->addWidget(make_label(Frame8, u("停止位")));
    cobUserCodeStopBits = make_combo(Frame8, QStringLiteral("cobUserCodeStopBits"), kStopBits);
    r1->addWidget(cobUserCodeStopBits);
    r1->addStretch();
    auto *r2 = row(col);
    // The two halves of the caption are stacked in a small column of their own, so that they stand
    // beside the edit box as one item of the row.
    auto *heads = new QVBoxLayout;
    heads->setSpacing(0);
    add_lines(heads, Frame8, {"自定义下载", "命令(HEX)"});
    r2->addLayout(heads);
    txtUserCode = new QPlainTextEdit(Frame8);
    txtUserCode->setObjectName(QStringLiteral("txtUserCode"));
    // Sample text that shows two accepted-looking layouts, bytes with spaces and bytes run
    // together. The editor stores line ends as paragraph breaks, so reading the text back gives
    // "\n" and not "\r\n", and the trailing one leaves an empty last line that a reader of the
    // field has to cope with.
    txtUserCode->setPlainText(u("12 34 56 78 90 AB CD EF 1234567890ABCDEF\r\n"));
    txtUserCode->setFixedHeight(34);
    // The stretch factor gives the edit box the width left over by the caption and the button.
    r2->addWidget(txtUserCode, 1);
    comSendUserCode = make_button(Frame8, QStringLiteral("comSendUserCode"), u("发送"));
    r2->addWidget(comSendUserCode);
    add_lines(col, Frame8,
              {"1.首先在用户应用程序中添加接收自定义下载命令的程序",
               "2.用户程序收到自定义下载命令后延时1秒,再软复位到系统ISP程序区",
               "3.软复位到系统ISP区命令:MOV ISP_CONTR,#60H;ISP_CONTR地址在E7H",
               "4.含自定义下载命令用户程序,先用老方式下载(注意前1页选项设置)",
               "5.如上次下载已经设置成冷启动不需要P1.0,P1.1同时接地就能ISP",
               "下载的单片机, 不需要关心POF的值 ",
               "6.如已设置成下次冷启动需P1.0,P1.1同时接地才能ISP下载的单片机",
               "a)如自定义下载不需P1.0,P1.1=0,0 则在软复位到ISP程序区之前",
               "先将上电标志位POF清为0. b) 如自定义下载需P1.0,P1.1=0,0 ",
               "则在软复位到ISP程序区之前应保持上电标志位POF置为1"});
    col->addStretch();
}

// Fills the demo page, which needs two serial formats: one for the download itself and one for the
// command that is sent ahead of it when the check box is ticked.
void frmMain::build_page_demo() {
    Frame11 = make_frame(Picture1, QStringLiteral("Frame11"), QString());
    const QString tip = u(" ISP DEMO 是下载示例程序");
    auto *col = column(Frame11);
    // Builds one caption row and one row of four combos. The combo parameters are references to
    // pointers, so the assignments inside set the frmMain members that the caller names; passed by
    // value, the members would stay unset.
    auto serial_row = [&](const char *title, QComboBox *&baud, QComboBox *&parity, QComboBox *&data,
                          QComboBox *&stop, const char *prefix) {
        auto *head = row(col);
        head->addWidget(make_label(Frame11, u(title)));
        for (const char *h : {"波特率", "奇偶位", "数据位", "停止位"})
            head->addWidget(make_label(Frame11, u(h)));
        head->addStretch();
        auto *r = row(col);
        r->addSpacing(60);
        // The object name is the prefix plus a suffix, so "cob_DEMO_DownLoad_" and "Baud" give
        // "cob_DEMO_DownLoad_Baud", the same as the member. Both must be renamed together to keep
        // that match.
        baud = make_combo(Frame11, u(prefix) + QStringLiteral("Baud"), kRates9);
        parity = make_combo(Frame11, u(prefix) + QStringLiteral("Parity"), kParity);
        data = make_combo(Frame11, u(prefix) + QStringLiteral("DataBits"), kDataBits);
        stop = make_combo(Frame11, u(prefix) + QStringLiteral("StopBits"), kStopBits);
        // The list copies the pointers, so it can only be built after the four assignments above.
        for (QComboBox *c : {baud, parity, data, stop}) {
            c->setToolTip(tip);
            r->addWidget(c);
        }
        r->addStretch();
    };
    serial_row("ISP Demo下载程序通讯格式:", cob_DEMO_DownLoad_Baud, cob_DEMO_DownLoad_Parity,
               cob_DEMO_DownLoad_DataBits, cob_DEMO_DownLoad_StopBits, "cob_DEMO_DownLoad_");
    che_Demo_DownLoad = make_check(Frame11, QStringLiteral("che_Demo_DownLoad"), u("发送自定义下载命令"));
    che_Demo_DownLoad->setToolTip(tip);
    col->addWidget(che_Demo_DownLoad);
    serial_row("发送自定义下载命令格式:", cob_DEMO_UserCode_Baud, cob_DEMO_UserCode_Parity,
               cob_DEMO_UserCode_DataBits, cob_DEMO_UserCode_StopBits, "cob_DEMO_UserCode_");
    auto *r = row(col);
    auto *heads = new QVBoxLayout;
    heads->setSpacing(0);
    add_lines(heads, Frame11, {"自定义", "下载命令"});
    r->addLayout(heads);
    txt_DEMO_UserCode = new QPlainTextEdit(Frame11);
    txt_DEMO_UserCode->setObjectName(QStringLiteral("txt_DEMO_UserCode"));
    txt_DEMO_UserCode->setToolTip(tip);
    txt_DEMO_UserCode->setFixedHeight(34);
    r->addWidget(txt_DEMO_UserCode, 1);
    auto *buttons = row(col);
    com_Demo_DownLoad = make_button(Frame11, QStringLiteral("com_Demo_DownLoad"), u("下  载"));
    com_Demo_Re_DownLoad = make_button(Frame11, QStringLiteral("com_Demo_Re_DownLoad"), u("重复下载"));
    com_Demo_Stop = make_button(Frame11, QStringLiteral("com_Demo_Stop"), u("停  止"));
    // Nothing is running when the page is built. set_button_state enables this button in states 2,
    // 20, 4 and 6 and disables it again in state 3.
    com_Demo_Stop->setEnabled(false);
    for (QPushButton *b : {com_Demo_DownLoad, com_Demo_Re_DownLoad, com_Demo_Stop}) {
        b->setToolTip(tip);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    col->addStretch();
}

// Fills the chip test page without a layout; left, top, width and height are given for each
// control.
void frmMain::build_page_test_option() {
    // Placed in twips like the result labels, which the chip report moves to their tops and
    // widths: a layout would not know where they go and would lay the button over them.
    Frame4 = make_frame(Picture1, QStringLiteral("Frame4"), QString());
    place_tw(make_label(Frame4, u("Only test MCU Option and Firmware Version.")), 240, 120, 5600, 225);
    place_tw(make_label(Frame4, u("仅检测单片机内部选项、固件版本号，不会擦除、修改任何单元。")), 240, 360,
             5600, 225);
    // LabLock(0) carries a fixed caption; (1)..(8) are filled and moved by the chip report, (2)
    // 230 below (1) even when (1) stays hidden, so (1) starts where the letter "C" report puts it.
    LabLock[0] = make_label(Frame4, QString(), QStringLiteral("LabLock(0)"));
    place_tw(LabLock[0], 800, 600, 4900, 225);
    LabLock[0]->hide();
    // Rows are 230 apart and 225 high, so neighbours do not touch: label 1 starts at 700, label 2
    // at 930 and label 8 at 700 + 7 * 230 = 2310. That one ends at 2535, above the button at 2640;
    // a ninth row would start at 2540 and run into it.
    for (int i = 1; i <= 8; ++i) {
        QLabel *l = make_label(Frame4, QString(), QStringLiteral("LabLock(%1)").arg(i));
        place_tw(l, 800, 700 + (i - 1) * 230, 4900, 225);
        // Hidden until there is a result to show, so the page starts without empty rows.
        l->hide();
        LabLock[static_cast<size_t>(i)] = l;
    }
    comReadChipLock =
        make_button(Frame4, QStringLiteral("comReadChipLock"), u("Test Option / 检查 MCU 固件版本号及选项"));
    place_tw(comReadChipLock, 240, 2640, 4200, 375);
    place_tw(make_label(Frame4, u("先点击检查按钮再给 MCU 上电复位-冷启动")), 240, 3060, 5600, 225);
}

// Fills the serial number page. The field indexes are those page_settings reads: 0 address, 1
// length, 2 next value, 3 increment.
void frmMain::build_page_auto_increase() {
    fraAuto_Increase = make_frame(Picture1, QStringLiteral("fraAuto_Increase"), QString());
    auto *col = column(fraAuto_Increase);
    add_lines(col, fraAuto_Increase, {"自动增量可以给 MCU 及产品编号", "改变以下参数后请重新打开文件"});
    cheAuto_Increase = make_check(fraAuto_Increase, QStringLiteral("cheAuto_Increase"), u("启用自动增量"));
    // A copy of the check box's own font is changed, so family and size stay as they are and only
    // the weight differs.
    QFont bold = cheAuto_Increase->font();
    bold.setBold(true);
    cheAuto_Increase->setFont(bold);
    col->addWidget(cheAuto_Increase);
    // All four fields are created before the rows are filled, because they are shown in the order
    // 0, 1, 3, 2. Qt's default tab order follows creation, so the Tab key goes by index and not by
    // position.
    for (int i = 0; i < 4; ++i)
        texAuto_Increase[static_cast<size_t>(i)] =
            make_edit(fraAuto_Increase, QStringLiteral("texAuto_Increase(%1)").arg(i));
    auto *r1 = row(col);
    r1->addWidget(make_label(fraAuto_Increase, u("存放地址(HEX)")));
    r1->addWidget(texAuto_Increase[0]);
    r1->addWidget(make_label(fraAuto_Increase, u("字节数")));
    r1->addWidget(texAuto_Increase[1]);
    r1->addWidget(make_label(fraAuto_Increase, u("增量")));
    r1->addWidget(texAuto_Increase[3]);
    auto *r2 = row(col);
    r2->addWidget(make_label(fraAuto_Increase, u("下一个值(10进制)")));
    r2->addWidget(texAuto_Increase[2]);
    r2->addStretch();
    auto *r3 = row(col);
    r3->addWidget(make_label(fraAuto_Increase, u("下一个值存储格式:")));
    // The order of the three buttons is fixed by SerialFormat, whose value
    // load_auto_increase_settings uses as an index into this array.
    r3->addWidget(choice_box(fraAuto_Increase, QStringLiteral("picAuto_Increase"),
                             {&optAuto_Increase[0], &optAuto_Increase[1], &optAuto_Increase[2]},
                             {{"optAuto_Increase(0)", "16进制"},
                              {"optAuto_Increase(1)", "十进制"},
                              {"optAuto_Increase(2)", "ASCII码"}}));
    // Only a starting point, replaced when load_auto_increase_settings checks the stored format.
    optAuto_Increase[0]->setChecked(true);
    col->addStretch();
}

// Fills the page for the offline download board. Unlike on the other pages, the help lines are
// kept in labTJXZ, so they can be reached one by one later.
void frmMain::build_page_offline_board() {
    Frame18 = make_frame(Picture1, QStringLiteral("Frame18"), u("脱机下载板可代替计算机进行下载工作"));
    auto *col = column(Frame18);
    auto *r = row(col);
    Label8 = make_label(Frame18, u("脱机下载板下载数限量:"), QStringLiteral("Label8"));
    r->addWidget(Label8);
    txt_download_max = make_edit(Frame18, QStringLiteral("txt_download_max"), QStringLiteral("1"));
    r->addWidget(txt_download_max);
    comTJXZ = make_button(Frame18, QStringLiteral("comTJXZ"), u("下载用户应用程序"));
    r->addWidget(comTJXZ);
    r->addStretch();
    // The size 11 is repeated in the loop below and must fit labTJXZ; a line added here needs all
    // three changed.
    const char *const lines[11] = {"用于批量生产或现场升级应用程序。使用时必须先将应用程序",
                                   "和选项下载到脱机下载板,再由脱机下载板下载到目的单片机中。",
                                   "1.先选择(目的)单片机型号,打开文件和正确设置步骤3、4 的内容。",
                                   "2.正确设置本文件夹“选项”页(第一页)的内容。",
                                   "3.输入本页的下载数限量。",
                                   "4.拔掉脱机下载板上右下角的2个跳线(CN4),接好通讯电缆(USB2)。",
                                   "暂时不要给脱机下载板上电。",
                                   "5.点击本页\"下载用户应用程序\"按钮,出现上电提示后给下载板上电。",
                                   "6.下载完毕后先断电，移除通讯电缆，重新接上右下角的2个跳线。",
                                   "7.将目的单片机安装到锁紧座上(U1-Socket),上电(不能接通讯电缆)",
                                   "8.请用户注意对脱机下载板的管理。"};
    for (int i = 0; i < 11; ++i) {
        QLabel *l = make_label(Frame18, u(lines[i]), QStringLiteral("labTJXZ(%1)").arg(i));
        // A fixed height makes the block predictable: eleven lines of 14 pixels with ten gaps of 1
        // take 164 pixels, whatever height the font would ask for.
        l->setFixedHeight(14);
        labTJXZ[static_cast<size_t>(i)] = l;
        col->addWidget(l);
    }
    labTJXZ[6]->setIndent(px(150)); // a second line of step 4, under its text
    com_TJXZ_help = make_button(Frame18, QStringLiteral("com_TJXZ_help"), u("详细帮助"));
    auto *r2 = row(col);
    r2->addWidget(com_TJXZ_help);
    r2->addStretch();
    col->addStretch();
}

// Fills the page that stores a part of the buffer in a file. The start address begins at 0, but
// the length begins empty, so code reading it must expect an empty text.
void frmMain::build_page_store_file() {
    Frame9 = make_frame(Picture1, QStringLiteral("Frame9"), QString());
    auto *col = column(Frame9);
    auto *r1 = row(col);
    r1->addWidget(make_label(Frame9, u("Start Address/起始地址")));
    txt_Start_Address = make_edit(Frame9, QStringLiteral("txt_Start_Address"), QStringLiteral("0"));
    r1->addWidget(txt_Start_Address);
    auto *r2 = row(col);
    r2->addWidget(make_label(Frame9, u("length/长度(HEX)")));
    txt_length = make_edit(Frame9, QStringLiteral("txt_length"));
    r2->addWidget(txt_length);
    auto *r3 = row(col);
    comStoreFile = make_button(Frame9, QStringLiteral("comStoreFile"), u("Store File/存文件"));
    r3->addWidget(comStoreFile);
    r3->addStretch();
    col->addStretch();
}

// Shows fixed text only; the frame is the one thing kept in a member.
void frmMain::build_page_hardware_help() {
    fraAboutHardWare = make_frame(Picture1, QStringLiteral("fraAboutHardWare"), QString());
    auto *col = column(fraAboutHardWare);
    // Fifteen lines share this page, so the default gap between rows is dropped.
    col->setSpacing(0);
    add_lines(col, fraAboutHardWare,
              {"About ISP Hardware.  下载完毕后不占用任何资源 ",
               "1. MCU RXD(P3.0) ------ RS232 ------ PC TXD (COM Port Pin3)",
               "2. MCU TXD(P3.1) ------ RS232 ------ PC RXD (COM Port Pin2)",
               "3. MCU GND       ------------------- PC GND (COM Port Pin5)",
               "4. RS-232: You can select QVX232/QVX3232, MAX232/3232 ...",
               "5. If use 73LE516AD/X2 series,need P1.0,P1.1 short to ground",
               "冷启动:单片机彻底没电, 给其上电复位称为冷启动。",
               "注意:单片机系统有时瞬间的停电,因单片机系统滤波电容的电没有完",
               "全放光, 或单片机内部的电没有完全放光，这时给单片机系统上",
               "电,不能满足冷启动条件,必须等到单片机彻底没电再上电复位。",
               "ISP:凡能实现在用户系统上直接更新单片机内部程序的功能就叫ISP",
               "ISP的好处:无需反复插拔单片机,无需昂贵的编程器,甚至不需仿真器,",
               "就可直接开发用户程序,下载用户程序直接看结果，达到调试目的。",
               "IAP:凡用户程序运行时，能将内部部分专用 Flash 当作 EEPROM",
               "使用,实现停电后保存数据的功能，就叫 IAP。"});
    col->addStretch();
}

// Fills the page for turning a chip into a software emulator.
void frmMain::build_page_soft_ice() {
    Frame10 = make_frame(Picture1, QStringLiteral("Frame10"), QString());
    auto *col = column(Frame10);
    auto *title = make_label(Frame10, u("只有 QVX73C/LV516KD、QVX73C/LV58KD 可设置成软仿真芯片"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    col->addWidget(title);
    add_lines(col, Frame10, {"\u3000把 MCU 设置成软仿真芯片, 只能用 Keil C 仿真(不推荐)。"});
    // Its enabled state belongs to the setup controls: disable_setup_controls turns it off, and
    // enable_setup_controls turns it on only while softice_allowed is set.
    comDownSoft_ICE = make_button(Frame10, QStringLiteral("comDownSoft_ICE"), u("Down SoftICE/下载 SoftICE"));
    auto *r = row(col);
    r->addWidget(comDownSoft_ICE);
    r->addStretch();
    col->addStretch();
}

} // namespace isp
