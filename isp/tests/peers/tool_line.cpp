#include "peers/tool_line.h"

// termios2 gives the exact rate the tool set, also for rates without a Bxxx constant (28800, ...).
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRecentWindow = std::chrono::milliseconds(50);
// Longer than a peer's poll loop takes on a busy machine, far shorter than the tool stays at a rate.
constexpr auto kSampleGapTolerated = std::chrono::milliseconds(5);

} // namespace

ToolLine::ToolLine(PtyPair &line, const void *reader) : line_(line), reader_(reader) {
    speed_fd_ = ::open(line_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

ToolLine::~ToolLine() {
    if (speed_fd_ >= 0)
        ::close(speed_fd_);
}

unsigned ToolLine::rate() const {
    for (int attempt = 0; attempt < 3 && speed_fd_ >= 0; ++attempt) {
        struct termios2 t {};
        if (ioctl(speed_fd_, TCGETS2, &t) == 0)
            return last_rate_ = t.c_ospeed;
    }
    // No reading: the rate has not changed as far as we know.
    const unsigned known = last_rate_;
    return known ? known : line_.lineSpeed();
}

bool ToolLine::ratesAgree(double peerRate, unsigned toolRate, double tolerancePercent) {
    if (toolRate == 0 || peerRate <= 0)
        return false;
    return std::fabs(peerRate - toolRate) / toolRate * 100 <= tolerancePercent;
}

void ToolLine::remember(std::deque<Sample> &samples, std::chrono::steady_clock::time_point now, unsigned r) {
    if (samples.empty() || samples.back().rate != r)
        samples.push_back({now, r});
    else
        samples.back().at = now;
    while (samples.size() > 1 && now - samples.front().at > kRecentWindow)
        samples.pop_front();
}

bool ToolLine::portOpen() const {
    int exclusive = 0;
    return speed_fd_ >= 0 && ioctl(speed_fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

void ToolLine::sample() {
    const unsigned r = rate();
    note(r);
    last_closed_ = !portOpen();
    if (last_closed_) {
        closed_since_empty_ = true;
        return;
    }
    remember(open_recent_, Clock::now(), r);
}

void ToolLine::note(unsigned r) {
    const auto now = Clock::now();
    if (last_sample_ != Clock::time_point{})
        longest_gap_since_empty_ = std::max(longest_gap_since_empty_, now - last_sample_);
    last_sample_ = now;
    remember(recent_, now, r);
    if (since_empty_.empty() || since_empty_.back() != r)
        since_empty_.push_back(r);
}

std::vector<uint8_t> ToolLine::poll(std::chrono::microseconds pause) {
    if (!line_.mayRead(reader_)) {
        std::this_thread::sleep_for(pause);
        return {};
    }
    sample();
    pollfd p{line_.masterFd(), POLLIN, 0};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
    timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const int ready = ppoll(&p, 1, &wait, nullptr);
    if (ready == 0) {
        since_empty_.assign(1, recent_.back().rate);
        closed_since_empty_ = last_closed_;
        longest_gap_since_empty_ = {};
        return {};
    }
    if (ready < 0)
        return {};
    if (!(p.revents & POLLIN)) {
        // Hang-up or error conditions while the tool has the port closed: wait them out.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    }
    // Bytes this read leaves on the line were written after it began, at the rate sampled just
    // before it or at a later one: the next read is judged from this sample on, not from the one
    // after the read (the tool may close its port, and fall back to another rate, in between).
    // Bytes the kernel hands over late are covered by the port's last open rates.
    sample();
    const unsigned before_read = recent_.back().rate;
    const bool closed_before_read = last_closed_;
    uint8_t buf[4096];
    const ssize_t n = ::read(line_.masterFd(), buf, sizeof buf);
    if (n <= 0)
        return {};
    sample();
    const auto now = Clock::now();
    last_rates_ = since_empty_;
    if (longest_gap_since_empty_ > kSampleGapTolerated)
        for (const Sample &s : recent_)
            if (now - s.at <= kRecentWindow)
                last_rates_.push_back(s.rate);
    if (closed_since_empty_)
        for (const Sample &s : open_recent_)
            last_rates_.push_back(s.rate);
    since_empty_.assign(1, before_read);
    if (recent_.back().rate != before_read)
        since_empty_.push_back(recent_.back().rate);
    closed_since_empty_ = closed_before_read || last_closed_;
    longest_gap_since_empty_ = {};
    return std::vector<uint8_t>(buf, buf + n);
}

bool ToolLine::writtenAt(double rate, double tolerancePercent) const {
    for (unsigned r : last_rates_)
        if (ratesAgree(rate, r, tolerancePercent))
            return true;
    return false;
}

} // namespace peers
