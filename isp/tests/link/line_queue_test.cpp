// The output queue of a serial line: bytes leave one after another, 10 bit times each, and stay in
// the count until their stop bit has left.
#include "link/line_queue.h"

#include "link/line_model.h"
#include "link/timing.h"

#include <gtest/gtest.h>

using namespace isp;

namespace {

constexpr int64_t kMs = 1000000;

TEST(LineQueue, BytesLeaveAtTheLineRate) {
    EXPECT_EQ(line_time_us(1, 115200), 86);
    EXPECT_EQ(line_time_us(140, 9600), 145833);
    EXPECT_EQ(line_time_us(3, 0), 0);

    LineQueue q;
    q.set_baud(1000); // 10 ms a byte
    const uint8_t frame[3] = {0x6A, 0x00, 0x06};
    q.push(frame, 3, 100 * kMs);
    EXPECT_EQ(q.count(100 * kMs), 3u);
    EXPECT_EQ(q.count(109 * kMs), 3u); // the first byte's stop bit is not out yet
    EXPECT_EQ(q.count(110 * kMs), 2u);
    EXPECT_EQ(q.count(125 * kMs), 1u);
    EXPECT_EQ(q.count(130 * kMs), 0u);
    EXPECT_EQ(q.drained_at_ns(), 130 * kMs);

    // Bytes handed over while the line is busy queue behind it; after a pause they start at once.
    const uint8_t more[1] = {0x50};
    q.push(more, 1, 120 * kMs);
    EXPECT_EQ(q.drained_at_ns(), 140 * kMs);
    q.push(more, 1, 200 * kMs);
    EXPECT_EQ(q.count(205 * kMs), 1u);
    EXPECT_EQ(q.drained_at_ns(), 210 * kMs);
}

TEST(LineQueue, FarEndGetsTheBytesThatLeftInOrder) {
    LineQueue q;
    q.set_baud(1000);
    const uint8_t frame[4] = {1, 2, 3, 4};
    q.push(frame, 4, 0);
    EXPECT_EQ(q.next_leaves_ns(), 10 * kMs);
    EXPECT_TRUE(q.take_left(9 * kMs).empty());
    EXPECT_EQ(q.take_left(25 * kMs), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(q.count(25 * kMs), 2u);
    // A purge: what has left is on the wire, the rest is lost and the line is free at once.
    EXPECT_EQ(q.clear(31 * kMs), (std::vector<uint8_t>{3}));
    EXPECT_EQ(q.count(31 * kMs), 0u);
    EXPECT_FALSE(q.next_leaves_ns().has_value());
    q.push(frame, 1, 31 * kMs);
    EXPECT_EQ(q.drained_at_ns(), 41 * kMs);
}

TEST(LineQueue, QueueWaitSleepsUntilShortlyBeforeTheDrain) {
    // The tool's own limits: naps in the event loop end 2 ms before the drain, a sleep ends where
    // the sleep helper starts to spin.
    const QueueWaitLimits limits{timing::kQueueNapMarginUs, timing::kQueueLongestNapMs, kSleepSpinUs};
    ASSERT_EQ(limits.nap_margin_us, 2000);
    ASSERT_EQ(limits.longest_nap_ms, 1000);
    ASSERT_EQ(limits.sleep_slack_us, 150);
    struct Case {
        int64_t left_us;
        int64_t nap_ms, sleep_us;
    } cases[] = {
        // One byte just handed over at 9600 baud: most of its millisecond is slept, not spun.
        {line_time_us(1, 9600), 0, 1041 - 150},
        {line_time_us(1, 4800), 0, 2083 - 150},
        // At 115200 a byte is shorter than a sleep can hit: spin.
        {line_time_us(1, 115200), 0, 0},
        {150, 0, 0},
        {151, 0, 1},
        {0, 0, 0},
        {-40, 0, 0}, // the drain is overdue: spin on the count
        // Long queues nap in the event loop in whole milliseconds, then plan again.
        {2999, 0, 2849},
        {3000, 1, 0},
        {line_time_us(2, 1200), 14, 0},
        {line_time_us(140, 9600), 143, 0},
        {10000000, 1000, 0},
    };
    for (const Case &c : cases) {
        const QueueWaitPlan plan = plan_queue_wait(c.left_us, limits);
        EXPECT_EQ(plan.nap_ms, c.nap_ms) << c.left_us;
        EXPECT_EQ(plan.sleep_us, c.sleep_us) << c.left_us;
    }
}

} // namespace
