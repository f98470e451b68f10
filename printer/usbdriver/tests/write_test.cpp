// Writes: chunks, the write gate, zero-length packets, time-outs, recovery and the confirmed count.
#include "test_util.h"

#include <array>

using ntsim::BulkStep;
using ntsim::UsbLogEntry;

// Drives writes through an open handle against a scripted printer and compares what the caller
// gets back, the driver's own last-write count and the transfers the printer logged. A test opens
// the handle, queues steps or failures, and only then writes; the queued steps are used up in
// order, one per bulk transfer. Time is simulated, so a test either moves it with advance or lets
// wait run it until the write is done. Where cases need an untouched printer, the loop shuts the
// machine down and builds another.
class WriteTest : public DriverTest {
  protected:
    // The eight values are passed as 32 bytes. ASSERT_EQ needs a function returning void and
    // leaves only this helper, so the calling test goes on after a failure.
    static void setTimeouts(ntsim::File *f, std::array<uint32_t, 8> values) {
        ASSERT_EQ(STATUS_SUCCESS,
                  f->ioctl(IOCTL_USBPRN_SET_TIMEOUTS, values.data(), 32, nullptr, 0, nullptr));
    }
    static uint32_t lastWrite(ntsim::File *f) {
        uint8_t out[4] = {};
        EXPECT_EQ(STATUS_SUCCESS, f->ioctl(IOCTL_USBPRN_GET_LAST_WRITE, nullptr, 0, out, 4, nullptr));
        return le32(out);
    }
    static void setMode(ntsim::File *f, uint8_t mode) {
        ASSERT_EQ(STATUS_SUCCESS, f->ioctl(IOCTL_USBPRN_SET_MODE, &mode, 1, nullptr, 0, nullptr));
    }
    // The transfer takes `accept` bytes and then stays pending, so only a cancel can end it.
    static BulkStep hang(uint32_t accept = 0) {
        BulkStep s;
        s.hang = true;
        s.acceptBytes = accept;
        return s;
    }
};

TEST_F(WriteTest, LongWriteFollowsPageBoundariesAndAllBytesArrive) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    PageBuffer buffer(10000, 100);
    auto data = pattern(10000);
    std::copy(data.begin(), data.end(), buffer.data());
    size_t done = 0;
    EXPECT_EQ(STATUS_SUCCESS, jx->write(buffer.data(), 10000, &done));
    EXPECT_EQ(10000u, done);
    // The buffer starts 100 bytes into a page: 4096 - 100 = 3996 reaches the boundary, a whole
    // page follows, and 10000 - 8092 = 1908 is left.
    EXPECT_EQ((std::vector<uint32_t>{3996, 4096, 1908}), m->printer.bulkLengths(0));
    EXPECT_EQ(data, m->printer.received[0]);
    EXPECT_EQ(10000u, lastWrite(jx));
    // The gate asked for the pair status and reset the printer's counter first.
    ASSERT_EQ(1u, vendor(0x01).size());
    // 0xC1 is a vendor request to the interface that reads from the device; 0x41 below is the same
    // kind going out to it.
    EXPECT_EQ(0xC1, vendor(0x01)[0].requestType);
    EXPECT_EQ(1u, vendor(0x11).size());
    EXPECT_EQ(0x41, vendor(0x11)[0].requestType);
}

TEST_F(WriteTest, PageSizedWriteIsOneChunkWhateverItsAlignment) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    PageBuffer buffer(4096, 100);
    EXPECT_EQ(STATUS_SUCCESS, jx->write(buffer.data(), 4096, nullptr));
    // Although the buffer crosses a page boundary, there is no split into 3996 and 100: the
    // boundary rule applies only to writes longer than a page.
    EXPECT_EQ((std::vector<uint32_t>{4096}), m->printer.bulkLengths(0));
}

TEST_F(WriteTest, ModeOneEndsAWriteWithTwoZeroLengthPackets) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    auto data = pattern(100);
    for (uint8_t mode : {0, 1, 2}) {
        setMode(jx, mode);
        // The machine is kept across the modes, so the log is emptied to leave only this write's
        // transfers in bulkLengths.
        m->printer.log.clear();
        size_t done = 0;
        EXPECT_EQ(STATUS_SUCCESS, jx->write(data.data(), 100, &done));
        EXPECT_EQ(100u, done);
        std::vector<uint32_t> expected =
            mode == 1 ? std::vector<uint32_t>{100, 0, 0} : std::vector<uint32_t>{100};
        EXPECT_EQ(expected, m->printer.bulkLengths(0)) << (int)mode;
    }
}

// Status bit 0x0001 refuses data unless bit 0x0002 is set too and device flag 0x0002 is present:
// status 3 passes with flags 2 but not with 0. Bit 0x0004 refuses only under flag 0x0008, and
// status 6 with flags 0x000A passes again through bit 0x0002.
TEST_F(WriteTest, PairStatusDecidesWhetherThePrinterTakesData) {
    struct {
        uint16_t status, flags;
        NTSTATUS expected;
    } cases[] = {
        {0x0000, 0x0000, STATUS_SUCCESS},         {0x0001, 0x0000, STATUS_DEVICE_OFF_LINE},
        {0x0003, 0x0002, STATUS_SUCCESS},         {0x0003, 0x0000, STATUS_DEVICE_OFF_LINE},
        {0x0004, 0x0008, STATUS_DEVICE_OFF_LINE}, {0x0004, 0x0000, STATUS_SUCCESS},
        {0x0006, 0x000A, STATUS_SUCCESS},         {0x0100, 0x0000, STATUS_SUCCESS},
    };
    for (auto c : cases) {
        m->shutdown();
        m = std::make_unique<Machine>();
        m->printer.deviceFlags = c.flags;
        m->printer.pairStatus[1] = c.status;
        ntsim::File *pv = startAndOpen(u"\\PV");
        uint8_t byte = 9;
        // Starts at 99 so that a refused write is seen to report 0 rather than leave the value
        // alone.
        size_t done = 99;
        EXPECT_EQ(c.expected, pv->write(&byte, 1, &done)) << c.status << " " << c.flags;
        EXPECT_EQ(c.expected == STATUS_SUCCESS ? 1u : 0u, done);
        EXPECT_EQ(c.expected == STATUS_SUCCESS ? 1u : 0u, bulkCount(2));
        EXPECT_EQ(1u, vendor(0x03).size());
        // A refused write stops after the status request: no counter reset and no bulk data
        // follow. This pair uses requests 0x03 and 0x13 and pipe 2, where \JX uses 0x01, 0x11 and
        // pipe 0.
        EXPECT_EQ(c.expected == STATUS_SUCCESS ? 1u : 0u, vendor(0x13).size());
    }
}

// Two failures leave the third try to succeed, so the write goes through after 3 requests; a third
// failure ends it with that status. A different status is not retried: one request, then straight
// back to the caller. A status request that fails for good also means that no reset is sent.
TEST_F(WriteTest, GateRequestsAreTriedThreeTimesOnlyWhenUnsuccessful) {
    const NTSTATUS other = (NTSTATUS)0xC0000010;
    struct {
        std::deque<NTSTATUS> statusFailures, resetFailures;
        NTSTATUS expected;
        size_t statusRequests, resetRequests;
    } cases[] = {
        {{STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL}, {}, STATUS_SUCCESS, 3, 1},
        {{STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL}, {}, STATUS_UNSUCCESSFUL, 3, 0},
        {{other}, {}, other, 1, 0},
        {{}, {STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL}, STATUS_SUCCESS, 1, 3},
        {{}, {STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL, STATUS_UNSUCCESSFUL}, STATUS_UNSUCCESSFUL, 1, 3},
    };
    for (auto &c : cases) {
        m->shutdown();
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        m->printer.vendorFailures[0x01] = c.statusFailures;
        m->printer.vendorFailures[0x11] = c.resetFailures;
        uint8_t byte = 1;
        EXPECT_EQ(c.expected, jx->write(&byte, 1, nullptr));
        EXPECT_EQ(c.statusRequests, vendor(0x01).size());
        EXPECT_EQ(c.resetRequests, vendor(0x11).size());
        EXPECT_EQ(c.expected == STATUS_SUCCESS ? 1u : 0u, bulkCount(0));
    }
}

TEST_F(WriteTest, HandlesWithoutAPairCannotWrite) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    uint8_t byte = 1;
    EXPECT_EQ(STATUS_INVALID_HANDLE, m->open(u"\\PIPE4")->write(&byte, 1, nullptr));
    EXPECT_EQ(STATUS_INVALID_HANDLE, m->open(u"")->write(&byte, 1, nullptr));
    // The handle is turned down before the gate, so the printer is not even asked for its status.
    EXPECT_TRUE(vendor(0x01).empty());
}

TEST_F(WriteTest, StalledChunkIsRecoveredWithTheCountThePrinterConfirms) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    BulkStep ok, stall;
    stall.status = STATUS_UNSUCCESSFUL;
    stall.acceptBytes = 500;
    // The first chunk of 3996 bytes goes through and the second stalls after 500, so the printer
    // confirms 3996 + 500 = 4496. The caller sees STATUS_TIMEOUT although no time-out ran out.
    m->printer.steps[0] = {ok, stall};
    PageBuffer buffer(10000, 100);
    size_t done = 0;
    EXPECT_EQ(STATUS_TIMEOUT, jx->write(buffer.data(), 10000, &done));
    EXPECT_EQ(4496u, done);
    EXPECT_EQ(4496u, lastWrite(jx));
    // Recovery pauses for 400 ms before the write ends.
    EXPECT_GE(ntsim::now(), 400 * ntsim::kMs);
    EXPECT_EQ(1u, vendor(0x12).size());
    auto resets = m->printer.entries(UsbLogEntry::ResetPipe);
    EXPECT_EQ(0, resets.back().pipe);
    // The remaining 1908 bytes are not sent: recovery ends the write instead of resuming it.
    EXPECT_EQ((std::vector<uint32_t>{3996, 4096}), m->printer.bulkLengths(0));
}

TEST_F(WriteTest, TimeoutInTheMiddleOfAChunkCountsRightAcrossThe64KBoundary) {
    for (uint8_t statusChoice : {0, 1, 2}) {
        m->shutdown();
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        ASSERT_EQ(STATUS_SUCCESS,
                  jx->ioctl(IOCTL_USBPRN_SET_TIMEOUT_STATUS, &statusChoice, 1, nullptr, 0, nullptr));
        // Chunks of 3996, then 4096 each: the 17th covers 65,436 to 69,531 and hangs after 1000 bytes.
        m->printer.steps[0].assign(16, BulkStep{});
        // The 16 steps before this one cover 3996 + 15 x 4096 = 65436 bytes.
        m->printer.steps[0].push_back(hang(1000));
        PageBuffer buffer(70000, 100);
        auto data = pattern(70000);
        std::copy(data.begin(), data.end(), buffer.data());
        auto write = jx->writeAsync(buffer.data(), 70000);
        ntsim::wait(write);
        NTSTATUS expected = statusChoice == 1   ? STATUS_IO_TIMEOUT
                            : statusChoice == 2 ? STATUS_DEVICE_BUSY
                                                : STATUS_TIMEOUT;
        EXPECT_EQ(expected, write->status);
        // The printer's 16-bit counter stands at 66436 - 65536 = 900 here. The driver has to place
        // that value inside the chunk in flight, which starts at 65436, to get the full count
        // back.
        EXPECT_EQ(66436u, write->information);
        EXPECT_EQ(66436u, lastWrite(jx));
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 66436), m->printer.received[0]);
        // 1000 ms + 1 ms x 70000 bytes, then the recovery pause.
        EXPECT_GE(ntsim::now(), 71000 * ntsim::kMs);
        // The time-out follows the length of the whole write; one taken from a 4096-byte chunk
        // would have ended it after about 5 seconds.
        EXPECT_LT(ntsim::now(), 72000 * ntsim::kMs);
        EXPECT_EQ(1u, m->printer.entries(UsbLogEntry::CancelledBulk).size());
    }
}

TEST_F(WriteTest, DefaultWriteTimeoutIsOneSecondPlusOneMillisecondPerByte) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    m->printer.steps[0].push_back(hang());
    std::vector<uint8_t> data(1000, 1);
    uint64_t t0 = ntsim::now();
    auto write = jx->writeAsync(data.data(), 1000);
    ntsim::advance(1999 * ntsim::kMs);
    // The limit is 1000 ms + 1000 x 1 ms = 2000 ms, so at 1999 ms the transfer must still be
    // pending.
    EXPECT_FALSE(write->done);
    EXPECT_EQ(1u, m->printer.pendingTransfers());
    ntsim::advance(2 * ntsim::kMs);
    EXPECT_EQ(0u, m->printer.pendingTransfers()); // cancelled at 2 s
    ntsim::wait(write);
    EXPECT_EQ(STATUS_TIMEOUT, write->status);
    EXPECT_EQ(0u, write->information);
    // 2000 ms of time-out and the 400 ms pause, with 300 ms to spare.
    EXPECT_LE(ntsim::now() - t0, 2700 * ntsim::kMs);
    EXPECT_EQ(0u, ntsim::stalledMicroseconds()); // no busy-waiting in the time-out DPC
}

TEST_F(WriteTest, HugeTimeoutSettingsSaturateInsteadOfMeaningNoTimeout) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    // 8192 ms per byte x 524288 bytes wraps to 0 in 32-bit arithmetic.
    setTimeouts(jx, {0, 0, 8192, 0, 0, 0, 0, 0});
    m->printer.steps[0].push_back(hang());
    std::vector<uint8_t> data(524288, 1);
    auto write = jx->writeAsync(data.data(), (uint32_t)data.size());
    // A product that wrapped to 0 would mean no time-out, or one that is due at once. An hour
    // later the write must still be waiting, and wait then shows that it does end.
    ntsim::advance(3600ull * 1000 * ntsim::kMs);
    EXPECT_FALSE(write->done);
    ntsim::wait(write);
    EXPECT_EQ(STATUS_TIMEOUT, write->status);
    EXPECT_GE(ntsim::now(), 8192ull * 524288 * ntsim::kMs);
}

TEST_F(WriteTest, OtherTransferFailuresEndTheWriteWithTheirStatus) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    const NTSTATUS ioError = (NTSTATUS)0xC0000185;
    BulkStep ok, broken;
    broken.status = ioError;
    broken.acceptBytes = 0;
    m->printer.steps[0] = {ok, broken};
    PageBuffer buffer(10000, 0);
    size_t done = 99;
    EXPECT_EQ(ioError, jx->write(buffer.data(), 10000, &done));
    // The caller gets 0 bytes although the first page arrived; only the last-write count keeps
    // those 4096. This differs from a stall, where both report the confirmed count.
    EXPECT_EQ(0u, done);
    EXPECT_EQ(4096u, lastWrite(jx));
    EXPECT_TRUE(m->printer.entries(UsbLogEntry::ResetPipe).size() == 2); // only the two of the open
}

TEST_F(WriteTest, PipeResetDuringRecoveryIsTriedThreeTimes) {
    for (size_t failures : {2u, 3u}) {
        m->shutdown();
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        m->printer.stalled[0] = true;
        // Set after the open, whose own pipe resets would otherwise use up the failures.
        m->printer.resetPipeFailures.assign(failures, STATUS_UNSUCCESSFUL);
        uint8_t byte = 1;
        size_t resetsBefore = m->printer.entries(UsbLogEntry::ResetPipe).size();
        // With two failures the third reset works and the write ends as a normal recovery. With
        // three, the status of the failed reset replaces STATUS_TIMEOUT.
        EXPECT_EQ(failures == 2 ? STATUS_TIMEOUT : STATUS_UNSUCCESSFUL, jx->write(&byte, 1, nullptr));
        EXPECT_EQ(3u, m->printer.entries(UsbLogEntry::ResetPipe).size() - resetsBefore);
        EXPECT_EQ(0u, lastWrite(jx));
    }
}

TEST_F(WriteTest, DeviceGoingAwayDuringRecoveryEndsTheWriteWithDataError) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    m->printer.stalled[0] = true;
    uint8_t byte = 1;
    auto write = jx->writeAsync(&byte, 1);
    ntsim::advance(100 * ntsim::kMs); // in the 400-ms pause
    EXPECT_FALSE(write->done);
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_REMOVE_DEVICE));
    // The write must be done as soon as the query returns, without simulated time moving on to the
    // end of the pause.
    EXPECT_TRUE(write->done);
    EXPECT_EQ(STATUS_DATA_ERROR, write->status);
    EXPECT_EQ(0u, write->information);
    EXPECT_EQ(0u, m->ext()->LastWriteCount[0]);
}

TEST_F(WriteTest, CounterResetRequestClearsTheLastWriteCount) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    uint8_t bytes[10] = {};
    ASSERT_EQ(STATUS_SUCCESS, jx->write(bytes, 10, nullptr));
    EXPECT_EQ(10u, lastWrite(jx));
    // The request clears the driver's own count as well, so the 10 bytes just written no longer
    // show.
    EXPECT_EQ(STATUS_SUCCESS, jx->ioctl(IOCTL_USBPRN_RESET_PAIR_COUNTER, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(0u, lastWrite(jx));
}

TEST_F(WriteTest, AnswerAndTimeoutFallingDueTogetherEndTheWriteOnce) {
    // Default time-out of a 1000-byte write: 2 s. The printer answers just before, exactly at, or just
    // after it; the context is released once whichever comes first. When both fall due at the same moment
    // the machine decides which runs first (the timer, unless the interleavings are on): the answer, the
    // time-out before the answer, or the answer seen after the time-out (recovered with the printer's count).
    struct {
        uint64_t delay;
        NTSTATUS status;
        size_t done;
    } cases[] = {{2000 * ntsim::kMs - 1, STATUS_SUCCESS, 1000},
                 {2000 * ntsim::kMs, STATUS_TIMEOUT, 0},
                 {2000 * ntsim::kMs + 1, STATUS_TIMEOUT, 0}};
    auto either = [](NTSTATUS status, size_t done) {
        return (status == STATUS_SUCCESS && done == 1000) ||
               (status == STATUS_TIMEOUT && (done == 0 || done == 1000));
    };
    for (auto c : cases) {
        m->shutdown();
        // TearDown checks only the last machine, so each earlier one is checked here before it is
        // replaced.
        EXPECT_EQ("", m->problems());
        m = std::make_unique<Machine>();
        ntsim::File *jx = startAndOpen(u"\\JX");
        BulkStep slow;
        slow.delay = c.delay;
        m->printer.steps[0].push_back(slow);
        std::vector<uint8_t> data(1000, 3);
        size_t done = 99;
        NTSTATUS status = jx->write(data.data(), 1000, &done);
        if (c.delay == 2000 * ntsim::kMs && interleavingSeed() != 0) {
            EXPECT_TRUE(either(status, done)) << status << " " << done;
        } else {
            EXPECT_EQ(c.status, status) << c.delay;
            EXPECT_EQ(c.done, done);
        }
        // Gives a timer or answer still outstanding time to run, so that a second completion would
        // show up in the counts below.
        ntsim::advance(10000 * ntsim::kMs);
        EXPECT_EQ(0u, m->printer.pendingTransfers());
        // 1 is the count at rest: a higher value would mean a reference was kept, a lower one that
        // it was released twice.
        EXPECT_EQ(1, m->ext()->IoCount);
    }
}

TEST_F(WriteTest, TimeoutDpcStillOnItsWayWhenTheWriteCompletesReleasesTheContextLast) {
    // The timer expires at 2 s but its DPC runs only at 2.010 s; the printer answers at 2.005 s. The
    // completion can no longer cancel the timer, so the DPC ends the request, with the printer's answer.
    ntsim::setTimerDpcLatency(10 * ntsim::kMs);
    ntsim::File *jx = startAndOpen(u"\\JX");
    BulkStep slow;
    slow.delay = 2005 * ntsim::kMs;
    m->printer.steps[0].push_back(slow);
    std::vector<uint8_t> data(1000, 3);
    auto write = jx->writeAsync(data.data(), 1000);
    // 2007 ms lies between the answer at 2005 and the DPC at 2010, the only stretch in which the
    // write is answered but not complete.
    ntsim::advance(2007 * ntsim::kMs);
    EXPECT_FALSE(write->done); // answered, but held until the DPC has let go of the context
    EXPECT_EQ(1u, m->printer.bulkLengths(0).size());
    ntsim::wait(write);
    EXPECT_EQ(STATUS_SUCCESS, write->status);
    EXPECT_EQ(1000u, write->information);
    EXPECT_EQ(1, m->ext()->IoCount);
    // The late DPC finds the transfer already answered, so it must not cancel it or turn the
    // success into a time-out.
    EXPECT_TRUE(m->printer.entries(UsbLogEntry::CancelledBulk).empty());
}
