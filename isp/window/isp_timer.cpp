#include "window/isp_timer.h"

#include <cmath>

namespace isp {

IspTimer::IspTimer(const QString &name, int interval_ms, bool scalable, QObject *parent)
    : QTimer(parent), interval_ms_(interval_ms), scalable_(scalable) {
    setObjectName(name);
    setSingleShot(true);
    setTimerType(Qt::PreciseTimer);
    setInterval(effective(interval_ms));
}

int IspTimer::effective(int ms) const {
    if (!scalable_ || scale_ == 1.0 || ms <= 0)
        return ms;
    return std::max(1, static_cast<int>(std::lround(ms * scale_)));
}

void IspTimer::setIntervalMs(int ms) {
    interval_ms_ = ms;
    const bool was_running = isActive();
    setInterval(effective(ms));
    if (was_running)
        start();
}

void IspTimer::enable() {
    if (!isActive())
        start();
}

void IspTimer::arm(int ms) {
    stop();
    if (ms > 0) {
        interval_ms_ = ms;
        setInterval(effective(ms));
    }
    start();
}

void IspTimer::setTimeScale(double scale) {
    scale_ = scale > 0 ? scale : 1.0;
    setInterval(effective(interval_ms_));
}

} // namespace isp
