// Small helpers the window code shares: twips to pixels, creating named controls, and clearing
// a radio button of an exclusive group (which Qt does not allow directly).
#pragma once

#include <QString>

#include <initializer_list>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRect;
class QWidget;

namespace isp {

// The layout rules are written in twips (1/1440 inch); the screen runs at 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}
constexpr int twips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Geometry of a control in twips.
int left_tw(const QWidget *w);
int top_tw(const QWidget *w);
int width_tw(const QWidget *w);
int height_tw(const QWidget *w);
void set_left_tw(QWidget *w, int v);
void set_top_tw(QWidget *w, int v);
void set_width_tw(QWidget *w, int v);
void set_height_tw(QWidget *w, int v);
void place_tw(QWidget *w, int left, int top, int width, int height);

// Unticks a radio button even when it belongs to an exclusive group.
void clear_radio(QRadioButton *b);

QLabel *make_label(QWidget *parent, const QString &text, const QString &name = QString());
QPushButton *make_button(QWidget *parent, const QString &name, const QString &caption);
QRadioButton *make_radio(QWidget *parent, const QString &name, const QString &caption);
QCheckBox *make_check(QWidget *parent, const QString &name, const QString &caption);
QLineEdit *make_edit(QWidget *parent, const QString &name, const QString &text = QString());
QComboBox *make_combo(QWidget *parent, const QString &name, std::initializer_list<const char *> items);
QGroupBox *make_frame(QWidget *parent, const QString &name, const QString &caption);
// A column of fixed-height text lines.
void add_lines(QBoxLayout *layout, QWidget *parent, std::initializer_list<const char *> lines);

} // namespace isp
