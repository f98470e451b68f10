// Busy-loop pacing of program-frame bytes. The pause between two bytes must be finer than any
// timer (six bit times at 115200 baud are about 52 us), so it is a counted loop whose length per
// millisecond is measured once at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace isp {

// Runs `passes` passes of an empty counting loop that the optimiser cannot remove.
void busy_loop(int64_t passes);

// Passes per millisecond from a timed run of `passes` passes that took `elapsed_ms` ticks.
// A run faster than the tick resolution (0 ms) counts as 1 ms rather than dividing by zero.
int32_t loops_per_ms_from(int64_t passes, int64_t elapsed_ms);

// Busy-loop passes between two paced bytes: six bit times at the rate named by `settings`,
// stretched when the chip's real rate lies below the nominal one (baud_error < 0).
// No result for a rate that is not a positive number.
std::optional<int32_t> byte_delay_loops_for(std::string_view settings, int32_t loops_per_ms,
                                            float baud_error);

} // namespace isp
