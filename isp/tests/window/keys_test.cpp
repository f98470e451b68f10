// Enter and Esc act for the whole window: Enter presses Re-Download (or the focused button) except
// in multi-line text boxes, Esc presses Stop.
#include "support/window_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace isp;

namespace {

// Each test gets its own shown window, and the counters hang on the buttons' clicked signals. An
// Enter is therefore judged by the button it really pressed, not by whether the key event was
// accepted.
class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        w = qvx_test::make_window(log);
        w->show();
        w->activateWindow();
        qvx_test::pump_for(10);
        QObject::connect(w->comDownload[1], &QPushButton::clicked, [this] { ++re_downloads; });
        QObject::connect(w->comSendUserCode, &QPushButton::clicked, [this] { ++sends; });
    }
    void press(QWidget *target, int key) {
        target->setFocus();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
        // sendEvent delivers the key before it returns, so the counters can be checked straight
        // after press without running the event loop.
        QApplication::sendEvent(target, &down);
    }
    // Members are destroyed in reverse order, so the window goes before the log it was made with.
    qvx_test::SeamLog log;
    std::unique_ptr<frmMain> w;
    int re_downloads = 0;
    int sends = 0;
};

TEST_F(Keys, EnterPressesReDownloadFromASingleLineBox) {
    press(w->Text4, Qt::Key_Return);
    EXPECT_EQ(re_downloads, 1);
    // A disabled button ignores a click, so the second Enter must leave the count at 1.
    w->comDownload[1]->setEnabled(false);
    press(w->Text4, Qt::Key_Return);
    EXPECT_EQ(re_downloads, 1);
}

TEST_F(Keys, MultiLineBoxesKeepTheirEnter) {
    w->txtUserCode->setPlainText("12 34");
    // setPlainText leaves the cursor at the start, where Enter would put the line break before the
    // text.
    w->txtUserCode->moveCursor(QTextCursor::End);
    press(w->txtUserCode, Qt::Key_Return);
    EXPECT_EQ(re_downloads, 0);
    EXPECT_EQ(w->txtUserCode->toPlainText(), "12 34\n");
    press(w->textMsg, Qt::Key_Return);
    EXPECT_EQ(re_downloads, 0);
}

TEST_F(Keys, FocusedButtonTakesEnter) {
    press(w->comSendUserCode, Qt::Key_Return);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(re_downloads, 0);
}

TEST_F(Keys, EscapePressesStopWhenItIsEnabled) {
    int stops = 0;
    QObject::connect(w->comStop_Download, &QPushButton::clicked, [&] { ++stops; });
    w->comStop_Download->setEnabled(false);
    press(w->Text4, Qt::Key_Escape);
    EXPECT_EQ(stops, 0);
    w->comStop_Download->setEnabled(true);
    qputenv("QVX_ISP_COM1", "/dev/nonexistent-qvx-port"); // Stop tries to send the run command
    press(w->txtUserCode, Qt::Key_Escape);
    // The variable belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    qunsetenv("QVX_ISP_COM1");
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(w->stop_requested, kSet);
}

} // namespace
