// The action-button states, the setup controls, the progress bar and the beeps.
#include "support/window_fixture.h"
#include "window/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace isp;

namespace {

// Expected enabled state per button: 1 on, 0 off, -1 left as it was.
struct StateRow {
    int state;
    int download0, download1, send_user_code, stop, demo_download, demo_re_download, demo_stop, write, lock,
        run, read_chip_lock;
};

// The columns follow the order of buttons(). States 20, 4 and 6 leave the second download button
// alone; only state 20 also leaves comReadChipLock alone.
const StateRow kRows[] = {
    {2, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
    {20, 0, -1, 0, 1, 0, 0, 1, 1, 1, 0, -1},
    {3, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1},
    // 4 and 6 first disable the setup controls, Test Option among them.
    {4, 0, -1, 0, 1, 0, 0, 1, 1, 1, 1, 0},
    {6, 0, -1, 0, 1, 0, 0, 1, 1, 1, 1, 0},
};

// The window is built but neither loaded nor shown, so a test must first put the controls it
// judges into a known state.
class ButtonStates : public ::testing::Test {
  protected:
    void SetUp() override { w = qvx_test::make_window(log); }
    // The first test pairs this list with its expected values by index, so a button added or moved
    // here needs the same change in StateRow, kRows and that array.
    std::vector<QPushButton *> buttons() const {
        return {w->comDownload[0],   w->comDownload[1],    w->comSendUserCode,
                w->comStop_Download, w->com_Demo_DownLoad, w->com_Demo_Re_DownLoad,
                w->com_Demo_Stop,    w->comWrite,          w->comLock,
                w->comRun,           w->comReadChipLock};
    }
    void set_all(bool on) {
        for (QPushButton *b : buttons())
            b->setEnabled(on);
    }
    // Declared before w so that it is destroyed after it: the window's seams keep a reference to
    // this log.
    qvx_test::SeamLog log;
    std::unique_ptr<frmMain> w;
};

TEST_F(ButtonStates, EachStateSetsExactlyItsPattern) {
    for (const StateRow &row : kRows) {
        const int expected[] = {row.download0, row.download1,     row.send_user_code,
                                row.stop,      row.demo_download, row.demo_re_download,
                                row.demo_stop, row.write,         row.lock,
                                row.run,       row.read_chip_lock};
        // From all-on and from all-off, so "left as it was" is seen both ways.
        for (bool start : {true, false}) {
            set_all(start);
            w->set_button_state(row.state);
            const auto bs = buttons();
            for (size_t i = 0; i < bs.size(); ++i) {
                // For state 20 the second download button has -1, so it must stay on from all-on
                // and off from all-off; a state that forced it either way would fail one of the
                // two passes.
                const bool want = expected[i] == -1 ? start : expected[i] == 1;
                EXPECT_EQ(bs[i]->isEnabled(), want)
                    << "state " << row.state << " button " << bs[i]->objectName().toStdString() << " from "
                    << (start ? "on" : "off");
            }
        }
    }
}

// The model box starts disabled and the label starts filled, so a fall-through into the idle state
// or into the clearing of the progress display would show. The numbers tried lie around the
// handled ones, with zero and a negative among them.
TEST_F(ButtonStates, UnknownStateChangesNothing) {
    set_all(true);
    w->combMcuModel->setEnabled(false);
    w->labKbyte->setText("1.000K");
    for (int state : {0, 1, 5, 7, 21, -3}) {
        w->set_button_state(state);
        for (QPushButton *b : buttons())
            EXPECT_TRUE(b->isEnabled()) << state;
        EXPECT_FALSE(w->combMcuModel->isEnabled());
        EXPECT_EQ(w->labKbyte->text(), "1.000K");
    }
}

TEST_F(ButtonStates, ConnectingEmptiesTheProgressDisplay) {
    w->labKbyte->setText("12.000K");
    w->ProgressBar1->show();
    w->set_button_state(2);
    EXPECT_EQ(w->labKbyte->text(), "");
    // isHidden() reads the bar's own flag. isVisible() would be false for any child of a window
    // that was never shown, and so would prove nothing.
    EXPECT_TRUE(w->ProgressBar1->isHidden());
}

// The panel is laid out before any state is set, because idle decides from the visible choices
// which ones to enable. Family 0 shows the Option0 pair but not Option1[0] or Option5[1].
TEST_F(ButtonStates, WorkingStatesDisableTheSetupControlsAndIdleEnablesThem) {
    w->model_family = 0;
    w->layout_option_panel();
    w->set_button_state(4);
    for (QWidget *c : std::initializer_list<QWidget *>{w->combMcuModel, w->comLoadFile, w->combCommPort,
                                                       w->comDownSoft_ICE, w->cheAuto_Increase, w->Option0[0],
                                                       w->Option0[1], w->Option5[1], w->texAuto_Increase[2],
                                                       w->optAuto_Increase[1], w->optAUX_RAM_YES})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();

    // Idle: only the option choices the panel shows come back; hidden ones stay disabled.
    w->softice_allowed = 0;
    // With softice_allowed at 0, idle keeps comDownSoft_ICE disabled and both special tabs read
    // "_no_"; the next test sets -1 and expects the button enabled and the real captions.
    w->set_button_state(3);
    EXPECT_TRUE(w->combMcuModel->isEnabled());
    EXPECT_TRUE(w->Option0[0]->isEnabled());
    EXPECT_TRUE(w->Option0[1]->isEnabled());
    EXPECT_FALSE(w->Option5[1]->isEnabled());
    EXPECT_FALSE(w->Option1[0]->isEnabled());
    EXPECT_FALSE(w->comDownSoft_ICE->isEnabled());
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("softICE")), "_no_");
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("ISP DEMO")), "_no_");
    // The serial-number fields follow their own tick box, not the idle state.
    EXPECT_FALSE(w->texAuto_Increase[2]->isEnabled());
    EXPECT_TRUE(w->cheAuto_Increase->isEnabled());
}

TEST_F(ButtonStates, IdleJudgesVisibilityByTheControlNotTheWindow) {
    // The window has never been shown; the panel's own choices still count as visible.
    ASSERT_FALSE(w->isVisible());
    w->model_family = 2;
    w->layout_option_panel();
    w->softice_allowed = -1;
    // Everything is switched off first, so whatever is enabled afterwards was enabled by state 3.
    w->disable_setup_controls();
    w->set_button_state(3);
    EXPECT_TRUE(w->Option1[0]->isEnabled());
    EXPECT_TRUE(w->Option1[1]->isEnabled());
    EXPECT_TRUE(w->comDownSoft_ICE->isEnabled());
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("softICE")), QString::fromUtf8("仿真芯片"));
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("ISP DEMO")), "ISP DEMO");
}

// The four buttons start disabled, so a state that enabled one would be caught.
// enable_setup_controls is also called directly, to check it apart from the states.
TEST_F(ButtonStates, NoStateTouchesTheBoardAndStoreButtons) {
    for (QPushButton *b : {w->comTJXZ, w->com_TJXZ_help, w->comStoreFile, w->comClear_OK_Count})
        b->setEnabled(false);
    for (const StateRow &row : kRows)
        w->set_button_state(row.state);
    w->enable_setup_controls();
    for (QPushButton *b : {w->comTJXZ, w->com_TJXZ_help, w->comStoreFile, w->comClear_OK_Count})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// After loading, the buttons checked here match the row of state 3. The last check needs the
// start-up calibration to have produced a positive loop count.
TEST_F(ButtonStates, StartUpLeavesDownloadAndSendEnabled) {
    w->Form_Load();
    EXPECT_TRUE(w->comDownload[0]->isEnabled());
    EXPECT_TRUE(w->comSendUserCode->isEnabled());
    EXPECT_TRUE(w->comDownload[1]->isEnabled());
    EXPECT_TRUE(w->comReadChipLock->isEnabled());
    EXPECT_FALSE(w->comStop_Download->isEnabled());
    EXPECT_FALSE(w->com_Demo_Stop->isEnabled());
    EXPECT_FALSE(w->comWrite->isEnabled());
    EXPECT_GT(w->loops_per_ms, 0);
}

TEST_F(ButtonStates, ProgressBarEndsFlushWithReDownload) {
    w->ProgressBar1->hide();
    w->progress_bar_mode("DOWN LOAD");
    EXPECT_FALSE(w->ProgressBar1->isHidden());
    EXPECT_EQ(left_tw(w->ProgressBar1), 840);
    // Both positions are whole pixels, so a difference of one is allowed for rounding.
    EXPECT_NEAR(w->ProgressBar1->geometry().right(), w->comDownload[1]->geometry().right(), 1);
    w->labKbyte->setText("3.000K");
    // An unknown mode must leave the bar and its text as they were, while HIDE both hides the bar
    // and empties the text.
    w->progress_bar_mode("SOMETHING");
    EXPECT_FALSE(w->ProgressBar1->isHidden());
    EXPECT_EQ(w->labKbyte->text(), "3.000K");
    w->progress_bar_mode("HIDE");
    EXPECT_TRUE(w->ProgressBar1->isHidden());
    EXPECT_EQ(w->labKbyte->text(), "");
}

TEST_F(ButtonStates, BeepsCountAndPauseWithoutLookingAtStop) {
    w->beep_times(0);
    w->beep_times(-2);
    EXPECT_EQ(log.beeps, 0);
    // This second window shares the fixture's log, so the count of 3 below relies on the zero and
    // negative calls having added nothing.
    auto product = qvx_test::make_window(log, 1.0); // real 150 ms pauses
    // The stop flag is already set before the call, yet all three beeps and their pauses must
    // still happen.
    product->stop_requested = -1;
    QElapsedTimer t;
    t.start();
    product->beep_times(3);
    EXPECT_EQ(log.beeps, 3);
    // A pause follows the last beep too: three pauses make 450 ms, and pauses only between beeps
    // would give about 300 and fail. The 10 ms allow for timers that fire slightly early.
    EXPECT_GE(t.elapsed(), 3 * 150 - 10);
}

} // namespace
