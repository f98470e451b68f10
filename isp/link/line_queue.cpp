/*
 * Models the queue by stamping bytes, as they are pushed, with the time they will have left the
 * line. Counting and taking are then mere comparisons with the caller's clock, and line_free_ns_
 * links one push to the next.
 */
#include "link/line_queue.h"

#include <algorithm>

namespace isp {

int64_t line_time_us(int64_t bytes, int baud) {
    if (baud <= 0 || bytes <= 0)
        return 0;
    return bytes * kLineBitsPerByte * 1000000 / baud;
}

QueueWaitPlan plan_queue_wait(int64_t left_us, const QueueWaitLimits &limits) {
    QueueWaitPlan plan;
    // The division cuts off part milliseconds, so a nap never runs into the margin. With 5500 us
    // left and a margin of 2000, nap_ms is 3; with 2900 left it is 0 and the sleep branch decides.
    const int64_t nap_ms = (left_us - limits.nap_margin_us) / 1000;
    if (nap_ms >= 1)
        plan.nap_ms = std::min(nap_ms, limits.longest_nap_ms);
    else if (left_us > limits.sleep_slack_us)
        plan.sleep_us = left_us - limits.sleep_slack_us;
    return plan;
}

int64_t LineQueue::byte_ns() const {
    return int64_t{kLineBitsPerByte} * 1000000000 / baud_;
}

void LineQueue::push(const uint8_t *bytes, size_t n, int64_t now_ns) {
    // An idle line starts at now_ns, a busy one behind the bytes already queued. This keeps the
    // stamps in ascending order, which the binary search in count needs.
    int64_t at = std::max(line_free_ns_, now_ns);
    const int64_t step = byte_ns();
    for (size_t i = 0; i < n; ++i) {
        at += step;
        queue_.push_back({bytes[i], at});
    }
    line_free_ns_ = at;
}

size_t LineQueue::count(int64_t now_ns) const {
    // Leaving times grow along the queue: the bytes still on their way are its tail.
    const auto first_waiting = std::upper_bound(queue_.begin(), queue_.end(), now_ns,
                                                [](int64_t t, const Entry &e) { return t < e.leaves_ns; });
    return static_cast<size_t>(queue_.end() - first_waiting);
}

std::optional<int64_t> LineQueue::next_leaves_ns() const {
    if (queue_.empty())
        return std::nullopt;
    return queue_.front().leaves_ns;
}

std::vector<uint8_t> LineQueue::take_left(int64_t now_ns) {
    std::vector<uint8_t> out;
    while (!queue_.empty() && queue_.front().leaves_ns <= now_ns) {
        out.push_back(queue_.front().byte);
        queue_.pop_front();
    }
    return out;
}

std::vector<uint8_t> LineQueue::clear(int64_t now_ns) {
    std::vector<uint8_t> out = take_left(now_ns);
    queue_.clear();
    // min frees a busy line now but leaves an earlier idle time alone.
    line_free_ns_ = std::min(line_free_ns_, now_ns);
    return out;
}

} // namespace isp
