// The first show of the window, the Enter and Esc keys and the stop routines.
#include "window/frmMain.h"

#include "window/controls.h"
#include "window/settings_store.h"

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
    settings_loaded_ = false;
    unloading = kClear;
    // Position and size are only read: the tool never writes them back.
    {
        auto store = settings::open_store();
        const auto geometry = settings::parse_geometry(settings::section_lookup(*store, settings::kSection));
        move(px(geometry.left), px(geometry.top));
        resize(px(geometry.width), px(geometry.height));
    }
    load_settings(); // restores the model, which runs the model selection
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
    cobBaudMax->setCurrentIndex(0); // the Max Baud choice is not kept: every start offers 115200
    if (TabStrip1->currentIndex() != 0)
        TabStrip1->setCurrentIndex(0); // runs TabStrip1_Click
    else
        TabStrip1_Click();
    edit_confirmed = kClear;
    load_user_code_settings();
    load_demo_settings();
    // The focus holder comes last in the tab order.
    QWidget *last = this;
    while (last->nextInFocusChain() != this)
        last = last->nextInFocusChain();
    if (last != Text1)
        setTabOrder(last, Text1);
    settings_loaded_ = true;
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

} // namespace isp
