/*
 * Fills a WindowSeams with the real desktop services as callable members, so code that goes
 * through them can be given other functions instead. Message boxes take a Visual Basic style
 * number and answer with the matching vb constant.
 */
#include "window/seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>

namespace isp {

namespace {

int show_box(const QString &text, int style, const QString &title) {
    QMessageBox box;
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("QVX-ISP") : title);
    // The low three bits choose the button set and the next group the icon; the default-button
    // flag lies outside both masks and is tested separately. The hex editor's vbYesNo | vbQuestion
    // | vbDefaultButton2 thus gives a Yes/No question with No preselected.
    const int buttons = style & 0x7;
    const int icon = style & 0x70;
    if (icon == vbCritical)
        box.setIcon(QMessageBox::Critical);
    else if (icon == vbQuestion)
        box.setIcon(QMessageBox::Question);
    else if (icon == vbExclamation)
        box.setIcon(QMessageBox::Warning);
    else if (icon == vbInformation)
        box.setIcon(QMessageBox::Information);
    if (buttons == vbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((style & vbDefaultButton2) ? QMessageBox::No : QMessageBox::Yes);
    } else if (buttons == vbOKCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton((style & vbDefaultButton2) ? QMessageBox::Cancel : QMessageBox::Ok);
    } else {
        // Button sets other than Yes/No and OK/Cancel end up here and can only be acknowledged.
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    case QMessageBox::Cancel:
        return vbCancel;
    default:
        return vbOK;
    }
}

} // namespace

WindowSeams WindowSeams::desktop() {
    WindowSeams s;
    s.message_box = show_box;
    s.beep = [] { QApplication::beep(); };
    s.tick_count_ms = [] {
        // Started by the first call, not at program start, so the first reading is about 0 and
        // only differences between readings mean anything.
        static QElapsedTimer since_start = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return static_cast<int64_t>(since_start.elapsed());
    };
    s.now = [] { return QDateTime::currentDateTime(); };
    // An empty result means the user cancelled the dialog.
    s.open_file_name = [](const QString &title, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
    };
    s.save_file_name = [](const QString &title, const QString &folder, const QString &filter) {
        return QFileDialog::getSaveFileName(nullptr, title, folder, filter);
    };
    s.program_folder = [] { return QCoreApplication::applicationDirPath(); };
    return s;
}

} // namespace isp
