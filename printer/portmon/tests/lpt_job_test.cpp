// Whole print jobs on LPT1: as the spooler runs them, against the simulated LPT I/O driver.
#include "monitor_fixture.h"

#include "lptio_request.h"
#include "port_list.h"

namespace {

using winapi_sim::LptIoRecord;

// The letters repeat every 26 bytes, so a lost, doubled or swapped piece shows up unless it shifts
// the text by a multiple of 26.
std::string Job(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (char)('A' + i % 26);
    return s;
}

// The low four bits of a request's command word carry the transfer mode: 0x8031 gives 1.
DWORD ModeOf(const LptIoRecord &r) {
    return r.command & 0xF;
}

TEST_F(MonitorTest, ProductLinePrinterGetsTheJobThroughTheDriverInMode1) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;CLS:PRINTER;";
    ASSERT_TRUE(Attach());
    // 10000 bytes in pieces of 4096 become requests of 4096, 4096 and 1808 bytes, the three writes
    // counted below.
    std::string data = Job(10000);
    JobResult r = PrintJob(u"LPT1:", data, 4096);
    ASSERT_TRUE(r.opened && r.started && r.wrote) << r.error;
    EXPECT_EQ(driver_->received[0], data);
    EXPECT_TRUE(lpt_[0]->written.empty());
    EXPECT_TRUE(pipes_[0]->written.empty());
    EXPECT_EQ(pipes_[0]->opens, 0) << "the spooler's own pipe is never opened";

    std::vector<LptIoRecord> writes = driver_->Requests(IOCTL_LPTIO_WRITE);
    ASSERT_EQ(writes.size(), 3u);
    for (const LptIoRecord &w : writes) {
        // The product-line flag marks a printer found in the product table. The general-table test
        // expects the same word without it.
        EXPECT_EQ(w.command, REQ_PRODUCT_LINE | 0x8000u | 0x30u | 1u);
        EXPECT_EQ(w.port, 0u);
    }
    // The driver's newer mode word reaches every request after the query, and no request
    // holds the port across two calls.
    for (const LptIoRecord &q : driver_->log) {
        // The query itself is left out because its answer is what decides the 0x8000 bit.
        if (q.code != IOCTL_LPTIO_QUERY_DRIVER) {
            EXPECT_TRUE(q.command & 0x8000u) << std::hex << q.code;
        }
    }
    EXPECT_FALSE(driver_->held[0]);
    // Equal counts show that each hold on the port was given back.
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_ACQUIRE).size(), driver_->Requests(IOCTL_LPTIO_RELEASE).size());
    // The driver got the port's time-outs: TransmissionRetryTimeout (90 s) as write time-out.
    EXPECT_EQ(driver_->timeouts[0].WriteTotalTimeoutConstant, 90000u);

    auto calls = winapi_sim::SpoolerCalls();
    bool sent = false;
    for (auto &c : calls)
        sent |= c.call == "SetJobW" && c.jobId == 7 && c.command == JOB_CONTROL_SENT_TO_PRINTER;
    EXPECT_TRUE(sent);
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);
    // The last close of the process closes the port semaphores and the raw device.
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNPOS1Ex"));
    EXPECT_TRUE(winapi_sim::DosDeviceTargets(u"NONSPOOLED_LPT1").empty());
}

// Looks at the state while the port is open: the raw device has a DOS name of its own that
// bypasses the spooler's pipe, and the three port semaphores carry the shared security descriptor.
TEST_F(MonitorTest, OpenPortDefinesTheRawDeviceAndGuardsThePortsWithRestrictedSemaphores) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(winapi_sim::DosDeviceTargets(u"NONSPOOLED_LPT1"),
              std::vector<std::u16string>{u"\\Device\\ParallelPort0"});
    for (const char16_t *name : {u"ZQNPOS1Ex", u"ZQNPOS2Ex", u"ZQNPOS3Ex"})
        EXPECT_EQ(winapi_sim::SemaphoreSecurity(name), kSharedSemaphoreSecurity);
    ClosePort(h);
}

// The table proposes a mode, but the port's capabilities must allow it. TM-T88V gets mode 8 with
// caps 0x1004, yet with caps 0 the same printer is written through the port handle. The same
// happens to an unknown printer and to an ID without MFG:.
TEST_F(MonitorTest, GeneralTablePrinterUsesTheTableMode) {
    struct Case {
        const char *id;
        DWORD caps;
        DWORD writeMode; // 0: through the port handle
    } cases[] = {
        {"MFG:EPSON;MDL:TM-T88V;", 0x1004, 8},   {"MFG:Star;MDL:SP742;", 0x0004, 1},
        {"MFG:Citizen;MDL:CT-S310;", 0x1000, 8}, {"MFG:EPSON;MDL:TM-T88V;", 0x0, 0},
        {"MFG:Nobody;MDL:Nothing;", 0x1004, 0},  {"MDL:TM-T88;", 0x1004, 0},
    };
    ASSERT_TRUE(Attach());
    for (const Case &c : cases) {
        // The ID and caps change while the monitor stays attached, so each job has to identify the
        // printer again instead of keeping the previous case's mode.
        driver_->printers[0].deviceId = c.id;
        driver_->printers[0].capsFlags = c.caps;
        driver_->received[0].clear();
        lpt_[0]->written.clear();
        driver_->ClearLog();
        JobResult r = PrintJob(u"LPT1:", "hello printer", 4096);
        ASSERT_TRUE(r.wrote) << c.id;
        // The data must arrive by one route and leave the other empty; a job sent both ways would
        // print twice.
        if (c.writeMode == 0) {
            EXPECT_EQ(lpt_[0]->written, "hello printer") << c.id;
            EXPECT_TRUE(driver_->received[0].empty()) << c.id;
        } else {
            EXPECT_EQ(driver_->received[0], "hello printer") << c.id;
            auto writes = driver_->Requests(IOCTL_LPTIO_WRITE);
            ASSERT_EQ(writes.size(), 1u) << c.id;
            EXPECT_EQ(writes[0].command, 0x8000u | 0x30u | c.writeMode) << c.id;
        }
    }
    EXPECT_TRUE(pipes_[0]->written.empty());
}

TEST_F(MonitorTest, PrinterBusyThenReady) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);

    // Another program holds the parallel port: the job does not start and leaves nothing open.
    driver_->printers[0].acquireRefused = true;
    SetLastError(0);
    EXPECT_FALSE(Start(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    // The failed start must close the printer handle it may have opened, or each retry of the
    // spooler would leak one.
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);
    EXPECT_FALSE(driver_->held[0]);

    // Free again: the spooler's retry starts the job afresh.
    driver_->printers[0].acquireRefused = false;
    // The retry uses the same port handle; a refused start does not make it unusable.
    ASSERT_TRUE(Start(h));
    // The printer takes 100 bytes and is busy: the spooler sends the rest.
    driver_->printers[0].writeLimit = 100;
    std::string data = Job(512);
    DWORD written = 0;
    // A short write is a success with the smaller count. The caller sends the remaining 412 of 512
    // bytes, and the comparison below shows that nothing is lost or doubled.
    EXPECT_TRUE(Write(h, data, &written));
    EXPECT_EQ(written, 100u);
    driver_->printers[0].writeLimit = 0xFFFFFFFF;
    EXPECT_TRUE(Write(h, data.substr(100), &written));
    EXPECT_EQ(written, 412u);
    EXPECT_EQ(driver_->received[0], data);
    EXPECT_TRUE(EndDocPort(h));
    EXPECT_TRUE(ClosePort(h));
}

// Lack of paper does not stop the document from starting; it shows at the first write, with its
// own error code.
TEST_F(MonitorTest, OutOfPaperFailsTheWrite) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    driver_->printers[0].outOfPaper = true;
    ASSERT_TRUE(Attach());
    JobResult r = PrintJob(u"LPT1:", "receipt", 4096);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.wrote);
    EXPECT_EQ(r.error, (DWORD)ERROR_OUT_OF_PAPER);
    EXPECT_TRUE(driver_->received[0].empty());
}

// A refused mode is replaced once: 8 falls back to 1, and 1 falls back to 2 for a product-line
// printer only. If the second mode is refused too, the write fails and no third is tried.
TEST_F(MonitorTest, RefusedTransferModeFallsBackAndResendsTheWholeBuffer) {
    struct Case {
        const char *id;
        DWORD accepted;
        std::vector<DWORD> modes; // modes of the WRITE requests in order
        bool ok;
    } cases[] = {
        {"MFG:EPSON;MDL:TM-T88;", 0x1, {8, 1}, true},  // general mode 8 → 1
        {"MFG:VORTA;MDL:YV-80;", 0x2, {1, 2}, true},   // product line 1 → 2
        {"MFG:VORTA;MDL:YV-80;", 0x0, {1, 2}, false},  // refused in mode 2 too: write fault
        {"MFG:EPSON;MDL:TM-T88;", 0x0, {8, 1}, false}, // general printer: no mode 2
    };
    ASSERT_TRUE(Attach());
    for (const Case &c : cases) {
        driver_->printers[0].deviceId = c.id;
        driver_->printers[0].acceptedModes = c.accepted;
        driver_->received[0].clear();
        // The port is opened afresh for each case, so the mode that the previous case fell back to
        // must not carry over.
        HANDLE h = Open(u"LPT1:");
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(Start(h));
        // Cleared after Start so that the list below holds what this one write caused.
        driver_->ClearLog();
        DWORD written = 0;
        SetLastError(0);
        BOOL ok = Write(h, "0123456789", &written);
        EXPECT_EQ(ok, c.ok ? TRUE : FALSE) << c.id;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_FAULT) << c.id;
        }
        auto writes = driver_->Requests(IOCTL_LPTIO_WRITE);
        ASSERT_EQ(writes.size(), c.modes.size()) << c.id;
        for (size_t i = 0; i < writes.size(); i++) {
            EXPECT_EQ(ModeOf(writes[i]), c.modes[i]) << c.id;
            // Both attempts carry all 10 bytes, since the refused one delivered none.
            EXPECT_EQ(writes[i].length, 10u) << c.id;
        }
        // The data must be there exactly once, or not at all when both modes were refused.
        EXPECT_EQ(driver_->received[0], c.ok ? "0123456789" : "") << c.id;
        EndDocPort(h);
        ClosePort(h);
    }
}

TEST_F(MonitorTest, ResetRequestInsideADocumentFailsTheWriteWithItsBytesCounted) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_TRUE(Start(h));
    // Set after the start, so the request for a reset arrives with the answer to a write inside
    // the document.
    driver_->printers[0].writeFlags = 0x1;
    DWORD written = 0;
    EXPECT_FALSE(Write(h, "abc", &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    // The call fails, yet the 3 bytes are counted because the printer has them; a caller that
    // ignored the count would print them twice.
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(driver_->Requests(IOCTL_LPTIO_RESET_MODE).empty());
    // The reset waits for the end of the document.
    EXPECT_TRUE(EndDocPort(h));
    // Exactly one reset, sent by EndDocPort; the check before it showed none while the document
    // was open.
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_RESET_MODE).size(), 1u);
    ClosePort(h);
}

// Without the driver, opening and starting still succeed and the failure appears at the write. The
// data must not slip out through the port handle instead.
TEST_F(MonitorTest, MissingDriverLeavesMode2AndWritesFail) {
    winapi_sim::RemoveLptIoDriver();
    ASSERT_TRUE(Attach());
    JobResult r = PrintJob(u"LPT1:", "data", 4096);
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.wrote);
    EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_TRUE(lpt_[0]->written.empty());
}

// With this driver answer the mode word becomes 0, so the 0x8000 bit that the other tests expect
// must be absent from the writes.
TEST_F(MonitorTest, ModeWordFollowsTheDriversAnswer) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    driver_->queryDriverAnswer = 0x1000000;
    // Makes one query fail, so the open meets the failure and the job after it gets the answer.
    driver_->failCalls[IOCTL_LPTIO_QUERY_DRIVER] = 1;
    ASSERT_TRUE(Attach());
    // The first query fails: nothing is sent, the word stays unknown and is asked again.
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    // 0xFFFFFFFF stands for "not known yet" and must stay distinct from 0, which is a valid
    // answer.
    EXPECT_EQ(CurrentModeWord(), 0xFFFFFFFFu);
    ClosePort(h);
    PrintJob(u"LPT1:", "x", 16);
    // One failed query from the first open and one good one from the job; once the word is known
    // it is not asked for again.
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_QUERY_DRIVER).size(), 2u);
    EXPECT_EQ(CurrentModeWord(), 0u);
    for (const LptIoRecord &w : driver_->Requests(IOCTL_LPTIO_WRITE))
        EXPECT_EQ(w.command & 0x8000u, 0u);
}

// The document is started but never ended, so ClosePort has to close the printer handle that
// EndDocPort would otherwise have closed.
TEST_F(MonitorTest, ClosePortClosesWhatAnUnfinishedJobLeftOpen) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_TRUE(Start(h));
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 1);
    EXPECT_TRUE(ClosePort(h));
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNPOS1Ex"));
}

// Each refusal has to undo its partial work, because a leftover count or semaphore would spoil the
// good open at the end.
TEST_F(MonitorTest, OpenPortRefusals) {
    ASSERT_TRUE(Attach());
    // Unknown port: nothing counted, no semaphores left behind.
    EXPECT_EQ(Open(u"LPT9:"), nullptr);
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNPOS1Ex"));
    // A semaphore that cannot be created fails the open and closes the ones already made.
    winapi_sim::FailSemaphoreCreation(u"ZQNPOS2Ex", true);
    EXPECT_EQ(Open(u"LPT1:"), nullptr);
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNPOS1Ex"));
    // Allows creation again; otherwise the LPT2: open below would fail because of the semaphore
    // and not because of its device.
    winapi_sim::FailSemaphoreCreation(u"ZQNPOS2Ex", false);
    // A port whose only device is the spooler's pipe is never opened or written.
    winapi_sim::SetDosDevice(u"LPT2", {u"\\Device\\NamedPipe\\Spooler\\LPT2"});
    SetLastError(0);
    EXPECT_EQ(Open(u"LPT2:"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // The pipe must not even be tried: writing to it would hand the job back to the spooler.
    EXPECT_EQ(pipes_[1]->opens, 0);
    // The next good open works.
    HANDLE h = Open(u"LPT1:");
    EXPECT_NE(h, nullptr);
    ClosePort(h);
}

} // namespace

namespace {

TEST_F(MonitorTest, PortThatCannotBeConfiguredIsOpenedPerJobThroughItsRawDevice) {
    auto lpt4 = winapi_sim::AddPort(u"\\Device\\ParallelPort3", winapi_sim::SimPort::Parallel);
    auto pipe4 = winapi_sim::AddPort(u"\\Device\\NamedPipe\\Spooler\\LPT4", winapi_sim::SimPort::Pipe);
    // Unreadable time-outs are what makes this port count as one that cannot be configured.
    lpt4->failGetCommTimeouts = true;
    // The spooler's pipe comes first and the raw device second, so the monitor has to look past
    // the first target.
    winapi_sim::SetDosDevice(u"LPT4", {u"\\Device\\NamedPipe\\Spooler\\LPT4", u"\\Device\\ParallelPort3"});
    ASSERT_TRUE(Attach());
    // The port list is shared between threads, so an entry is added with its lock held.
    EnterPortListLock();
    AddPortEntry(WSTR("LPT4:"));
    LeavePortListLock();
    // Two jobs while the spooler keeps the port open.
    HANDLE h = Open(u"LPT4:");
    ASSERT_NE(h, nullptr);
    for (const char *job : {"one", "two"}) {
        DWORD n = 0;
        ASSERT_TRUE(Start(h)) << job;
        EXPECT_TRUE(Write(h, job, &n)) << job;
        EXPECT_TRUE(EndDocPort(h));
        // The raw device name lasts for one document. It is gone after EndDocPort although the
        // port stays open, so the second job has to define it again.
        EXPECT_TRUE(winapi_sim::DosDeviceTargets(u"NONSPOOLED_LPT4").empty()) << job;
    }
    ClosePort(h);
    // Both jobs arrive in order through the raw device, while the pipe and the LPT I/O driver see
    // nothing.
    EXPECT_EQ(lpt4->written, "onetwo");
    EXPECT_EQ(pipe4->opens, 0);
    EXPECT_TRUE(driver_->received[0].empty());
}

} // namespace

namespace {

// The setting is in seconds and the time-out in 32-bit milliseconds, so 4,294,967 s is the largest
// value that fits. Anything above must become 0xFFFFFFFF and not the low 32 bits of the product.
TEST_F(MonitorTest, AVeryLongRetryTimeoutMeansNoLimitNotAShortOne) {
    // 5,000,000 s × 1000 does not fit 32 bits; wrapped it would be about 15 minutes.
    WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("5000000"));
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    ASSERT_TRUE(Attach());
    // The limit has to hold on both paths: with the port's current time-outs read first, and with
    // that read failing.
    for (bool portTimeoutsReadable : {true, false}) {
        lpt_[0]->failGetCommTimeouts = !portTimeoutsReadable;
        HANDLE h = Open(u"LPT1:");
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(Start(h));
        // The port's own time-outs are checked only when they could be read; the driver's value is
        // checked in both passes.
        if (portTimeoutsReadable) {
            EXPECT_EQ(lpt_[0]->timeouts.WriteTotalTimeoutConstant, 0xFFFFFFFFu);
        }
        EXPECT_EQ(driver_->timeouts[0].WriteTotalTimeoutConstant, 0xFFFFFFFFu) << portTimeoutsReadable;
        EndDocPort(h);
        ClosePort(h);
    }
}

} // namespace
