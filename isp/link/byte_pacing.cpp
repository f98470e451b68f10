#include "link/byte_pacing.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace isp {

void busy_loop(int64_t passes) {
    // A volatile counter makes every pass a real load and store.
    volatile int64_t counter = 0;
    while (counter < passes)
        counter = counter + 1;
}

int64_t round_half_even(double v) {
    const double r = std::nearbyint(v); // default rounding mode: to nearest, ties to even
    if (r >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

namespace {

int32_t clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

int32_t loops_per_ms_from(int64_t passes, int64_t elapsed_ms) {
    if (elapsed_ms <= 0)
        elapsed_ms = 1;
    return clamp32(round_half_even(static_cast<double>(passes) / static_cast<double>(elapsed_ms)));
}

int32_t baud_from_settings(std::string_view settings) {
    size_t i = 0;
    while (i < settings.size() && (settings[i] == ' ' || settings[i] == '\t'))
        ++i;
    double value = 0;
    bool any = false;
    while (i < settings.size() && std::isdigit(static_cast<unsigned char>(settings[i]))) {
        value = value * 10 + (settings[i] - '0');
        any = true;
        ++i;
        if (value > 1e12)
            return 0;
    }
    if (i < settings.size() && settings[i] == '.') {
        double scale = 0.1;
        for (++i; i < settings.size() && std::isdigit(static_cast<unsigned char>(settings[i])); ++i) {
            value += (settings[i] - '0') * scale;
            scale /= 10;
            any = true;
        }
    }
    if (!any)
        return 0;
    return clamp32(round_half_even(value));
}

std::optional<int32_t> byte_delay_loops_for(std::string_view settings, int32_t loops_per_ms,
                                            float baud_error) {
    const int32_t baud = baud_from_settings(settings);
    if (baud <= 0)
        return std::nullopt;
    float factor = 1.0f;
    if (baud_error < 0)
        factor = 1.0f + 0.2f * std::fabs(baud_error + 1.0f);
    const double loops = static_cast<double>(loops_per_ms) / baud * 6000.0 * static_cast<double>(factor);
    return clamp32(round_half_even(loops));
}

} // namespace isp
