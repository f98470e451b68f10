// The hex view's vertical scroll bar as the tool's logic sees it. Its rules differ from a Qt
// scroll bar's: the maximum may lie below the minimum (a short range gives a negative maximum),
// and a value outside the range is refused rather than clamped, so paging past an end does
// nothing. The Qt widget only shows this model.
#pragma once

#include <cstdint>

namespace qvx {

class ScrollModel {
  public:
    int32_t min() const { return min_; }
    int32_t max() const { return max_; }
    int32_t value() const { return value_; }
    int32_t large_change() const { return large_; }
    int32_t small_change() const { return small_; }
    // Lowest and highest value allowed, whichever way round min and max lie.
    int32_t low() const { return min_ < max_ ? min_ : max_; }
    int32_t high() const { return min_ < max_ ? max_ : min_; }

    // A new range keeps the value when it still lies inside, else moves it to the nearest end.
    void set_range(int32_t min, int32_t max);
    void set_min(int32_t min) { set_range(min, max_); }
    void set_max(int32_t max) { set_range(min_, max); }
    void set_changes(int32_t large, int32_t small) {
        large_ = large;
        small_ = small;
    }
    // False (and nothing changed) for a value outside the range.
    bool set_value(int64_t value);
    bool page_up() { return set_value(static_cast<int64_t>(value_) - large_); }
    bool page_down() { return set_value(static_cast<int64_t>(value_) + large_); }

  private:
    int32_t min_ = 0;
    int32_t max_ = 32767;
    int32_t value_ = 0;
    int32_t large_ = 1;
    int32_t small_ = 1;
};

} // namespace qvx
