// The line model of the serial control, for tests and benchmarks: a pseudo-terminal takes every
// byte at once and always reports an empty output queue, so it shows nothing of a real line's
// timing. With the model switched on, bytes handed to the port wait in an output queue that drains
// at the configured rate (10 bits a byte); the queue count is reported as a real driver reports it,
// and a thread of the model hands each byte to the device once it has crossed the line, so the
// simulated peer on the far end receives it when a chip would.
#pragma once

#include "link/line_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace isp {

// The monotonic clock in nanoseconds.
int64_t monotonic_ns();
// A thread's sleep may end this late (timer slack and the wake-up, tens of microseconds, more on a
// busy machine): sleep_until_ns spins over this last stretch.
inline constexpr int64_t kSleepSpinUs = 150;
// Sleeps until kSleepSpinUs before `at_ns` on that clock and spins over the rest, so that it ends
// within a microsecond or two of the deadline instead of a thread wake-up after it: line times at
// the fast rates are of that order. For the line model, the simulated peers and the tool's wait
// for its output queue.
void sleep_until_ns(int64_t at_ns);

class LineModel {
  public:
    LineModel();
    ~LineModel();
    LineModel(const LineModel &) = delete;
    LineModel &operator=(const LineModel &) = delete;

    // The port was opened on `fd` at `baud`: bytes that have crossed the line are written there.
    void attach(int fd, int baud);
    void set_baud(int baud);
    // The port is about to close: what has crossed the line is delivered, the rest is dropped.
    void detach();

    void write(const uint8_t *bytes, size_t n);
    // Bytes in the output queue now (a byte counts until its stop bit has left).
    int count() const;
    // Empties the output queue as a driver's purge does: bytes still queued are lost.
    void clear();

  private:
    // The queue is guarded by a spin lock held for a few instructions at a time: the tool asks for
    // the count in a tight loop right when the far-end thread takes the bytes that have left, and
    // a sleeping lock would cost it a thread wake-up (tens of microseconds) there.
    class SpinLock {
      public:
        void lock() {
            while (flag_.test_and_set(std::memory_order_acquire)) {
            }
        }
        void unlock() { flag_.clear(std::memory_order_release); }

      private:
        std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
    };

    void run();
    // Writes to the device what has crossed the line by now; `purge` drops the rest of the queue,
    // `detach` lets the device go afterwards.
    void hand_over(bool purge, bool detach);
    void deliver(int fd, const std::vector<uint8_t> &bytes);
    bool has_bytes();

    // io_mutex_ is held while bytes are written to the device, so the device cannot go away under
    // a write. Lock order: io_mutex_, then queue_lock_.
    std::mutex io_mutex_;
    mutable SpinLock queue_lock_;
    LineQueue queue_;
    int fd_ = -1;
    // The far-end thread sleeps on wake_ only while nothing is queued.
    std::mutex idle_mutex_;
    std::condition_variable wake_;
    std::atomic<bool> idle_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace isp
