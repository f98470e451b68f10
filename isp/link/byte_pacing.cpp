#include "link/byte_pacing.h"

#include "link/legacy_numbers.h"
#include "link/timing.h"

#include <cmath>

namespace isp {

void busy_loop(int64_t passes) {
    // A volatile counter makes every pass a real load and store.
    volatile int64_t counter = 0;
    while (counter < passes)
        counter = counter + 1;
}

int32_t loops_per_ms_from(int64_t passes, int64_t elapsed_ms) {
    if (elapsed_ms <= 0)
        elapsed_ms = 1;
    return saturatedInt32(
        static_cast<double>(roundHalfEven(static_cast<double>(passes) / static_cast<double>(elapsed_ms))));
}

std::optional<int32_t> byte_delay_loops_for(std::string_view settings, int32_t loops_per_ms,
                                            float baud_error) {
    // The rate is the number at the front of the settings text ("9600,n,8,1" gives 9600), rounded.
    const int32_t baud = saturatedInt32(static_cast<double>(roundHalfEven(leadingNumber(settings))));
    if (baud <= 0)
        return std::nullopt;
    float factor = 1.0f;
    if (baud_error < 0)
        factor = 1.0f + 0.2f * std::fabs(baud_error + 1.0f);
    // Passes per ms x the gap's milliseconds (bits / baud x 1000).
    const double loops = static_cast<double>(loops_per_ms) / baud * (timing::kPacedByteGapBits * 1000.0) *
                         static_cast<double>(factor);
    return saturatedInt32(static_cast<double>(roundHalfEven(loops)));
}

} // namespace isp
