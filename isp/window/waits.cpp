// Timer ticks and the one way every procedure waits: arm a one-shot timer and run the event loop
// until the timer has stopped, a flag has changed, or the window is closing.
#include "window/frmMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace isp {

void frmMain::Timer1_Timer() {
    Timer1->stop();
    answer_timeout = kSet;
}

void frmMain::Timer3_Timer() {
    Timer3->stop();
    save_settings();
}

void frmMain::Timer4_Timer() {
    Timer4->stop();
    unload_window();
}

void frmMain::Timer6_Timer() {
    Timer6->stop();
}
void frmMain::Timer7_Timer() {
    Timer7->stop();
}
void frmMain::Timer8_Timer() {
    Timer8->stop();
}
void frmMain::Timer10_Timer() {
    Timer10->stop();
}
void frmMain::Timer_beep_Timer() {
    Timer_beep->stop();
}

void frmMain::TimerUnload_Timer() {
    TimerUnload->stop();
    unload_window();
}

void frmMain::DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void frmMain::wait_on_timer(IspTimer *timer, int ms, std::initializer_list<const int16_t *> flags) {
    timer->arm(ms);
    auto flagged = [&] {
        for (const int16_t *f : flags)
            if (*f != 0)
                return true;
        return false;
    };
    while (timer->running() && !flagged() && !unloading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void frmMain::wait_on_flag_timer(int ms) {
    answer_timeout = kClear;
    reply_error = kClear;
    reply_ok = kClear;
    Timer1->arm(ms);
    while (answer_timeout != kSet && reply_error != kSet && reply_ok != kSet && stop_requested != kSet &&
           !unloading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void frmMain::wait_until(const std::function<bool()> &done, int poll_ms) {
    if (done() || unloading)
        return;
    // Nothing may announce the condition with an event (a queue draining in the kernel), so a
    // poll timer wakes the loop as well.
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.start(poll_ms > 0 ? poll_ms : 1);
    while (!done() && !unloading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace isp
