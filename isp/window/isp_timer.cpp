/*
 * Keeps the unscaled interval apart from the one QTimer runs with, so a new time scale is computed
 * from the original length and repeated scaling does not compound.
 */
#include "window/isp_timer.h"

#include <algorithm>
#include <cmath>

namespace isp {

IspTimer::IspTimer(const QString &name, int interval_ms, bool scalable, QObject *parent)
    : QTimer(parent), interval_ms_(interval_ms), scalable_(scalable) {
    setObjectName(name);
    setSingleShot(true);
    setTimerType(Qt::PreciseTimer);
    setInterval(effective(interval_ms));
}

// Zero and negative intervals pass through unscaled. With scale 0.01 and floor 50, 500 ms gives
// max(50, 5) = 50, while 30 ms gives max(30, 0) = 30.
int IspTimer::effective(int ms) const {
    if (scale_ == 1.0 || ms <= 0)
        return ms;
    return std::max(std::min(ms, floor_ms_), static_cast<int>(std::lround(ms * scale_)));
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

void IspTimer::setTimeScale(double scale, int floor_ms) {
    scale_ = scale > 0 ? scale : 1.0;
    floor_ms_ = std::max(1, floor_ms);
    setInterval(effective(interval_ms_));
}

} // namespace isp
