// The hex view of the code buffer, its scroll bar and the editor that overwrites single digits.
// The text and the caret arithmetic come from the image core (CR LF line ends, as the view's
// positions count them); the Qt widgets only show that text, converting positions on the way.
#include "window/frmMain.h"

#include "image/hex_text.h"
#include "image/hex_view_text.h"
#include "link/legacy_numbers.h"
#include "window/controls.h"
#include "window/image_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QtMath>

namespace isp {

namespace {

QString display_text(const std::string &text) {
    QString s = qs(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Selects `length` characters from `start` (positions in the CR LF text) in the widget.
void select_in(QPlainTextEdit *edit, const std::string &text, int32_t start, int32_t length) {
    const int32_t from = qvx::caret_to_widget(text, start);
    const int32_t to = qvx::caret_to_widget(text, start + length);
    QTextCursor c = edit->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

} // namespace

void frmMain::show_vscroll() {
    const QSignalBlocker quiet(VScroll1);
    VScroll1->setRange(VScroll1_model.low(), VScroll1_model.high());
    VScroll1->setInvertedAppearance(VScroll1_model.max() < VScroll1_model.min());
    VScroll1->setInvertedControls(VScroll1_model.max() < VScroll1_model.min());
    VScroll1->setPageStep(VScroll1_model.large_change());
    VScroll1->setSingleStep(VScroll1_model.small_change());
    VScroll1->setValue(VScroll1_model.value());
}

bool frmMain::set_vscroll_value(int64_t value) {
    if (!VScroll1_model.set_value(value))
        return false;
    show_vscroll();
    return true;
}

void frmMain::update_view_extents() {
    auto_increase_address = qvx::hex_tail_value(utf8(texAuto_Increase[0]->text()), 4).value_or(0);
    if (file_start < range_start)
        range_start = file_start;
    if (file_end > range_end)
        range_end = file_end;
    if (auto_increase_armed != 0) {
        auto_increase_length = isp::saturatedInt16(isp::wholeNumber(utf8(texAuto_Increase[1]->text())));
        if (auto_increase_address > range_end)
            range_end = auto_increase_address;
        // One address below the serial number's first byte, but never below address 0.
        const int32_t below = std::max(auto_increase_address - auto_increase_length, 0);
        if (below < range_start)
            range_start = below;
    }
    VScroll1_model.set_max((range_end - range_start) / 16 - 3);
    show_vscroll();
    VScroll1_Change();
}

void frmMain::VScroll1_Change() {
    VScroll1->setEnabled(false);
    int32_t first = (VScroll1_model.value() + range_start / 16) * 16;
    if (first < range_start)
        first = (range_start / 16) * 16;
    const int32_t last = std::min(first + 989, range_end);
    auto_increase_length = 0;
    render_hex_view(first, last);
    VScroll1->setEnabled(true);

    mark_serial_in_view();
    QTextCursor c = txtBuffer2->textCursor();
    c.setPosition(0);
    txtBuffer2->setTextCursor(c);
    txtBuffer2->setFocus();
    txt_length->setText(QString::number(range_end + 1, 16).toUpper());
}

// The visible view shows the serial number highlighted while it is on and drawn.
void frmMain::mark_serial_in_view() {
    QList<QTextEdit::ExtraSelection> marks;
    if (auto_increase_length > 0 && cheAuto_Increase->isChecked()) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(palette().highlight());
        mark.format.setForeground(palette().highlightedText());
        mark.cursor = QTextCursor(txtBuffer2->document());
        mark.cursor.setPosition(qvx::caret_to_widget(hex_view_text, serial_highlight_start));
        mark.cursor.setPosition(
            qvx::caret_to_widget(hex_view_text, serial_highlight_start + auto_increase_length),
            QTextCursor::KeepAnchor);
        marks.append(mark);
    }
    txtBuffer2->setExtraSelections(marks);
}

void frmMain::render_hex_view(int32_t first, int32_t last) {
    draw_hex_rows(first, last);
    ProgressBar1->setValue(ProgressBar1->minimum());
    labKbyte->setText(QString());
}

void frmMain::draw_hex_rows(int32_t first, int32_t last) {
    const int32_t address = qvx::hex_tail_value(utf8(texAuto_Increase[0]->text()), 5).value_or(0);
    const int32_t count = isp::wholeNumber(utf8(texAuto_Increase[1]->text()));
    auto_increase_address = address;
    const int32_t rows = qvx::rows_for_height_twips(height_tw(txtBuffer));

    const qvx::HexViewText v = qvx::render_hex_rows(code_buffer, first, last, rows, address - count, count);
    hex_view_first_ = first;
    hex_view_last_ = last;
    hex_view_rows_ = rows;
    serial_highlight_start = v.highlight_start;
    if (v.highlight_length > 0)
        auto_increase_length = static_cast<int16_t>(v.highlight_length);
    hex_view_text = v.text;
    const QString shown = display_text(v.text);
    txtBuffer->setPlainText(shown);
    if (v.highlight_length > 0)
        select_in(txtBuffer, v.text, v.highlight_start,
                  cheAuto_Increase->isChecked() ? v.highlight_length : 0);
    txtBuffer2->setPlainText(shown);
}

int32_t frmMain::hex_view_rows_shown() const {
    // (The font comes from a style sheet, which is applied when a control is polished.)
    txtBuffer2->ensurePolished();
    const QFontMetricsF fm(txtBuffer2->font());
    // The view sets its lines whole pixels apart.
    const int line = qCeil(fm.lineSpacing());
    const int margin = static_cast<int>(txtBuffer2->document()->documentMargin());
    const int frame = txtBuffer2->frameWidth();
    int inside = txtBuffer2->height() - 2 * frame;
    // Rows wider than the view bring a horizontal scroll bar along its lower edge.
    const double row_width =
        fm.horizontalAdvance(QString(qvx::kHexViewRowLength, QLatin1Char('0'))) + 2 * margin;
    if (row_width > txtBuffer2->width() - 2 * frame)
        inside -= txtBuffer2->horizontalScrollBar()->sizeHint().height();
    return qvx::rows_shown(inside - margin, line);
}

void frmMain::fit_hex_view() {
    // The render target is never shown: its height only tells render_hex_view how many rows to
    // draw, at 194 twips a row. The visible view's lines are closer together than that, so the
    // render target takes the height of the rows the visible view shows whole; then every row
    // drawn is seen, and no room for another row is left empty.
    txtBuffer->setGeometry(txtBuffer2->x(), txtBuffer2->y(), txtBuffer2->width(),
                           px(qvx::height_twips_for_rows(hex_view_rows_shown())));
    if (hex_view_rows_ < 0 || qvx::rows_for_height_twips(height_tw(txtBuffer)) == hex_view_rows_)
        return;
    // Drawn again from the same first row; the focus and the progress display stay as they are.
    auto_increase_length = 0;
    draw_hex_rows(hex_view_first_, hex_view_last_);
    mark_serial_in_view();
}

void frmMain::select_hex_digit() {
    const int32_t caret = qvx::caret_from_widget(hex_view_text, txtBuffer2->textCursor().position());
    const std::optional<int32_t> at = qvx::next_hex_digit(hex_view_text, caret);
    if (at) {
        select_in(txtBuffer2, hex_view_text, *at, 1);
    } else {
        QTextCursor c = txtBuffer2->textCursor();
        c.movePosition(QTextCursor::End);
        txtBuffer2->setTextCursor(c);
    }
}

void frmMain::txtBuffer2_KeyPress(QChar key) {
    const QTextCursor sel = txtBuffer2->textCursor();
    const char k = key.toLatin1();
    if (qvx::hex_digit_value(k) < 0 || sel.selectionEnd() - sel.selectionStart() != 1)
        return;
    if (edit_confirmed == 0) {
        if (MsgBox(QStringLiteral("Update the buffer? / 修改缓冲区内容吗?"),
                   vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
            return;
        if (file_loaded == 0) {
            MsgBox(QStringLiteral("    Please open file./请打开文件。    "));
            return;
        }
        edit_confirmed = kSet;
    }
    const int32_t position = qvx::caret_from_widget(hex_view_text, sel.selectionStart());
    const std::optional<qvx::HexEdit> e = qvx::apply_hex_key(hex_view_text, position, k);
    if (!e)
        return;
    qvx::store_byte(code_buffer, e->address, e->value);
    hex_view_text = e->text;
    QTextCursor c = txtBuffer2->textCursor();
    c.insertText(QString(QChar::fromLatin1(e->text[static_cast<size_t>(position)])));
    txtBuffer2->setTextCursor(c);
    Timer11->arm();
    select_hex_digit();
}

void frmMain::txtBuffer2_KeyDown(int key_code) {
    bool moved = false;
    if (key_code == 33)
        moved = VScroll1_model.page_up();
    else if (key_code == 34)
        moved = VScroll1_model.page_down();
    if (moved) {
        show_vscroll();
        VScroll1_Change();
    }
}

void frmMain::txtBuffer2_MouseDown() {
    select_hex_digit();
}

void frmMain::txtBuffer2_GotFocus() {
    if (!cheAuto_Increase->isChecked()) {
        QTextCursor c = txtBuffer->textCursor();
        c.clearSelection();
        txtBuffer->setTextCursor(c);
    }
}

void frmMain::Timer11_Timer() {
    Timer11->disable();
    edit_confirmed = kClear;
}

} // namespace isp
