// Every caption of the window must be readable at its design size: no text wider than its
// control, none cut by the control or a frame around it, and no two texts drawn over each other,
// on every page, for every option panel and with the Test Option results filled in. The test also
// leaves pictures of the window under the build tree (screenshots/), one per page.
#include "support/window_fixture.h"
#include "window/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace isp;

namespace {

QString u(const char *s) {
    return QString::fromUtf8(s);
}

struct Caption {
    QString name;
    QRectF ink;           // where the text's glyphs lie, in window coordinates
    QRectF visible;       // what of the control the frames around it let be seen
    double needed = 0;    // width the text needs
    double available = 0; // width the control gives it
};

// Glyph edges are drawn smoothed: half a pixel of a glyph's box beyond a border shows nothing.
constexpr double kSlack = 0.5;

QString name_of(const QWidget *w) {
    QString name = w->objectName();
    if (name.isEmpty())
        name = QStringLiteral("(%1)").arg(QString::fromLatin1(w->metaObject()->className()));
    const auto *label = qobject_cast<const QLabel *>(w);
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    const auto *frame = qobject_cast<const QGroupBox *>(w);
    const QString text = label ? label->text() : button ? button->text() : frame ? frame->title() : QString();
    return name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// The part of `w` that its parents up to `top` do not cut away, in top's coordinates.
QRect visible_part(const QWidget *w, const QWidget *top) {
    QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return r;
}

// The glyphs of `text` drawn with `fm` in `box` at `align` (box in the control's coordinates),
// placed as the painter places a line of text: its line box aligned in `box`, not rounded.
QRectF ink_of(const QFontMetricsF &fm, const QRect &box, Qt::Alignment align, const QString &text) {
    const QSizeF line(fm.horizontalAdvance(text), fm.height());
    double x = box.left();
    if (align & Qt::AlignHCenter)
        x += (box.width() - line.width()) / 2;
    else if (align & Qt::AlignRight)
        x += box.width() - line.width();
    double y = box.top();
    if (align & Qt::AlignVCenter)
        y += (box.height() - line.height()) / 2;
    else if (align & Qt::AlignBottom)
        y += box.height() - line.height();
    return fm.tightBoundingRect(text).translated(x, y + fm.ascent());
}

std::vector<Caption> captions(const QWidget *top) {
    std::vector<Caption> out;
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        const QFontMetricsF fm(w->font());
        QString text;
        QRect box;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            text = label->text();
            box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                 -label->margin());
            align = label->alignment();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            text = button->text();
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = text;
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            QStyle::SubElement indicator = QStyle::SE_PushButtonContents;
            if (qobject_cast<const QRadioButton *>(w)) {
                contents = QStyle::SE_RadioButtonContents;
                indicator = QStyle::SE_RadioButtonIndicator;
            } else if (qobject_cast<const QCheckBox *>(w)) {
                contents = QStyle::SE_CheckBoxContents;
                indicator = QStyle::SE_CheckBoxIndicator;
            } else {
                align = Qt::AlignCenter;
            }
            box = button->style()->subElementRect(contents, &opt, button);
            // A text running under a choice's circle or box hides it as much as another text.
            if (indicator != QStyle::SE_PushButtonContents) {
                const QRect mark = button->style()->subElementRect(indicator, &opt, button);
                const QRect seen = visible_part(w, top);
                if (!seen.isEmpty()) {
                    Caption c;
                    c.name = name_of(w) + QStringLiteral(" (its mark)");
                    c.ink = QRectF(mark.translated(w->mapTo(top, QPoint(0, 0))));
                    c.visible = QRectF(seen).adjusted(-kSlack, -kSlack, kSlack, kSlack);
                    out.push_back(c);
                }
            }
        } else if (const auto *frame = qobject_cast<const QGroupBox *>(w)) {
            text = frame->title();
            QStyleOptionGroupBox opt;
            opt.initFrom(frame);
            opt.text = text;
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label =
                frame->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, frame);
            // The title's room ends at the frame's right edge.
            box = QRect(label.left(), label.top(), frame->width() - label.left(), label.height());
        }
        if (text.isEmpty())
            continue;
        Caption c;
        c.name = name_of(w);
        c.ink = ink_of(fm, box, align, text).translated(w->mapTo(top, QPoint(0, 0)));
        const QRect seen = visible_part(w, top);
        if (seen.isEmpty())
            continue; // cut away whole by a frame: shows nothing at all
        c.visible = QRectF(seen).adjusted(-kSlack, -kSlack, kSlack, kSlack);
        c.needed = fm.horizontalAdvance(text);
        c.available = box.width();
        out.push_back(c);
    }
    return out;
}

// Every fault found on the window as it stands now, one line each.
std::vector<std::string> caption_faults(const QWidget *top, const QString &where) {
    std::vector<std::string> faults;
    const std::vector<Caption> all = captions(top);
    for (const Caption &c : all) {
        if (c.needed > c.available + kSlack)
            faults.push_back(
                (where +
                 QStringLiteral(": %1 needs %2 px, has %3").arg(c.name).arg(c.needed).arg(c.available))
                    .toStdString());
        else if (!c.visible.contains(c.ink))
            faults.push_back(
                (where + QStringLiteral(": %1 is cut (glyphs %2,%3 to %4,%5; seen %6,%7 to %8,%9)")
                             .arg(c.name)
                             .arg(c.ink.left())
                             .arg(c.ink.top())
                             .arg(c.ink.right())
                             .arg(c.ink.bottom())
                             .arg(c.visible.left())
                             .arg(c.visible.top())
                             .arg(c.visible.right())
                             .arg(c.visible.bottom()))
                    .toStdString());
    }
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if ((all[i].ink & all[i].visible)
                    .adjusted(kSlack, kSlack, -kSlack, -kSlack)
                    .intersects(all[j].ink & all[j].visible))
                faults.push_back(
                    (where + QStringLiteral(": %1 overlaps %2").arg(all[i].name, all[j].name)).toStdString());
    return faults;
}

class Captions : public ::testing::Test {
  protected:
    void SetUp() override {
        w = qvx_test::make_window(log);
        w->Form_Load();
        w->show();
        w->resize(px(12390), px(8580));
        qvx_test::pump_for(20);
    }
    // Shows page `index` (0-based) whatever its tab's caption says.
    void show_page(int index) {
        for (QGroupBox *page : w->page_frames())
            page->hide();
        w->page_frames()[static_cast<size_t>(index)]->show();
        qvx_test::pump_for(5);
    }
    void shoot(const QString &name) {
        const QString dir = QStringLiteral(QVX_TEST_OUTPUT "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    qvx_test::SeamLog log;
    std::unique_ptr<frmMain> w;
};

TEST_F(Captions, EveryPageAtTheDesignSize) {
    std::vector<std::string> faults;
    for (int family : {0, 1, 2}) {
        w->model_family = static_cast<int16_t>(family);
        w->layout_option_panel();
        for (int page = 0; page < 9; ++page) {
            show_page(page);
            const auto found =
                caption_faults(w.get(), QStringLiteral("family %1, page %2").arg(family).arg(page + 1));
            faults.insert(faults.end(), found.begin(), found.end());
            if (family == 2)
                shoot(QStringLiteral("qvxisp_page%1").arg(page + 1));
        }
    }
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}

TEST_F(Captions, TestOptionResultsForEveryLetter) {
    show_page(3);
    struct Chip {
        const char *model;
        const char *version;
        const char *letter;
        uint8_t options;
    };
    const Chip chips[] = {
        {"QVX73C/LE516KD+", "4.3", "C", 0x00}, {"QVX73C/LE516KD+", "4.3", "C", 0xFF}, {"", "4.3", "C", 0x00},
        {"QVX73LE516AD/X2", "2.8", "B", 0x00}, {"QVX73C516KD", "2.1", "A", 0x08},     {"", "2.1", "A", 0x00}};
    std::vector<std::string> faults;
    for (const Chip &c : chips) {
        w->chip_model_text = u(c.model);
        w->firmware_version = u(c.version);
        w->protocol_letter = u(c.letter);
        w->show_chip_info_labels(0, 0, c.options, 0);
        qvx_test::pump_for(5);
        const auto found = caption_faults(w.get(), QStringLiteral("chip \"%1\" %2%3 options %4")
                                                       .arg(u(c.model), u(c.version), u(c.letter))
                                                       .arg(c.options));
        faults.insert(faults.end(), found.begin(), found.end());
    }
    shoot(QStringLiteral("qvxisp_test_option"));
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}

} // namespace
