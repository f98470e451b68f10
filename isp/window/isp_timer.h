// The window's timers: QTimers that keep the old timer control's habits. Each is used as a
// one-shot; `enable()` leaves a running timer alone (a burst of settings changes saves once, 500 ms
// after the first), while `arm()` restarts it so a wait always gets its full interval.
//
// Long timers (hints, countdowns, confirmations, beeps, deferred saves and unloads) can be sped up
// for tests with a time scale; the intervals the window sets stay the product's values. The answer
// waits can be scaled as well, but never below a floor that a peer's answer needs.
#pragma once

#include <QTimer>

namespace isp {

class IspTimer : public QTimer {
    Q_OBJECT
  public:
    IspTimer(const QString &name, int interval_ms, bool scalable, QObject *parent);

    // The interval as the window sets it, in ms (before any time scale).
    int intervalMs() const { return interval_ms_; }
    // Sets the interval; a running timer restarts with it, as the old control did.
    void setIntervalMs(int ms);
    // Starts the timer unless it already runs.
    void enable();
    // Stops the timer.
    void disable() { stop(); }
    // Stop, set the interval when ms > 0, start: the wait that follows gets the full interval.
    void arm(int ms = 0);
    bool running() const { return isActive(); }

    // Whether the window's long-wait scale applies (set_long_wait_scale).
    bool scalable() const { return scalable_; }
    // Runs each interval at `scale` times its length, but an interval above floor_ms never below
    // floor_ms (and one up to floor_ms as it is).
    void setTimeScale(double scale, int floor_ms = 1);

  private:
    int effective(int ms) const;

    int interval_ms_;
    bool scalable_;
    double scale_ = 1.0;
    int floor_ms_ = 1;
};

} // namespace isp
