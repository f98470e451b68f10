/*
 * Keeps the value between low() and high() rather than min and max, so a maximum below the minimum
 * still works.
 */
#include "image/scroll_model.h"

namespace qvx {

void ScrollModel::set_range(int32_t min, int32_t max) {
    min_ = min;
    max_ = max;
    if (value_ < low())
        value_ = low();
    if (value_ > high())
        value_ = high();
}

bool ScrollModel::set_value(int64_t value) {
    if (value < low() || value > high())
        return false;
    value_ = static_cast<int32_t>(value);
    return true;
}

} // namespace qvx
