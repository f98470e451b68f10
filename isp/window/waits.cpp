// Timer ticks and the one way every procedure waits: arm a one-shot timer and run the event loop
// until the timer has stopped, a flag has changed, or the window is closing.
#include "window/frmMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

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

void frmMain::wait_on_timer(IspTimer *timer, int ms, std::initializer_list<const Flag *> flags) {
    timer->arm(ms);
    auto flagged = [&] {
        for (const Flag *f : flags)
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

void frmMain::wait_output_queue(const Flag *stop) {
    using Clock = std::chrono::steady_clock;
    // A byte leaves a UART in tens of microseconds (87 us at 115200 baud), far below any timer's
    // resolution: sleeping on a timer for it would cost a whole tick per byte. Events are delivered
    // when the wait starts (a byte was just handed over, so the queue is at its fullest) and every
    // half millisecond after: seldom enough not to be busy when it drains.
    constexpr auto kEventsEvery = std::chrono::microseconds(timing::kQueueEventsEveryUs);
    const auto ended = [&] { return unloading || (stop != nullptr && *stop != 0); };
    Clock::time_point last_events{};
    while (!ended() && MSComm1->OutBufferCount() != 0) {
        const int64_t nap_ms = (MSComm1->output_queue_us() - timing::kQueueSpinWindowUs) / 1000;
        if (nap_ms >= 1) {
            QTimer nap;
            nap.setSingleShot(true);
            nap.setTimerType(Qt::PreciseTimer);
            nap.start(static_cast<int>(std::min<int64_t>(nap_ms, timing::kQueueLongestNapMs)));
            while (nap.isActive() && !ended())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now - last_events >= kEventsEvery) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            last_events = now;
        }
    }
}

} // namespace isp
