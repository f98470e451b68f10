#include "link/line_model.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace isp {

int64_t monotonic_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void sleep_until_ns(int64_t at_ns) {
    const int64_t wake = at_ns - kSleepSpinUs * 1000;
    if (wake > monotonic_ns()) {
        const timespec t{static_cast<time_t>(wake / 1000000000), static_cast<long>(wake % 1000000000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
        }
    }
    while (monotonic_ns() < at_ns) {
    }
}

namespace {

int64_t now_ns() {
    return monotonic_ns();
}

} // namespace

LineModel::LineModel() : thread_([this] { run(); }) {}

LineModel::~LineModel() {
    {
        std::lock_guard<std::mutex> lock(idle_mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LineModel::attach(int fd, int baud) {
    std::lock_guard<std::mutex> io(io_mutex_);
    std::lock_guard<SpinLock> lock(queue_lock_);
    fd_ = fd;
    queue_.set_baud(baud);
    queue_.clear(now_ns());
}

void LineModel::set_baud(int baud) {
    std::lock_guard<SpinLock> lock(queue_lock_);
    queue_.set_baud(baud);
}

void LineModel::detach() {
    hand_over(true, true);
}

void LineModel::clear() {
    hand_over(true, false);
}

void LineModel::hand_over(bool purge, bool detach) {
    std::lock_guard<std::mutex> io(io_mutex_);
    std::vector<uint8_t> left;
    int fd;
    {
        std::lock_guard<SpinLock> lock(queue_lock_);
        left = purge ? queue_.clear(now_ns()) : queue_.take_left(now_ns());
        fd = fd_;
        if (detach)
            fd_ = -1;
    }
    deliver(fd, left);
}

void LineModel::write(const uint8_t *bytes, size_t n) {
    {
        std::lock_guard<SpinLock> lock(queue_lock_);
        queue_.push(bytes, n, now_ns());
    }
    // The far-end thread checks for bytes after it has said it is idle, so either it sees these
    // bytes or we see it idle and wake it.
    if (idle_) {
        std::lock_guard<std::mutex> lock(idle_mutex_);
        wake_.notify_one();
    }
}

int LineModel::count() const {
    std::lock_guard<SpinLock> lock(queue_lock_);
    return static_cast<int>(queue_.count(now_ns()));
}

bool LineModel::has_bytes() {
    std::lock_guard<SpinLock> lock(queue_lock_);
    return fd_ >= 0 && queue_.next_leaves_ns().has_value();
}

void LineModel::deliver(int fd, const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return; // the device is gone: the bytes are lost, as on a pulled cable
        }
    }
}

void LineModel::run() {
    // A byte at 115200 baud takes 87 us: sleeps must not be stretched by the default timer slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (!quit_) {
        std::optional<int64_t> next;
        {
            std::lock_guard<SpinLock> lock(queue_lock_);
            if (fd_ >= 0)
                next = queue_.next_leaves_ns();
        }
        if (!next) {
            std::unique_lock<std::mutex> lock(idle_mutex_);
            idle_ = true;
            wake_.wait(lock, [this] { return quit_ || has_bytes(); });
            idle_ = false;
            continue;
        }
        // Bytes queued later leave later: nothing can become due before `next`.
        if (*next > now_ns())
            sleep_until_ns(*next);
        hand_over(false, false);
    }
}

} // namespace isp
