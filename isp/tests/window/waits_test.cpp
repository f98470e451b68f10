// Timers keep the old control's habits; every wait arms a timer and runs events until its timer,
// a flag or the window's closing ends it; one operation at a time.
#include "support/window_fixture.h"
#include "window/operation_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace isp;

namespace {

class Waits : public ::testing::Test {
  protected:
    void SetUp() override { w = qvx_test::make_window(log); }
    qvx_test::SeamLog log;
    std::unique_ptr<frmMain> w;
};

TEST_F(Waits, EnablingARunningTimerDoesNotRestartIt) {
    w->set_long_wait_scale(1.0);
    w->Timer3->enable();
    ASSERT_TRUE(w->Timer3->running());
    // Time passes, but no tick can be delivered without the event loop. Long enough that a busy
    // machine pausing the test between the re-arm below and its reading cannot hide the restart.
    QThread::msleep(200);
    const int before = w->Timer3->remainingTime();
    w->Timer3->enable(); // a second change of the same burst
    EXPECT_LE(w->Timer3->remainingTime(), before);
    w->Timer3->arm(); // a wait, by contrast, gets the full interval again
    EXPECT_GT(w->Timer3->remainingTime(), before);
    EXPECT_EQ(w->Timer3->intervalMs(), 500);
}

TEST_F(Waits, ScaleShortensLongTimersOnly) {
    EXPECT_EQ(w->Timer9->intervalMs(), 4000);
    EXPECT_EQ(w->Timer9->interval(), 40);
    EXPECT_EQ(w->Timer11->interval(), 200);
    EXPECT_EQ(w->Timer7->interval(), 200); // answer waits keep real time for the peers
    EXPECT_EQ(w->Timer1->interval(), 1000);
}

TEST_F(Waits, AnswerWaitsScaleDownToTheirFloorOnly) {
    w->set_answer_wait_scale(0.1);
    const struct {
        int ms;
        int runs;
    } cases[] = {{5000, 500}, {2000, 200}, {1500, 200}, {200, 200}, {50, 50}, {3, 3}};
    for (const auto &c : cases) {
        w->Timer7->arm(c.ms);
        EXPECT_EQ(w->Timer7->interval(), c.runs) << c.ms;
        EXPECT_EQ(w->Timer7->intervalMs(), c.ms);
    }
    w->Timer1->arm(1000);
    EXPECT_EQ(w->Timer1->interval(), 200);
    EXPECT_EQ(w->Timer6->interval(), 200); // pauses are not answer waits
    w->set_long_wait_scale(0.5);           // nor do the long timers touch them
    w->Timer7->arm(5000);
    EXPECT_EQ(w->Timer7->interval(), 500);
    w->set_answer_wait_scale(1.0);
    EXPECT_EQ(w->Timer7->interval(), 5000);
}

TEST_F(Waits, FlagAlreadySetEndsTheWaitAtOnce) {
    w->reply_ok = kSet;
    QElapsedTimer t;
    t.start();
    w->wait_on_timer(w->Timer7, 5000, {&w->reply_ok, &w->stop_requested});
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(w->Timer7->running()); // the stale tick only stops it later
}

TEST_F(Waits, StaleTickDoesNotCutTheNextWaitShort) {
    QTimer::singleShot(20, w.get(), [this] { w->reply_ok = kSet; });
    w->wait_on_timer(w->Timer7, 100, {&w->reply_ok});
    ASSERT_EQ(w->reply_ok, kSet);
    // The next command's wait: no flag will come, so only its own full interval may end it.
    w->reply_ok = kClear;
    QElapsedTimer t;
    t.start();
    w->wait_on_timer(w->Timer7, 300, {&w->reply_ok});
    EXPECT_FALSE(w->Timer7->running());
    EXPECT_GE(t.elapsed(), 290);
}

TEST_F(Waits, StopEndsChipWaitsButNotBeepPauses) {
    QTimer::singleShot(10, w.get(), [this] { w->stop_requested = kSet; });
    w->wait_on_timer(w->Timer7, 5000, {&w->reply_ok, &w->stop_requested});
    EXPECT_EQ(w->stop_requested, kSet);
    EXPECT_TRUE(w->Timer7->running());
    // A countdown step looks at no flag: it runs its whole interval.
    w->wait_on_timer(w->Timer10, 0);
    EXPECT_FALSE(w->Timer10->running());
}

TEST_F(Waits, ClosingEndsEveryWait) {
    w->set_long_wait_scale(1.0);
    QTimer::singleShot(10, w.get(), [this] { w->unloading = kSet; });
    QElapsedTimer t;
    t.start();
    w->wait_on_timer(w->Timer10, 0); // 1 s countdown step
    w->wait_on_timer(w->Timer7, 5000, {&w->reply_ok});
    w->beep_times(5);
    w->delay_ms(3000);
    EXPECT_LT(t.elapsed(), 1000);
}

TEST_F(Waits, FlagTimerEndsOnTimeoutOrReply) {
    w->wait_on_flag_timer(5);
    EXPECT_EQ(w->answer_timeout, kSet);
    QTimer::singleShot(5, w.get(), [this] { w->reply_error = kSet; });
    w->wait_on_flag_timer(5000);
    EXPECT_EQ(w->answer_timeout, kClear);
    EXPECT_EQ(w->reply_error, kSet);
}

TEST_F(Waits, DelayZeroLeavesTimer6Alone) {
    w->delay_ms(0);
    EXPECT_FALSE(w->Timer6->running());
    w->delay_ms(1);
    EXPECT_FALSE(w->Timer6->running());
}

TEST_F(Waits, OneOperationAtATime) {
    {
        OperationGuard first(*w);
        ASSERT_TRUE(first);
        EXPECT_TRUE(w->operation_running());
        // A second start from inside a wait of the first (a click delivered while it yields).
        bool second_refused = false;
        QTimer::singleShot(5, w.get(), [&] {
            OperationGuard second(*w);
            second_refused = !second;
        });
        w->wait_on_timer(w->Timer6, 30);
        EXPECT_TRUE(second_refused);
        EXPECT_TRUE(w->operation_running());
    }
    EXPECT_FALSE(w->operation_running());
    OperationGuard again(*w);
    EXPECT_TRUE(again);
}

TEST_F(Waits, EditConfirmationEndsOnItsTick) {
    w->edit_confirmed = kSet;
    w->Timer11->arm();
    QElapsedTimer t;
    t.start();
    while (w->edit_confirmed && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(w->edit_confirmed, kClear);
    EXPECT_FALSE(w->Timer11->running());
}

} // namespace
