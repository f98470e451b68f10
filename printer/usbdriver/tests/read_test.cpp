// Reads: packet-sized chunks, the bounce buffer and residual bytes, empty-read repeats, time-outs and
// recovery; opening and closing pipes.
#include "test_util.h"

using ntsim::BulkStep;
using ntsim::UsbLogEntry;

// Runs reads through an open handle against a simulated printer whose answers are queued per pipe,
// then checks the returned bytes, the transfer lengths the printer saw and the pipe resets. A pair
// such as "\JX" writes on its first pipe and reads on its second, so its read data is queued on
// pipe 1, and that of "\PV" on pipe 3. Opening a pair resets both pipes, so tests that count or
// fail resets have to allow for those. Time is simulated and moves by advance and wait. Tests that
// loop over cases build a new Machine for each where earlier state would disturb the result.
class ReadTest : public DriverTest {
  protected:
    // A failed ASSERT in here ends only this helper; the calling test goes on.
    static void setMode(ntsim::File *f, uint8_t mode) {
        ASSERT_EQ(STATUS_SUCCESS, f->ioctl(IOCTL_USBPRN_SET_MODE, &mode, 1, nullptr, 0, nullptr));
    }
};

TEST_F(ReadTest, ReadAsksForWholePacketsThenTheTailThroughTheBounceBufferAndKeepsTheRest) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    auto sent = pattern(1010);
    m->printer.queueRead(1, std::vector<uint8_t>(sent.begin(), sent.begin() + 960));
    m->printer.queueRead(1, std::vector<uint8_t>(sent.begin() + 960, sent.end()));
    std::vector<uint8_t> buffer(1000);
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, jx->read(buffer.data(), 1000, &got));
    EXPECT_EQ(1000u, got);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 1000), buffer);
    // With 64-byte packets, 1000 bytes hold 15 whole packets, 960 bytes, read in one transfer. The
    // 40-byte tail is asked for as a full packet of 64; the printer sends 50, of which 40 go to
    // the caller and 10 are kept.
    EXPECT_EQ((std::vector<uint32_t>{960, 64}), m->printer.bulkLengths(1));
    EXPECT_EQ(10u, GetResidualCount(m->fdo(), 1));

    // The next read of at most 10 bytes is answered from what was kept, without a transfer.
    uint8_t rest[10] = {};
    EXPECT_EQ(STATUS_SUCCESS, jx->read(rest, 4, &got));
    EXPECT_EQ(4u, got);
    EXPECT_EQ(STATUS_SUCCESS, jx->read(rest + 4, 6, &got));
    EXPECT_EQ(6u, got);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 1000, sent.end()), std::vector<uint8_t>(rest, rest + 10));
    // Still the two transfers of the first read.
    EXPECT_EQ(2u, bulkCount(1));
}

TEST_F(ReadTest, ResidualBytesComeFirstAndTheRestFromThePrinter) {
    ntsim::File *pv = startAndOpen(u"\\PV");
    m->printer.queueRead(3, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t five[5] = {};
    size_t got = 0;
    ASSERT_EQ(STATUS_SUCCESS, pv->read(five, 5, &got)); // keeps 6, 7, 8
    // The three kept bytes leave two to fetch. That transfer again asks for a whole packet, and as
    // the printer sends exactly two bytes, nothing is left over.
    m->printer.queueRead(3, {9, 10});
    ASSERT_EQ(STATUS_SUCCESS, pv->read(five, 5, &got));
    EXPECT_EQ(5u, got);
    EXPECT_EQ((std::vector<uint8_t>{6, 7, 8, 9, 10}), std::vector<uint8_t>(five, five + 5));
    EXPECT_EQ((std::vector<uint32_t>{64, 64}), m->printer.bulkLengths(3));
}

TEST_F(ReadTest, EmptyReadsAreRepeatedTwiceInModesOneAndTwo) {
    for (uint8_t mode : {0, 1, 2}) {
        // A new machine for each mode, so that bulkCount starts from zero.
        m->shutdown();
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        setMode(jx, mode);
        // The printer answers with no data at once instead of leaving the read pending until its
        // time-out.
        m->printer.emptyReadHangs = false;
        uint8_t buffer[100];
        size_t got = 99;
        EXPECT_EQ(STATUS_SUCCESS, jx->read(buffer, 100, &got));
        EXPECT_EQ(0u, got);
        // One transfer in mode 0; in modes 1 and 2 the first one plus two repeats, 3 in all. An
        // empty result is still a success.
        EXPECT_EQ(mode == 0 ? 1u : 3u, bulkCount(1)) << (int)mode;
    }
}

TEST_F(ReadTest, ReadTimesOutAfterItsTimeoutAndThePipeIsReset) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    std::vector<uint8_t> buffer(1000);
    uint64_t t0 = ntsim::now();
    auto read = jx->readAsync(buffer.data(), 1000);
    // The default time-out is 1000 ms plus 1 ms per byte, 2000 ms for 1000 bytes, so one
    // millisecond earlier the read must still be pending.
    ntsim::advance(1999 * ntsim::kMs);
    EXPECT_FALSE(read->done);
    ntsim::wait(read);
    EXPECT_EQ(STATUS_IO_TIMEOUT, read->status);
    EXPECT_EQ(0u, read->information);
    EXPECT_GE(ntsim::now() - t0, 2000 * ntsim::kMs);
    // The open has already logged resets of its own, so only the last entry belongs to the
    // time-out.
    EXPECT_EQ(1, m->printer.entries(UsbLogEntry::ResetPipe).back().pipe);
    EXPECT_EQ(0u, ntsim::stalledMicroseconds());
}

TEST_F(ReadTest, ModeOneReadWaitsSixtySecondsWhateverItsLength) {
    m->printer.deviceFlags = 0x0004;
    ntsim::File *jx = startAndOpen(u"\\JX");
    // By the default formula this length would get 1000 + 100000 = 101000 ms, well past the fixed
    // 60000 ms, so the two rules cannot be confused.
    std::vector<uint8_t> buffer(100000);
    auto read = jx->readAsync(buffer.data(), (uint32_t)buffer.size());
    ntsim::advance(59999 * ntsim::kMs);
    EXPECT_FALSE(read->done);
    ntsim::wait(read);
    EXPECT_EQ(STATUS_IO_TIMEOUT, read->status);
    EXPECT_LE(ntsim::now(), 60001 * ntsim::kMs);
}

TEST_F(ReadTest, StalledReadIsRecoveredAndReportsWhatArrived) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    // A full 256-byte chunk arrives, then the pipe stalls on the 44-byte tail.
    auto sent = pattern(256);
    m->printer.queueRead(1, sent);
    BulkStep stall;
    stall.status = STATUS_UNSUCCESSFUL;
    m->printer.steps[1].push_back(stall);
    std::vector<uint8_t> buffer(300);
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, jx->read(buffer.data(), 300, &got)); // mode 0: success after the pipe reset
    EXPECT_EQ(256u, got);
    EXPECT_EQ(sent, std::vector<uint8_t>(buffer.begin(), buffer.begin() + 256));
    // 300 bytes are four whole packets, 256 bytes, and a 44-byte tail asked for as 64.
    EXPECT_EQ((std::vector<uint32_t>{256, 64}), m->printer.bulkLengths(1));
    EXPECT_EQ(1, m->printer.entries(UsbLogEntry::ResetPipe).back().pipe);
    // Recovery pauses before the read completes, so at least 100 ms of simulated time have gone
    // by.
    EXPECT_GE(ntsim::now(), 100 * ntsim::kMs);
}

TEST_F(ReadTest, FailedReadReportsTheBounceBytesItDelivered) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    BulkStep partial;
    partial.data = {1, 2, 3, 4, 5};
    partial.status = STATUS_UNSUCCESSFUL;
    m->printer.steps[1].push_back(partial);
    // Ten bytes are less than a packet, so the whole read goes through the bounce buffer. The five
    // bytes that came with the error must be copied out, and none may be kept for a later read.
    uint8_t buffer[10] = {};
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, jx->read(buffer, 10, &got)); // mode 0: success after the pipe reset
    EXPECT_EQ(5u, got);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), std::vector<uint8_t>(buffer, buffer + 5));
    EXPECT_EQ(0u, GetResidualCount(m->fdo(), 1));
}

TEST_F(ReadTest, ReadRecoveryResetIsTriedThreeTimes) {
    for (size_t failures : {2u, 3u}) {
        m->shutdown();
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        m->printer.stalled[1] = true;
        // Set after the open, whose own resets would otherwise use up these failures. With two
        // failures the third attempt succeeds and so does the read; with three the read fails.
        m->printer.resetPipeFailures.assign(failures, STATUS_UNSUCCESSFUL);
        size_t resetsBefore = m->printer.entries(UsbLogEntry::ResetPipe).size();
        uint8_t buffer[64];
        size_t got = 99;
        EXPECT_EQ(failures == 2 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL, jx->read(buffer, 64, &got));
        EXPECT_EQ(0u, got);
        EXPECT_EQ(3u, m->printer.entries(UsbLogEntry::ResetPipe).size() - resetsBefore);
    }
}

TEST_F(ReadTest, SinglePipeReadCopiesOnlyWhatFits) {
    ntsim::File *pipe4 = startAndOpen(u"\\PIPE4");
    m->printer.queueRead(4, pattern(40));
    std::vector<uint8_t> buffer(10);
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, pipe4->read(buffer.data(), 10, &got));
    // The printer sent 40 bytes, but the count and the copy stop at the caller's 10.
    EXPECT_EQ(10u, got);
    auto sent = pattern(40);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 10), buffer);
}

TEST_F(ReadTest, ReadAndWriteOnOneHandleUseThePairsTwoPipes) {
    ntsim::File *pv = startAndOpen(u"\\PV");
    uint8_t out = 5, in = 0;
    ASSERT_EQ(STATUS_SUCCESS, pv->write(&out, 1, nullptr));
    // FsContext follows the direction of the latest transfer: pipe 2 after a write, pipe 3 after a
    // read. It does not stay at the pipe chosen by the open.
    EXPECT_EQ(&m->ext()->Pipes[2], pv->fileObject()->FsContext);
    m->printer.queueRead(3, {6});
    ASSERT_EQ(STATUS_SUCCESS, pv->read(&in, 1, nullptr));
    EXPECT_EQ(&m->ext()->Pipes[3], pv->fileObject()->FsContext);
    EXPECT_EQ(6, in);
    EXPECT_EQ(1u, bulkCount(2));
    EXPECT_EQ(1u, bulkCount(3));
}

TEST_F(ReadTest, OpeningPipesByName) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    NTSTATUS status;
    ntsim::File *jx = m->open(u"\\J", &status); // a leading part of the name is enough
    ASSERT_EQ(STATUS_SUCCESS, status);
    EXPECT_EQ(&m->ext()->Pipes[0], jx->fileObject()->FsContext);
    EXPECT_EQ(nullptr, m->open(u"\\JX", &status)); // the pair is taken
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, status);
    EXPECT_EQ(nullptr, m->open(u"\\QQ", &status));
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, status);
    EXPECT_EQ(nullptr, m->open(u"\\PV-and-a-name-too-long", &status));
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, status);
    // Both pipes of the pair count as open, and the three refused opens added nothing.
    EXPECT_EQ(2u, m->ext()->OpenPipeCount);
    // Both pipes of the pair were reset and got the default time-outs before the open completed.
    EXPECT_EQ(1000u, m->ext()->Pipes[1].ConstantMs);
    EXPECT_EQ(1u, m->ext()->Pipes[1].PerByteMs);
    EXPECT_EQ(1000u, m->ext()->Pipes[0].ConstantMs);

    jx->close();
    EXPECT_EQ(0u, m->ext()->OpenPipeCount);
    EXPECT_NE(nullptr, m->open(u"\\JX"));

    // An empty name opens the device without a pipe: a read of zero bytes succeeds, a longer one
    // has no pipe to use.
    ntsim::File *device = m->open(u"", &status);
    ASSERT_EQ(STATUS_SUCCESS, status);
    uint8_t byte;
    size_t got = 9;
    EXPECT_EQ(STATUS_SUCCESS, device->read(&byte, 0, &got));
    EXPECT_EQ(STATUS_INVALID_HANDLE, device->read(&byte, 1, &got));
}

TEST_F(ReadTest, FailedPipeResetUndoesTheOpen) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    for (size_t failAt : {0u, 1u}) {
        // With failAt 0 the first pipe's reset fails; with failAt 1 the first succeeds and the
        // second fails, so the open must also release a pipe that was already reset.
        m->printer.resetPipeFailures.assign(failAt, STATUS_SUCCESS);
        m->printer.resetPipeFailures.push_back(STATUS_UNSUCCESSFUL);
        NTSTATUS status;
        EXPECT_EQ(nullptr, m->open(u"\\PV", &status));
        EXPECT_EQ(STATUS_UNSUCCESSFUL, status);
        EXPECT_EQ(0u, m->ext()->OpenPipeCount);
        EXPECT_EQ(0u,
                  m->ext()->InterfaceInfo->Pipes[2].PipeFlags + m->ext()->InterfaceInfo->Pipes[3].PipeFlags);
    }
    EXPECT_NE(nullptr, m->open(u"\\PV"));
}

TEST_F(ReadTest, TransfersSurviveAnyFailedAllocationWithoutLeaks) {
    // Every allocation of a read and a write, refused in turn.
    for (int failAt = 1; failAt <= 12; failAt++) {
        m->shutdown();
        // Checks the machine just shut down, so a leak from the previous round shows up here,
        // before m is replaced.
        EXPECT_EQ("", m->problems());
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        m->printer.queueRead(1, pattern(100));
        int n = 0;
        // Both hooks share the counter n. With failAt 3, calls 1 and 2 succeed, pool allocations
        // numbered 3 to 6 are refused, and an MDL allocation is refused only if it is call 3.
        ntsim::setPoolFailure([&](size_t) { return ++n >= failAt && n < failAt + 4; });
        ntsim::setMdlFailure([&] { return ++n == failAt; });
        std::vector<uint8_t> buffer(100);
        // The results are ignored, since a refused allocation may or may not fail the transfer;
        // what counts is that nothing leaks.
        jx->read(buffer.data(), 100, nullptr);
        jx->write(buffer.data(), 100, nullptr);
        // The hooks hold references to n and failAt, so they must be gone before this round ends.
        ntsim::setPoolFailure(nullptr);
        ntsim::setMdlFailure(nullptr);
    }
}

TEST_F(ReadTest, BufferThatCannotBeMappedFailsTheResidualDelivery) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    m->printer.queueRead(1, {1, 2, 3, 4, 5, 6});
    uint8_t buffer[8] = {};
    size_t got = 0;
    ASSERT_EQ(STATUS_SUCCESS, jx->read(buffer, 2, &got)); // keeps 4 bytes
    ntsim::setMappingFailure([] { return true; });
    // The kept bytes cannot be copied without a mapping. The read must fail without consuming
    // them, so that the next read still gets 3, 4, 5 and 6.
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, jx->read(buffer, 2, &got));
    EXPECT_EQ(0u, got);
    ntsim::setMappingFailure(nullptr);
    ASSERT_EQ(STATUS_SUCCESS, jx->read(buffer, 4, &got)); // nothing was lost
    EXPECT_EQ((std::vector<uint8_t>{3, 4, 5, 6}), std::vector<uint8_t>(buffer, buffer + 4));
}

TEST_F(ReadTest, PipeWhoseEndpointPointsTheOtherWayRefusesTheTransfer) {
    // This printer lists two OUT endpoints first: the read pipe of "\JX" cannot carry a read.
    m->printer.configDescriptor = ntsim::UsbPrinter::makeConfigDescriptor(5);
    // Skips the 9-byte configuration and interface descriptors and one 7-byte endpoint descriptor;
    // offset 2 of the second endpoint is its address. The top bit is clear in 0x02, which makes it
    // an OUT endpoint. This must be done before the device starts.
    m->printer.configDescriptor[9 + 9 + 7 * 1 + 2] = 0x02;
    ntsim::File *jx = startAndOpen(u"\\JX");
    uint8_t buffer[64];
    size_t got = 99;
    EXPECT_EQ(STATUS_DEVICE_DATA_ERROR, jx->read(buffer, sizeof(buffer), &got));
    EXPECT_EQ(0u, got);
    // The read is refused before any transfer is sent, and the write pipe of the same pair goes on
    // working.
    EXPECT_EQ(0u, bulkCount(1));
    EXPECT_EQ(STATUS_SUCCESS, jx->write(buffer, 10, &got));
    EXPECT_EQ(10u, got);
}
