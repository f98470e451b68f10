// The window's composition and its layout rules on resize, the pages and the option panel.
#include "support/window_fixture.h"
#include "image/hex_view_text.h"
#include "window/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace isp;
using qvx::rows_for_height_twips;

namespace {

QString u(const char *s) {
    return QString::fromUtf8(s);
}

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w = qvx_test::make_window(log);
        w->Form_Load();
        w->show();
        qvx_test::pump_for(20);
    }
    void open_file(const char *name) {
        const QString path = QStringLiteral(QVX_TEST_DATA "/firmware/") + QLatin1String(name);
        w->seams.open_file_name = [path](const QString &, const QString &, const QString &) { return path; };
        w->comLoadFile_Click();
        qvx_test::pump_for(10);
        ASSERT_EQ(w->file_loaded, kSet) << name;
    }
    void resize_tw(int width, int height) {
        w->resize(px(width), px(height));
        qvx_test::pump_for(10);
    }
    qvx_test::SeamLog log;
    std::unique_ptr<frmMain> w;
};

TEST_F(LayoutTest, StepsAndPagesCarryTheirCaptions) {
    EXPECT_EQ(w->Frame1->title(), u("Step1/步骤1: Select MCU Type  选择单片机型号"));
    EXPECT_EQ(w->Frame5->title(), u("Step2/步骤2: Open File / 打开文件"));
    EXPECT_EQ(w->Frame3->title(), u("Step3/步骤3: Select COM Port,Max Baud/选择串行口,最高波特率"));
    EXPECT_EQ(w->Frame2->title(), u("Step4/步骤4: Double Speed  设置双倍速, 缺省为普通速度"));
    EXPECT_EQ(w->Frame6->title(), u("Step5/步骤5: Download/下载  先点下载按钮再MCU上电复位-冷启动"));
    // Start-up restores the first model (QVX73C51KC), which has no soft-emulator image.
    const char *tabs[] = {"选项",     "自定义下载", "ISP DEMO", "检查MCU选项", "自动增量",
                          "脱机下载", "存储文件",   "硬件帮助", "_no_"};
    ASSERT_EQ(w->TabStrip1->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(w->TabStrip1->tabText(i), u(tabs[i])) << i;
    EXPECT_EQ(w->tab_index_for_key("softICE"), 8);
    EXPECT_EQ(w->tab_index_for_key("TJXZ"), 5);
    // Controls are found by the names the tool gives them.
    EXPECT_EQ(w->findChild<QPushButton *>("comDownload(1)"), w->comDownload[1]);
    EXPECT_EQ(w->findChild<QRadioButton *>("Option3(1)"), w->Option3[1]);
    EXPECT_EQ(w->findChild<QComboBox *>("cob_DEMO_UserCode_StopBits"), w->cob_DEMO_UserCode_StopBits);
    EXPECT_EQ(w->cobBaudMax->currentText(), "115200");
    // Page 1 is shown after start-up, and only page 1.
    EXPECT_TRUE(w->Frame12->isVisible());
    for (size_t i = 1; i < 9; ++i)
        EXPECT_FALSE(w->page_frames()[i]->isVisible()) << i;
}

// The rows of the hex view as the window shows them: each drawn row's address, whether the whole
// row lies inside the view, and whether the view has room for one more line below the last.
struct ShownRows {
    std::vector<std::string> addresses;
    bool all_inside = true;
    bool room_for_more = false;
};

ShownRows shown_rows(const frmMain &w) {
    ShownRows r;
    QPlainTextEdit *view = w.txtBuffer2;
    QRect last; // the last row's line, in the view
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().trimmed().isEmpty())
            continue;
        last = view->cursorRect(QTextCursor(b));
        r.addresses.push_back(b.text().mid(1, 6).toStdString());
        r.all_inside = r.all_inside && last.top() >= 0 && last.bottom() < view->viewport()->height();
    }
    const int line = view->cursorRect(QTextCursor(view->document()->findBlockByNumber(1))).top() -
                     view->cursorRect(QTextCursor(view->document()->begin())).top();
    r.room_for_more = last.top() + 2 * line <= view->viewport()->height();
    return r;
}

// Whether the check sum box shows its sum, up to and with the "H", whole: where the box puts the
// text's first and that last character, measured from the caret it draws.
bool shows_whole_sum(QLineEdit *box) {
    box->grab(); // lays the text out as the box draws it
    const QString text = box->text();
    const QFontMetricsF fm(box->font());
    // The caret is drawn down the middle of the rectangle the box reports for it.
    const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const double start = caret.center().x() - fm.horizontalAdvance(text.left(box->cursorPosition()));
    const double end = start + fm.horizontalAdvance(text.left(text.indexOf(QLatin1Char('H')) + 1));
    const QRect room = box->contentsRect();
    return text.indexOf(QLatin1Char('H')) > 0 && start >= room.left() && end <= room.right() + 1;
}

TEST_F(LayoutTest, HexViewShowsEveryRowItDrawsAtTheDesignSizeAndAfterResizes) {
    resize_tw(12390, 8580);
    const std::vector<std::string> first20 = [] {
        std::vector<std::string> a;
        for (int r = 0; r < 20; ++r)
            a.push_back(QStringLiteral("%1").arg(r * 16, 6, 16, QLatin1Char('0')).toUpper().toStdString());
        return a;
    }();
    // At the design size, as started: 20 rows, 000000 to 000130, all seen, no empty row below.
    ShownRows rows = shown_rows(*w);
    EXPECT_EQ(rows.addresses, first20);
    EXPECT_TRUE(rows.all_inside);
    EXPECT_FALSE(rows.room_for_more);

    // The same after a file loads.
    open_file("srec_16.hex");
    ASSERT_GT(w->file_end, 0x140);
    rows = shown_rows(*w);
    EXPECT_EQ(rows.addresses, first20);
    EXPECT_TRUE(rows.all_inside);
    EXPECT_FALSE(rows.room_for_more);

    // A resize draws the rows the view then holds, by the row rule of the render target, from the
    // same first row: all of them seen, none left out.
    for (const int h : {9600, 12000, 7200, 6000, 10500, 8580}) {
        resize_tw(12390, h);
        rows = shown_rows(*w);
        EXPECT_EQ(static_cast<int32_t>(rows.addresses.size()), rows_for_height_twips(height_tw(w->txtBuffer)))
            << h;
        EXPECT_EQ(rows.addresses.empty() ? std::string() : rows.addresses.front(), "000000") << h;
        EXPECT_TRUE(rows.all_inside) << h;
        EXPECT_FALSE(rows.room_for_more) << h;
    }
    EXPECT_EQ(rows.addresses, first20);
}

TEST_F(LayoutTest, CheckSumBoxShowsTheWholeSum) {
    resize_tw(12390, 8580);
    for (const char *file : {"srec_16.hex", "blink.bin"}) {
        open_file(file);
        EXPECT_TRUE(shows_whole_sum(w->txtFileCheckSum))
            << file << " " << w->txtFileCheckSum->text().toStdString();
    }
}

TEST_F(LayoutTest, ResizeFollowsTheLayoutRules) {
    resize_tw(15000, 10500);
    const int H = height_tw(w.get()) + 300; // the rules count a title bar in the height
    EXPECT_EQ(top_tw(w->Frame5), 1140);
    EXPECT_EQ(top_tw(w->Frame3), 2340);
    EXPECT_EQ(left_tw(w->Frame7), 5880);
    EXPECT_NEAR(top_tw(w->TabStrip1), H - 3840 - 600, 15);
    EXPECT_NEAR(width_tw(w->Frame7), width_tw(w.get()) - 5890 - 200, 30);
    EXPECT_EQ(w->TabStrip1->width(), w->Frame7->width());
    EXPECT_NEAR(w->Picture1->width(), w->TabStrip1->width() - px(50), 1);
    // The render target lies where the visible view is; its height gives the rows the view shows.
    EXPECT_EQ(w->txtBuffer->pos(), w->txtBuffer2->pos());
    EXPECT_EQ(w->txtBuffer->width(), w->txtBuffer2->width());
    EXPECT_EQ(rows_for_height_twips(height_tw(w->txtBuffer)), w->hex_view_rows_shown());
    EXPECT_NEAR(height_tw(w->txtBuffer2), height_tw(w->Frame7) - 380, 15);
    EXPECT_NEAR(top_tw(w->labWrite_OK_Count), H - 800, 15);
    EXPECT_EQ(w->Frame8->geometry(), w->Frame10->geometry());
    EXPECT_EQ(w->Frame8->geometry(), w->Frame12->geometry());
}

TEST_F(LayoutTest, ShrinkingSnapsBackToTheSmallestSize) {
    resize_tw(300, 300);
    EXPECT_GE(width_tw(w.get()), 1000);
    EXPECT_GE(height_tw(w.get()), 800);
}

TEST_F(LayoutTest, NarrowWindowKeepsTheHexViewWidth) {
    resize_tw(12000, 9000);
    const int hex_width = w->Frame7->width();
    const int view_width = w->txtBuffer->width();
    resize_tw(8000, 9000); // not wider than 8255
    EXPECT_EQ(w->Frame7->width(), hex_width);
    EXPECT_EQ(w->txtBuffer->width(), view_width);
    resize_tw(9000, 9000); // wider: the hex view follows the right edge
    EXPECT_NEAR(width_tw(w->Frame7), width_tw(w.get()) - 5890 - 200, 30);
}

TEST_F(LayoutTest, NoTabShowsNoPage) {
    w->TabStrip1->setCurrentIndex(3);
    ASSERT_TRUE(w->Frame4->isVisible());
    w->set_tab_caption("ISP DEMO", "_no_");
    w->TabStrip1->setCurrentIndex(2);
    EXPECT_TRUE(w->Frame4->isVisible());
    EXPECT_FALSE(w->Frame11->isVisible());
    EXPECT_EQ(w->TabStrip1->currentIndex(), 3);
}

TEST_F(LayoutTest, OptionPanelPerFamily) {
    // A model selection resets the choices to the family's defaults, even over "YES".
    w->model_family = 0;
    w->layout_option_panel();
    w->Option0[0]->setChecked(true);
    w->layout_option_panel();
    EXPECT_TRUE(w->Option0[1]->isChecked());
    EXPECT_FALSE(w->Option0[0]->isChecked());
    EXPECT_TRUE(w->LabOptionC[0]->isVisible());
    EXPECT_EQ(w->LabOptionC[0]->text(), u("注:一旦烧录双倍速,由编程器擦除整个芯片才可恢复为单倍速"));
    EXPECT_FALSE(w->LabOptionC[1]->isVisible());
    EXPECT_FALSE(w->Label7->isVisible());
    EXPECT_FALSE(w->Picture2[1]->isVisible());

    w->model_family = 1;
    w->layout_option_panel();
    EXPECT_EQ(w->LabOption[0]->text(), u("双倍速、加密位只能由编程器擦除、读、写。"));
    EXPECT_TRUE(w->LabOption[0]->isVisible());
    for (int r = 0; r < 8; ++r)
        for (QRadioButton *b : w->OptionRow(r)) {
            EXPECT_FALSE(b->isVisible());
            EXPECT_FALSE(b->isChecked());
        }
    EXPECT_FALSE(w->LabOptionC[0]->isVisible());

    w->model_family = 2;
    w->layout_option_panel();
    EXPECT_TRUE(w->Option0[1]->isChecked());
    EXPECT_TRUE(w->Option1[0]->isChecked());
    EXPECT_EQ(w->Option1[0]->text(), "1/2 gain");
    EXPECT_EQ(w->Option1[1]->text(), "full gain");
    EXPECT_EQ(w->LabOption[1]->text(), " OSCDN (OSC Control):");
    EXPECT_TRUE(w->Label7->isVisible());
    for (int r = 2; r < 8; ++r)
        EXPECT_FALSE(w->Picture2[static_cast<size_t>(r)]->isVisible());
}

} // namespace
