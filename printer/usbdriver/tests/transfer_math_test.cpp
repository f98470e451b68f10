// Chunk sizes, time-outs and the confirmed count of a write that went wrong.
#include "jxusb9x.h"

#include <gtest/gtest.h>

TEST(TransferMath, ReadChunksAreWholePacketsOfAtMostOnePage) {
    struct {
        ULONG remaining, chunk;
    } cases[] = {{0, 0}, {63, 0}, {64, 64}, {1000, 960}, {4096, 4096}, {5000, 4096}, {0xFFFFFFFF, 4096}};
    for (auto c : cases)
        EXPECT_EQ(c.chunk, ReadChunkLength(c.remaining)) << c.remaining;
}

TEST(TransferMath, WritesLongerThanAPageFollowPageBoundaries) {
    EXPECT_EQ(4096u, WriteChunkLength(0x1064, 4096)); // one chunk whatever the alignment
    EXPECT_EQ(3996u, WriteChunkLength(0x1064, 10000));
    EXPECT_EQ(4096u, WriteChunkLength(0x2000, 10000));
    EXPECT_EQ(100u, WriteChunkLength(0x2FFF, 100));
}

TEST(TransferMath, TimeoutIsConstantPlusPerByteTimesLength) {
    PIPE_CONTEXT pipe{};
    pipe.ConstantMs = 1000;
    pipe.PerByteMs = 1;
    EXPECT_EQ(2000000u, TransferTimeoutUs(&pipe, 1000)); // 1000 ms + 1 ms x 1000
    pipe.ConstantUs = 500;
    pipe.PerByteUs = 2;
    EXPECT_EQ(1000500u + 1002u * 1000, TransferTimeoutUs(&pipe, 1000));
    PIPE_CONTEXT none{};
    EXPECT_EQ(0u, TransferTimeoutUs(&none, 100000));
}

TEST(TransferMath, LargeTimeoutsSaturateInsteadOfWrappingToNone) {
    PIPE_CONTEXT pipe{};
    // 8,192,000 us per byte x 2^19 bytes is exactly 1000 x 2^32: zero in 32-bit arithmetic.
    pipe.PerByteMs = 8192;
    EXPECT_EQ(8192000ull * 524288, TransferTimeoutUs(&pipe, 524288));
    pipe.PerByteMs = 0xFFFFFFFF;
    pipe.PerByteUs = 999;
    pipe.ConstantMs = 0xFFFFFFFF;
    ULONGLONG us = TransferTimeoutUs(&pipe, 0xFFFFFFFF);
    EXPECT_GT(us, 0u);
    EXPECT_LT(TimeoutDueTime(us), 0);
    EXPECT_EQ(TimeoutDueTime(us), TimeoutDueTime(~0ull)); // saturated
}

TEST(TransferMath, ConfirmedCountIsTheValueOfTheCounterWithinTheChunkInFlight) {
    struct {
        ULONG base, inFlight, done, total;
        USHORT counter;
        ULONG expected;
    } cases[] = {
        {65436, 4096, 65436, 70000, 900, 66436}, // across the 64 KB boundary
        {0, 4096, 0, 10000, 1000, 1000},         // first chunk, part taken
        {4096, 4096, 4096, 10000, 4096, 4096},   // nothing of the chunk taken
        {4096, 4096, 4096, 10000, 8192, 8192},   // all of it taken
        {4096, 4096, 4096, 10000, 9000, 4096},   // beyond the chunk: only what was confirmed
        {131072, 0, 131072, 131072, 0, 131072},  // zero-length packet at a 64 KB multiple
        {8000, 4096, 8000, 9000, 8900, 8900},    // never above the total
        {8000, 4096, 8000, 9000, 9500, 8000},
    };
    for (auto c : cases)
        EXPECT_EQ(c.expected, ConfirmedWriteCount(c.base, c.inFlight, c.done, c.total, c.counter))
            << c.base << " " << c.counter;
}
