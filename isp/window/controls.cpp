/*
 * Turns twip positions and sizes into Qt pixel geometry and creates named child controls for the
 * window code. Reads go through twips() and writes through px(), whose division drops the
 * remainder: 100 twips become 6 pixels and read back as 90. The makers hand each control to its
 * parent, which then owns it, and return the pointer for the caller to place.
 */
#include "window/controls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace isp {

int left_tw(const QWidget *w) {
    return twips(w->x());
}
int top_tw(const QWidget *w) {
    return twips(w->y());
}
int width_tw(const QWidget *w) {
    return twips(w->width());
}
int height_tw(const QWidget *w) {
    return twips(w->height());
}
void set_left_tw(QWidget *w, int v) {
    w->move(px(v), w->y());
}
void set_top_tw(QWidget *w, int v) {
    w->move(w->x(), px(v));
}
void set_width_tw(QWidget *w, int v) {
    // A negative width, which a layout calculation can produce in a small window, becomes 0 here.
    w->resize(qMax(0, px(v)), w->height());
}
void set_height_tw(QWidget *w, int v) {
    w->resize(w->width(), qMax(0, px(v)));
}
void place_tw(QWidget *w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), qMax(0, px(width)), qMax(0, px(height)));
}

void clear_radio(QRadioButton *b) {
    const bool exclusive = b->autoExclusive();
    // An auto-exclusive button that is checked refuses to be unchecked, so the property is
    // switched off for the call and then put back as it was found.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(exclusive);
}

QLabel *make_label(QWidget *parent, const QString &text, const QString &name) {
    auto *l = new QLabel(text, parent);
    // Unnamed labels keep an empty object name.
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QPushButton *make_button(QWidget *parent, const QString &name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QRadioButton *make_radio(QWidget *parent, const QString &name, const QString &caption) {
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox *make_check(QWidget *parent, const QString &name, const QString &caption) {
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}

QLineEdit *make_edit(QWidget *parent, const QString &name, const QString &text) {
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QComboBox *make_combo(QWidget *parent, const QString &name, std::initializer_list<const char *> items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    for (const char *item : items)
        c->addItem(QString::fromUtf8(item));
    return c;
}

QGroupBox *make_frame(QWidget *parent, const QString &name, const QString &caption) {
    auto *f = new QGroupBox(caption, parent);
    f->setObjectName(name);
    return f;
}

void add_lines(QBoxLayout *layout, QWidget *parent, std::initializer_list<const char *> lines) {
    for (const char *line : lines) {
        auto *l = new QLabel(QString::fromUtf8(line), parent);
        // The fixed 14 pixels match the minimum label height in the window's style sheet.
        l->setFixedHeight(14);
        layout->addWidget(l);
    }
}

} // namespace isp
