// Timer ticks and the one way every procedure waits: arm a one-shot timer and run the event loop
// until the timer has stopped, a flag has changed, or the window is closing.
#include "window/frmMain.h"

#include "link/line_model.h"
#include "link/line_queue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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
    // Bytes leave at the line rate, one a millisecond at 9600 baud and one every 87 us at 115200,
    // below the event loop's timer resolution. While the queue is long the wait naps in the event
    // loop; then it sleeps until shortly before the queue is expected to drain and spins only over
    // the stretch a sleep cannot hit, so the next byte goes out as soon as the line is free without
    // the thread holding a core meanwhile. Events are delivered when the wait starts (a byte was
    // just handed over) and every half millisecond while it spins.
    const QueueWaitLimits limits{timing::kQueueNapMarginUs, timing::kQueueLongestNapMs, kSleepSpinUs};
    constexpr int64_t kEventsEveryNs = timing::kQueueEventsEveryUs * 1000;
    const auto ended = [&] { return unloading || (stop != nullptr && *stop != 0); };
    // Every sender waits right after handing a byte over: the head byte has only just started, so
    // the whole count is still to cross the line.
    int64_t drained_ns = monotonic_ns() + MSComm1->output_queue_us() * 1000;
    int64_t last_events_ns = monotonic_ns() - kEventsEveryNs;
    while (!ended() && MSComm1->OutBufferCount() != 0) {
        const int64_t now_ns = monotonic_ns();
        if (now_ns - last_events_ns >= kEventsEveryNs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            last_events_ns = now_ns;
            continue;
        }
        if (now_ns >= drained_ns) {
            // Still bytes after the expected drain (a line slower than its settings): the head byte
            // may be almost out, so only the bytes behind it are counted from now.
            const int64_t behind_us = MSComm1->output_queue_us() - line_time_us(1, MSComm1->baud());
            drained_ns = now_ns + std::max<int64_t>(behind_us, 0) * 1000;
        }
        const QueueWaitPlan plan = plan_queue_wait((drained_ns - now_ns) / 1000, limits);
        if (plan.nap_ms > 0) {
            QTimer nap;
            nap.setSingleShot(true);
            nap.setTimerType(Qt::PreciseTimer);
            nap.start(static_cast<int>(plan.nap_ms));
            while (nap.isActive() && !ended())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            last_events_ns = monotonic_ns();
        } else if (plan.sleep_us > 0) {
            // Asleep for plan.sleep_us; the helper spins over its last stretch to the drain.
            sleep_until_ns(drained_ns);
        }
    }
}

} // namespace isp
