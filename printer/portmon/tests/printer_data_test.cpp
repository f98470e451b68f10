// GetPrinterDataFromPort, SetPortTimeOuts and the identification timing on LPT1:.
#include "monitor_fixture.h"

#include <ntddpar.h>

#include "lptio_request.h"

namespace {

TEST_F(MonitorTest, QueryInformationTranslatesTheStatusByte) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    // The cases show two bits at work: 0x80 clear gives BUSY, 0x08 clear gives OFF_LINE, and with
    // both set the answer is SELECTED. 0x98 shows that bit 0x10 changes nothing.
    struct Case {
        BYTE status, answer;
    } cases[] = {{0x88, PARALLEL_SELECTED},
                 {0x00, PARALLEL_BUSY | PARALLEL_OFF_LINE},
                 {0x80, PARALLEL_OFF_LINE},
                 {0x08, PARALLEL_BUSY},
                 {0x98, PARALLEL_SELECTED}};
    for (const Case &c : cases) {
        driver_->printers[0].statusByte = c.status;
        // 0xEE is none of the expected answers, so a call that succeeds without writing its byte
        // is noticed.
        BYTE out = 0xEE;
        DWORD returned = 0;
        EXPECT_TRUE(GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_INFORMATION, nullptr, nullptr, 0, (LPWSTR)&out,
                                           1, &returned));
        EXPECT_EQ(returned, 1u);
        EXPECT_EQ(out, c.answer) << std::hex << (int)c.status;
    }
    // No room for the answer: refused before anything is sent.
    driver_->ClearLog();
    // Starts at a nonzero value to show that the refusal sets the count to 0.
    DWORD returned = 5;
    SetLastError(0);
    EXPECT_FALSE(
        GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_INFORMATION, nullptr, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    EXPECT_TRUE(driver_->Requests(IOCTL_LPTIO_GET_STATUS).empty());
    SetLastError(0);
    EXPECT_FALSE(GetPrinterDataFromPort(h, 0, nullptr, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    ClosePort(h);
}

TEST_F(MonitorTest, QueryDeviceIdHandsOutTheIdText) {
    const std::string id = "MFG:VORTA;MDL:YV-80;CMD:ESC/POS;";
    driver_->printers[0].deviceId = id;
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    char out[128];
    DWORD returned = 0;
    ASSERT_TRUE(GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)out,
                                       sizeof(out), &returned));
    // The count includes the terminating NUL: 32 characters give 33.
    EXPECT_EQ(returned, id.size() + 1);
    EXPECT_EQ(std::string(out), id);

    SetLastError(0);
    // Unlike the refused status query, a buffer too small for the ID leaves the caller's count as
    // it was, here 77.
    returned = 77;
    EXPECT_FALSE(GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)out, 10,
                                        &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 77u);

    // A driver that claims more than its buffer holds: the ID is not readable, nothing is copied.
    driver_->printers[0].idLengthAnswer = 40000;
    driver_->printers[0].idReturnedAnswer = 40000;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)out,
                                        sizeof(out), &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_GEN_FAILURE);

    // An empty ID (length 2) gives no bytes and succeeds.
    driver_->printers[0].idLengthAnswer = -1;
    driver_->printers[0].idReturnedAnswer = -1;
    driver_->printers[0].deviceId = "";
    EXPECT_TRUE(GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)out,
                                       sizeof(out), &returned));
    // An empty ID does not even count a terminator, unlike the 33 bytes above.
    EXPECT_EQ(returned, 0u);
    ClosePort(h);
}

TEST_F(MonitorTest, UnreadableIdKeepsMode2) {
    driver_->printers[0].deviceId = "MFG:EPSON;MDL:TM-T88;";
    // This printer would otherwise be found in the general table and written to in mode 8; with
    // its ID rejected, the port keeps mode 2, seen in the low four bits of the write command.
    driver_->printers[0].idLengthAnswer = 1; // below the 2-byte prefix
    driver_->printers[0].idReturnedAnswer = 1;
    ASSERT_TRUE(Attach());
    JobResult r = PrintJob(u"LPT1:", "abc", 16);
    ASSERT_TRUE(r.wrote);
    auto writes = driver_->Requests(IOCTL_LPTIO_WRITE);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].command & 0xF, 2u);
}

TEST_F(MonitorTest, PassThroughGoesToThePrinter) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    char in[] = "\x1b@";
    DWORD returned = 0;
    EXPECT_TRUE(
        GetPrinterDataFromPort(h, IOCTL_LPTIO_PASS_THROUGH, nullptr, (LPWSTR)in, 2, nullptr, 0, &returned));
    // With no output buffer, the count reports the bytes sent. The input is raw bytes behind an
    // LPWSTR cast, so its length of 2 is in bytes, not WCHARs.
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(driver_->received[0], "\x1b@");
    auto pass = driver_->Requests(IOCTL_LPTIO_PASS_THROUGH);
    ASSERT_EQ(pass.size(), 1u);
    EXPECT_EQ(pass[0].command, 0x8000u | 0x4000032u);
    ClosePort(h);
}

TEST_F(MonitorTest, PendingResetWaitsUntilThePrinterIsReady) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_TRUE(Start(h));
    // This flag makes the answer to a write ask for a mode reset. Inside a document the reset is
    // not sent at once but stays pending until a later call on the port.
    driver_->printers[0].writeFlags = 0x1;
    DWORD n;
    EXPECT_FALSE(Write(h, "abc", &n));
    // Busy for two polls, then ready: two wait steps of 1 s, then the mode reset.
    driver_->printers[0].busyQueries = 2;
    driver_->ClearLog();
    BYTE out[4];
    DWORD returned = 0;
    // The control code only serves to make the monitor work off the pending reset, so its result
    // is not checked.
    GetPrinterDataFromPort(h, 0x12345678, nullptr, nullptr, 0, (LPWSTR)out, sizeof(out), &returned);
    // Polls and waits alternate: busy, wait, busy, wait, ready. That makes three queries but only
    // two waits, and the reset follows the ready answer.
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_QUERY_READY).size(), 3u);
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_WAIT).size(), 2u);
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_RESET_MODE).size(), 1u);
    EndDocPort(h);
    ClosePort(h);
}

TEST_F(MonitorTest, PrinterNeverReadyInsideADocumentIsBusy) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("3"));
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_TRUE(Start(h));
    driver_->printers[0].writeFlags = 0x1;
    DWORD n;
    Write(h, "abc", &n);
    // Far more busy answers than the deadline leaves time for, so that only the timeout can end
    // the polling.
    driver_->printers[0].busyQueries = 1000;
    driver_->ClearLog();
    BYTE out[4];
    DWORD returned = 9;
    SetLastError(0);
    EXPECT_FALSE(
        GetPrinterDataFromPort(h, 0x12345678, nullptr, nullptr, 0, (LPWSTR)out, sizeof(out), &returned));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    EXPECT_EQ(returned, 0u);
    // The 3 s deadline with 1 s wait steps.
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_WAIT).size(), 4u);
    EndDocPort(h);
    ClosePort(h);
}

TEST_F(MonitorTest, IdentificationIntervalSurvivesTheTickCountWrap) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    PutDword(u"GetPrtIDTime", 5000);
    ASSERT_TRUE(Attach());
    // Set before the port is opened, so that the identification made by the open is stamped 4096
    // ms before the tick count wraps to 0.
    winapi_sim::SetTickCount(0xFFFFF000u);
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), 1u);
    DWORD n;
    // The elapsed time has to be an unsigned difference: 0x387 - 0xFFFFF000 gives 4999, one short
    // of the interval, although the present count is smaller than the stamp.
    winapi_sim::AdvanceClock(4999); // still before the interval (tick count now 0x00000387)
    EXPECT_TRUE(Write(h, "a", &n));
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), 1u);
    // At a difference of exactly 5000 the interval counts as over, and the next write outside a
    // document identifies again.
    winapi_sim::AdvanceClock(1);
    EXPECT_TRUE(Write(h, "b", &n));
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), 2u);
    ClosePort(h);
}

TEST_F(MonitorTest, SetPortTimeOutsRetriesWithTwoSeconds) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    // The port's own driver now refuses write timeouts below 1000 ms, so the caller's 500 fails
    // there and the monitor tries again with 2000.
    lpt_[0]->minWriteTimeout = 1000;
    COMMTIMEOUTS t = {0, 0, 0, 0, 500};
    EXPECT_TRUE(SetPortTimeOuts(h, &t, 0));
    EXPECT_EQ(lpt_[0]->timeouts.WriteTotalTimeoutConstant, 2000u);
    // The retry concerns the port handle alone; the other driver still gets the 500 ms the caller
    // asked for.
    EXPECT_EQ(driver_->timeouts[0].WriteTotalTimeoutConstant, 500u);
    // The last argument is reserved and must be 0.
    EXPECT_FALSE(SetPortTimeOuts(h, &t, 1));
    ClosePort(h);
}

TEST_F(MonitorTest, BusySemaphoreTimesOutWithErrorBusy) {
    // With no time allowed for getting the port, a held semaphore makes the write fail without a
    // wait.
    PutDword(u"PortAllocTOut", 0);
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    // Another process holds the port's semaphore.
    HANDLE other = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, WSTR("ZQNPOS1Ex"));
    // Taking it with a zero timeout also shows that an open handle does not keep the semaphore;
    // the port holds it only while working.
    ASSERT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    DWORD n;
    SetLastError(0);
    EXPECT_FALSE(Write(h, "x", &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    ReleaseSemaphore(other, 1, nullptr);
    CloseHandle(other);
    // The timeout must leave nothing behind: after the release the same handle writes normally.
    EXPECT_TRUE(Write(h, "x", &n));
    ClosePort(h);
}

} // namespace

namespace {

TEST_F(MonitorTest, DriverReadsAcceptATimeoutOnlyWithData) {
    driver_->printers[0].deviceId = "MFG:EPSON;MDL:TM-T88;"; // general table, mode 8: reads in mode 4
    driver_->printers[0].acceptedModes = 0x1 | 0x4 | 0x8;
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    BYTE buffer[32];
    // Starts at 99 so that both the 10 and the later 0 must have been stored by ReadPort.
    DWORD got = 99;
    driver_->printers[0].readData = "0123456789";
    // Status 258 means the wait ended before all 32 bytes came. The 10 bytes that did arrive make
    // the read a success; the same status without data is reported as ERROR_BUSY.
    EXPECT_TRUE(ReadPort(h, buffer, sizeof(buffer), &got)); // 258 with 10 bytes
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_READ).back().command & 0xF, 4u);
    SetLastError(0);
    EXPECT_FALSE(ReadPort(h, buffer, sizeof(buffer), &got)); // 258 with nothing
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    ClosePort(h);
}

TEST_F(MonitorTest, AFailedTransferCarriesTheErrorOfTheCallThatFailed) {
    // Differs from the ERROR_BUSY that status 258 without data gives, so the check can tell which
    // error was reported.
    const DWORD kCallError = 121; // ERROR_SEM_TIMEOUT, as the driver's call failed
    driver_->printers[0].deviceId = "MFG:EPSON;MDL:TM-T88;";
    driver_->printers[0].acceptedModes = 0x1 | 0x4 | 0x8;
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);

    // A read that brought data with status 258 but whose call failed.
    driver_->printers[0].readData = "0123456789";
    // The fake driver fills in its answer and then fails this one call, so usable data and an
    // error arrive together; the error must win.
    driver_->failAfterAnswer[IOCTL_LPTIO_READ] = {kCallError, 1};
    BYTE buffer[32];
    DWORD got = 0;
    SetLastError(0);
    EXPECT_FALSE(ReadPort(h, buffer, sizeof(buffer), &got));
    EXPECT_EQ(GetLastError(), kCallError);

    // A write whose call failed while the answer asked for a mode reset, which is sent at once
    // outside a document and fails too: the write reports its own error.
    driver_->printers[0].writeFlags = 0x1;
    driver_->failAfterAnswer[IOCTL_LPTIO_WRITE] = {kCallError, 1};
    // Failing the reset as well would overwrite the last error unless the write's own error is
    // kept across it.
    driver_->failCalls[IOCTL_LPTIO_RESET_MODE] = 1;
    DWORD n = 0;
    SetLastError(0);
    EXPECT_FALSE(Write(h, "abc", &n));
    EXPECT_EQ(GetLastError(), kCallError);
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_RESET_MODE).size(), 1u);
    ClosePort(h);
}

TEST_F(MonitorTest, ModesChangedByAFallbackAreIdentifiedAgainAfterTheDocument) {
    driver_->printers[0].deviceId = "MFG:EPSON;MDL:TM-T88;";
    // Only mode 1 is accepted, while the table gives this printer mode 8, so the first write has
    // to fall back.
    driver_->printers[0].acceptedModes = 0x1;
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_TRUE(Start(h));
    DWORD n;
    EXPECT_TRUE(Write(h, "abc", &n)); // 8 refused, sent again in 1
    EXPECT_TRUE(EndDocPort(h));
    // Counted after the document has ended, so that the one extra request can only come from the
    // write below.
    size_t ids = driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size();
    EXPECT_TRUE(Write(h, "def", &n)); // outside a document: the port is due
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), ids + 1);
    ClosePort(h);
}

TEST_F(MonitorTest, IdTimeZeroIdentifiesOnlyWhenDue) {
    driver_->printers[0].deviceId = "MFG:EPSON;MDL:TM-T88;";
    PutDword(u"GetPrtIDTime", 0);
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:"); // identifies; a general printer stays due with GetPrtIDTime 0
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), 1u);
    ASSERT_TRUE(Start(h));
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), 2u);
    EndDocPort(h);
    ClosePort(h);

    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;"; // product line: not due after its open
    // Clearing the log makes the count below cover this open and start alone: the open identifies
    // once and the start adds nothing.
    driver_->ClearLog();
    h = Open(u"LPT1:");
    ASSERT_TRUE(Start(h));
    EXPECT_EQ(driver_->Requests(IOCTL_LPTIO_GET_DEVICE_ID).size(), 1u);
    EndDocPort(h);
    ClosePort(h);
}

} // namespace

namespace {

TEST_F(MonitorTest, DeviceIdThroughThePortHandleIdentifiesThePrinter) {
    // The driver cannot read the ID (no table matched at the open); the port's own driver can.
    driver_->printers[0].deviceId = "MFG:Nobody;MDL:None;";
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    ASSERT_NE(h, nullptr);
    // Set after the open, so the first identification had only the unknown ID to go by and the
    // query below is what brings the new one.
    lpt_[0]->deviceId = "MFG:VORTA;MDL:YV-80;";
    char out[64];
    DWORD returned = 0;
    ASSERT_TRUE(GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)out,
                                       sizeof(out), &returned));
    // On this route the count has no terminator: 20 characters give 20 bytes, where the ID read
    // through the other driver counted one more.
    EXPECT_EQ(std::string(out, returned), "MFG:VORTA;MDL:YV-80;");
    // Now known as a product-line printer: the next write goes through the driver in mode 1.
    DWORD n;
    EXPECT_TRUE(Write(h, "x", &n));
    auto writes = driver_->Requests(IOCTL_LPTIO_WRITE);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].command & 0xF, 1u);
    EXPECT_TRUE(writes[0].command & REQ_PRODUCT_LINE);
    ClosePort(h);
}

} // namespace
