// Start-up of the window, the Enter and Esc keys, the stop routines and the deferred save.
#include "window/frmMain.h"

#include "window/controls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

namespace isp {

void frmMain::Form_Load() {
    unloading = kClear;
    resize(px(12000), px(9045));
    // ---- settings: window position and size, then load_settings (restores the model) ----
    connected = kClear;
    init_buffer(0);
    frame_header = kClear;
    disable_action_buttons();
    comDownload[0]->setEnabled(true);
    comSendUserCode->setEnabled(true);
    labKbyte->setText(QString());
    calibrate_cpu_loop();
    chip_model_text.clear();
    VScroll1->setPageStep(16);
    VScroll1->setSingleStep(1);
    auto_increase_armed = kClear;
    load_auto_increase_settings();
    cheAuto_Increase_Click();
    cobBaudMax->setCurrentIndex(0);
    if (TabStrip1->currentIndex() != 0)
        TabStrip1->setCurrentIndex(0); // runs TabStrip1_Click
    else
        TabStrip1_Click();
    edit_confirmed = kClear;
    // ---- settings: load_user_code_settings, then load_demo_settings ----
    // The focus holder comes last in the tab order.
    QWidget *last = this;
    while (last->nextInFocusChain() != this)
        last = last->nextInFocusChain();
    if (last != Text1)
        setTabOrder(last, Text1);
}

void frmMain::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    Form_Resize();
}

void frmMain::keyPressEvent(QKeyEvent *event) {
    // Enter is the window's default button (Re-Download) and Esc its cancel button (Stop),
    // wherever the focus is, except that multi-line text boxes keep Enter for their own lines and
    // a button with the focus is the one Enter presses.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        if (qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus)) {
            event->ignore();
            return;
        }
        // A button with the focus takes Enter itself; otherwise the default button does.
        if (auto *focused = qobject_cast<QPushButton *>(focus); focused != nullptr && focused->isEnabled())
            focused->click();
        else if (comDownload[1]->isEnabled())
            comDownload[1]->click();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        if (comStop_Download->isEnabled())
            comStop_Download->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMain::comStop_Download_Click() {
    Timer9->stop();
    comWrite->setText(QStringLiteral("DownLoad,Check"));
    set_button_state(3);
    stop_requested = kSet;
    connected = kClear;
    // A chip that sits in its boot loader starts its program; the port is opened for it if
    // it is closed.
    send_short_command(0x82);
    if (MSComm1->PortOpen()) {
        MSComm1->setInBufferCount(0);
        MSComm1->setOutBufferCount(0); // drains the run frame to the wire first
    }
    close_port();
}

void frmMain::com_Demo_Stop_Click() {
    stop_requested = kSet;
    demo_stop = kSet;
    demo_mode = kClear;
}

// The settings store comes with the persisted-settings work; until then a change is not kept,
// but the range boxes of Step 1 follow the model as the deferred save would show them.
void frmMain::save_settings() {
    show_isp_ranges();
}

} // namespace isp
