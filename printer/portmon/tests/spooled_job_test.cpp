// Whole jobs through the table the spooler got from InitializePrintMonitor, never through the
// monitor's functions directly.
#include "spooler_fixture.h"

namespace {

TEST_F(SpoolerTest, AJobToFileGoesToTheFileTheSpoolerNames) {
    ASSERT_TRUE(Load());
    std::u16string out = u"C:\\jobs\\receipt.prn";
    // The old file has 27 characters and the job 11, so without truncation the tail of the old
    // text would remain and the comparison would fail.
    winapi_sim::PutFile(out, "an older and longer receipt");
    JobResult r = SpoolJob(u"FILE:", "receipt 1\r\n", (LPWSTR)out.data());
    ASSERT_TRUE(r.opened && r.started && r.wrote) << r.error;
    EXPECT_EQ(ReadHostFile(out), "receipt 1\r\n");
    EXPECT_EQ(ListedPorts().size(), 5u) << "the job's temporary record is gone";
}

TEST_F(SpoolerTest, AJobToLpt1GoesThroughTheDriver) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;CLS:PRINTER;";
    ASSERT_TRUE(Load());
    // SpoolJob offers at most 4096 bytes a call, so with full writes this job takes three: 4096,
    // 4096 and 1808.
    std::string data(10000, 'R');
    JobResult r = SpoolJob(u"LPT1:", data);
    ASSERT_TRUE(r.opened && r.started && r.wrote) << r.error;
    EXPECT_EQ(r.written, data.size());
    EXPECT_EQ(driver_->received[0], data);
    EXPECT_TRUE(pipes_[0]->written.empty()) << "never into the spooler's own pipe";
    bool sent = false;
    // 7 is the job number SpoolJob passes to StartDocPort; a match counts at any place among the
    // recorded calls.
    for (auto &c : winapi_sim::SpoolerCalls())
        sent |= c.call == "SetJobW" && c.jobId == 7 && c.command == JOB_CONTROL_SENT_TO_PRINTER;
    EXPECT_TRUE(sent);
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);
}

TEST_F(SpoolerTest, APortAddedThroughTheTableTakesJobs) {
    ASSERT_TRUE(Load());
    std::u16string name = u"C:\\added.prn";
    PORT_INFO_1W info = {(LPWSTR)name.data()};
    ASSERT_TRUE(M().pfnAddPortEx(nullptr, 1, (LPBYTE)&info, (LPWSTR)WSTR("Local Port")));
    JobResult r = SpoolJob(name, "to a file port");
    ASSERT_TRUE(r.wrote) << r.error;
    EXPECT_EQ(ReadHostFile(name), "to a file port");
    // Loaded again (the spooler restarted), the port comes back from win.ini.
    ASSERT_TRUE(Load());
    // The second Load frees the library first, so the list is built anew; the added key stands
    // after the fixture's five and is expected last.
    EXPECT_EQ(ListedPorts().back(), name);
}

} // namespace
