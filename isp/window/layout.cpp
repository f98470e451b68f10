// Window layout on resize, page switching and the Step 4 option panel.
#include "window/frmMain.h"

#include "window/controls.h"

#include <QFontMetricsF>
#include <QtMath>
#include <QGroupBox>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>

namespace isp {

namespace {

QString u(const char *s) {
    return QString::fromUtf8(s);
}

constexpr int kMinWidth = 1000;
constexpr int kMinHeight = 800;
// The tab strip's area: its row of tabs on top, the pages (Picture1) below. The tab bar itself is
// only as tall as its row, so its scroll arrows stay in the row.
constexpr int kTabStripHeight = 3840;
// The layout rules measure the window's height with its title bar and borders, as the old
// window's height was; Qt gives the height inside them. The rules get the inside height plus a
// title bar, so what they anchor to the lower edge sits as low as they meant, and the hex view
// holds 20 rows at the design size.
constexpr int kTitleBarHeight = 300;

} // namespace

void frmMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize() {
    if (isMinimized())
        return;
    // The window never gets smaller than 1000 x 800.
    if (width_tw(this) < kMinWidth || height_tw(this) < kMinHeight) {
        resize(std::max(width(), px(kMinWidth) + 1), std::max(height(), px(kMinHeight) + 1));
    }
    const int W = width_tw(this);
    const int H = height_tw(this) + kTitleBarHeight;

    // Steps column.
    set_left_tw(Frame1, 180);
    set_top_tw(Frame1, 120);
    set_width_tw(Frame1, 5595);
    for (QWidget *f : {static_cast<QWidget *>(Frame2), static_cast<QWidget *>(Frame3),
                       static_cast<QWidget *>(Frame5), static_cast<QWidget *>(Frame6)}) {
        set_width_tw(f, width_tw(Frame1));
        set_left_tw(f, left_tw(Frame1));
    }
    set_height_tw(Frame2, 900);
    set_top_tw(Frame5, 1140);
    set_top_tw(Frame3, 2340);
    set_top_tw(Frame2, 3180);
    set_top_tw(Frame6, top_tw(Frame2) + height_tw(Frame2) + 100);
    set_top_tw(Frame7, top_tw(Frame1));

    // Bottom row.
    set_top_tw(labWrite_OK_Count, H - 800);
    set_left_tw(labWrite_OK_Count, 120);
    set_top_tw(txtWrite_OK_Count, top_tw(labWrite_OK_Count) - 30);
    set_left_tw(txtWrite_OK_Count, width_tw(labWrite_OK_Count) + 80);
    set_top_tw(comClear_OK_Count, top_tw(labWrite_OK_Count) - 30);
    set_left_tw(comClear_OK_Count, left_tw(txtWrite_OK_Count) + width_tw(txtWrite_OK_Count) + 20);
    set_top_tw(LabUpdataVersion, top_tw(labWrite_OK_Count));
    set_left_tw(LabUpdataVersion, left_tw(comClear_OK_Count) + width_tw(comClear_OK_Count) + 200);

    // Step 5 and its message box take the height that is left.
    set_height_tw(Frame6, H - top_tw(Frame6) - height_tw(LabUpdataVersion) - 630);
    set_height_tw(textMsg, height_tw(Frame6) - top_tw(textMsg) - 120);
    set_left_tw(textMsg, 120);

    // Hex view above the tab strip.
    set_left_tw(Frame7, 5890);
    TabStrip1->resize(TabStrip1->width(), TabStrip1->sizeHint().height());
    set_top_tw(TabStrip1, H - kTabStripHeight - 600);
    set_height_tw(Frame7, top_tw(TabStrip1) - 200);

    // The hex view stretches to the right edge only on a window wider than 8255. These rules place
    // the visible view; the render target follows it (fit_hex_view, below).
    set_top_tw(txtBuffer2, 220);
    set_left_tw(txtBuffer2, 120);
    if (width_tw(framStep) + 2000 < W) {
        set_width_tw(Frame7, W - left_tw(Frame7) - 200);
        set_width_tw(txtBuffer2, width_tw(Frame7) - width_tw(VScroll1) - 180);
        set_height_tw(txtBuffer2, height_tw(Frame7) - 380);
        set_top_tw(VScroll1, top_tw(txtBuffer2));
        set_left_tw(VScroll1, left_tw(txtBuffer2) + width_tw(txtBuffer2) - 50);
        set_height_tw(VScroll1, height_tw(txtBuffer2));
    }

    // Tab strip under the hex view.
    set_width_tw(TabStrip1, width_tw(Frame7));
    set_left_tw(TabStrip1, left_tw(Frame7));

    // Picture1 holds the pages inside the tab strip's area, below the tabs.
    set_width_tw(Picture1, width_tw(TabStrip1) - 50);
    set_height_tw(Picture1, kTabStripHeight - 350);
    set_left_tw(Picture1, left_tw(TabStrip1) + 25);
    set_top_tw(Picture1, top_tw(TabStrip1) + 320);
    Picture1->raise();

    // All nine pages share one place.
    place_tw(Frame8, 65, 30, width_tw(Picture1) - 130, height_tw(Picture1) - 100);
    for (QGroupBox *page : page_frames())
        page->setGeometry(Frame8->geometry());

    fit_hex_view();
    // The column headings sit over the two empty lines at the top of the view, aligned with the
    // address column and the first byte column (each row starts " AAAAAA   ").
    // (The font comes from a style sheet, which is applied when a control is polished.)
    txtBuffer2->ensurePolished();
    const double char_width = QFontMetricsF(txtBuffer2->font()).horizontalAdvance(QLatin1Char('0'));
    // A line edit draws its text 2 pixels in from each edge.
    const int text_x = txtBuffer2->x() + txtBuffer2->frameWidth() - 2 +
                       static_cast<int>(txtBuffer2->document()->documentMargin());
    txtBufferAddress[0]->setGeometry(text_x, txtBuffer2->y() + txtBuffer2->frameWidth() + 2,
                                     qCeil(9 * char_width) + 4, txtBufferAddress[0]->height());
    txtBufferAddress[1]->setGeometry(text_x + qRound(9 * char_width), txtBufferAddress[0]->y(),
                                     qCeil(49 * char_width) + 4, txtBufferAddress[1]->height());
    txtBufferAddress[0]->raise();
    txtBufferAddress[1]->raise();
}

void frmMain::TabStrip1_Click() {
    const int i = TabStrip1->currentIndex();
    if (i < 0)
        return;
    if (TabStrip1->tabText(i) == QStringLiteral("_no_")) {
        // A tab that does not apply to this model shows nothing: the page shown stays, and the
        // highlight goes back to its tab.
        const QSignalBlocker block(TabStrip1);
        TabStrip1->setCurrentIndex(shown_tab_);
        return;
    }
    const auto pages = page_frames();
    for (QGroupBox *page : pages)
        page->hide();
    pages[static_cast<size_t>(i)]->show();
    shown_tab_ = i;
}

void frmMain::layout_option_panel() {
    LabOptionC[0]->hide();
    LabOptionC[1]->hide();
    for (int r = 0; r < 8; ++r) {
        for (QRadioButton *b : OptionRow(r)) {
            clear_radio(b);
            b->hide();
        }
    }
    for (QWidget *pic : Picture2)
        pic->hide();

    switch (model_family) {
    case 0:
        place_tw(Picture2[0], 800, 250, 4000, 285);
        place_tw(LabOption[0], 0, 0, 2600, 285);
        LabOption[0]->setText(u("Double speed / 双倍速:"));
        LabOption[0]->setEnabled(true);
        LabOption[0]->show();
        place_tw(Option0[0], 2100, top_tw(LabOption[0]), 700, 285);
        place_tw(Option0[1], left_tw(Option0[0]) + 700, top_tw(LabOption[0]), 700, 285);
        for (QRadioButton *b : Option0) {
            b->setEnabled(true);
            b->show();
        }
        Option0[1]->setChecked(true);
        Picture2[0]->show();
        place_tw(LabOptionC[0], 150, 540, 5400, 255);
        LabOptionC[0]->setText(u("注:一旦烧录双倍速,由编程器擦除整个芯片才可恢复为单倍速"));
        LabOptionC[0]->setEnabled(true);
        LabOptionC[0]->show();
        LabOptionC[0]->raise();
        place_tw(LabOptionC[1], 150, 540, 5400, 255);
        LabOptionC[1]->setText(u("整个芯片才可恢复为单倍速。"));
        LabOptionC[1]->setEnabled(true);
        LabOptionC[1]->hide();
        Label7->hide();
        break;
    case 1:
        place_tw(Picture2[0], 800, 450, 4000, 285);
        place_tw(LabOption[0], 0, 0, 3600, 285);
        LabOption[0]->setText(u("双倍速、加密位只能由编程器擦除、读、写。"));
        LabOption[0]->setEnabled(true);
        LabOption[0]->show();
        Picture2[0]->show();
        Label7->hide();
        break;
    case 2:
        place_tw(Picture2[0], 550, 230, 4000, 285);
        place_tw(LabOption[0], 0, 0, 2600, 285);
        LabOption[0]->setText(u("Double speed / 双倍速:"));
        LabOption[0]->setEnabled(true);
        LabOption[0]->show();
        place_tw(Option0[0], 2100, top_tw(LabOption[0]), 1100, 285);
        place_tw(Option0[1], left_tw(Option0[0]) + 1200, top_tw(LabOption[0]), 1100, 285);
        for (QRadioButton *b : Option0) {
            b->setEnabled(true);
            b->show();
        }
        Option0[1]->setChecked(true);
        Picture2[0]->show();
        place_tw(Picture2[1], 100, 450, 5000, 285);
        place_tw(LabOption[1], 530, 0, 3000, 285);
        LabOption[1]->setText(u(" OSCDN (OSC Control):"));
        LabOption[1]->setEnabled(true);
        LabOption[1]->show();
        place_tw(Option1[0], 2550, top_tw(LabOption[0]), 1150, 285);
        Option1[0]->setText(u("1/2 gain"));
        place_tw(Option1[1], left_tw(Option1[0]) + 1200, top_tw(Option0[0]), 1150, 285);
        Option1[1]->setText(u("full gain"));
        for (QRadioButton *b : Option1) {
            b->setEnabled(true);
            b->show();
        }
        Option1[0]->setChecked(true);
        Picture2[1]->show();
        set_top_tw(Label7, 670);
        set_left_tw(Label7, 300);
        Label7->show();
        break;
    default:
        break;
    }
}

} // namespace isp
