// Timing of a serial line's output queue: bytes leave one after another at the line rate, each
// taking 10 bit times (start bit, 8 data bits, stop bit). Pure arithmetic on a clock the caller
// passes in, so the same rules serve the line model of the tests and the queue wait of the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace isp {

inline constexpr int kLineBitsPerByte = 10;

// Time `bytes` bytes need on a line at `baud`, in microseconds (0 for a rate that is not positive).
int64_t line_time_us(int64_t bytes, int baud);

// How the tool's wait for an empty output queue passes `left_us`, the time until the queue is
// expected to have drained (line_time_us of its count, read right after a byte was handed over).
// The event loop's timers count whole milliseconds and may fire late, so a nap there ends
// `nap_margin_us` before the drain and lasts at most `longest_nap_ms`. Below that the thread sleeps
// (sleep_until_ns), which may wake up to `sleep_slack_us` late and so spins over that last stretch:
// a byte goes out as soon as the line is free, yet the thread does not hold a core while it waits.
struct QueueWaitLimits {
    int64_t nap_margin_us;
    int64_t longest_nap_ms;
    int64_t sleep_slack_us;
};
struct QueueWaitPlan {
    int64_t nap_ms = 0;   // nap this long in the event loop (events are delivered), then plan again
    int64_t sleep_us = 0; // else the time asleep before the final spin; 0: only spin
};
QueueWaitPlan plan_queue_wait(int64_t left_us, const QueueWaitLimits &limits);

class LineQueue {
  public:
    void set_baud(int baud) { baud_ = baud > 0 ? baud : 1; }
    int baud() const { return baud_; }
    // One byte's time on the line in nanoseconds.
    int64_t byte_ns() const;

    // Bytes handed to the queue at `now_ns`: each starts once the line is free and has left one
    // byte time later.
    void push(const uint8_t *bytes, size_t n, int64_t now_ns);
    // Bytes the queue still holds at `now_ns`, counted as a driver counts them: a byte stays in the
    // count until its stop bit is on the wire.
    size_t count(int64_t now_ns) const;
    // When the last byte handed over will have left.
    int64_t drained_at_ns() const { return line_free_ns_; }
    // When the oldest byte not yet taken leaves; empty when nothing waits.
    std::optional<int64_t> next_leaves_ns() const;
    // The bytes that have left by `now_ns` and were not taken before: what the far end has received.
    std::vector<uint8_t> take_left(int64_t now_ns);
    // Empties the queue: the bytes that have left are returned (they are on the wire), the others
    // are dropped and the line is free at once.
    std::vector<uint8_t> clear(int64_t now_ns);

  private:
    struct Entry {
        uint8_t byte;
        int64_t leaves_ns;
    };
    std::deque<Entry> queue_; // handed over and not yet taken by the far end
    int64_t line_free_ns_ = 0;
    int baud_ = 9600;
};

} // namespace isp
