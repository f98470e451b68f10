// Spooler threads printing to several ports at once.
#include "monitor_fixture.h"

#include <thread>

namespace {

// Two LPT jobs through the driver, a serial job and a file job overlap, so the port list, the
// semaphores and the open count are used from four threads.
TEST_F(MonitorTest, JobsOnSeveralPortsAtOnce) {
    driver_->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    driver_->printers[1].deviceId = "MFG:EPSON;MDL:TM-T88;";
    // Puts a file into C:\\jobs so that the folder exists for d.prn.
    winapi_sim::PutFile(u"C:\\jobs\\keep");
    ASSERT_TRUE(Attach());
    std::string a(200000, 'a'), b(150000, 'b'), c(5000, 'c'), d(70000, 'd');
    std::u16string out = u"C:\\jobs\\d.prn";
    // Each thread fills its own element and the results are read after the joins, so the array
    // needs no lock.
    JobResult results[4];
    std::thread threads[] = {
        std::thread([&] { results[0] = PrintJob(u"LPT1:", a, 4096); }),
        std::thread([&] { results[1] = PrintJob(u"LPT2:", b, 4096); }),
        std::thread([&] { results[2] = PrintJob(u"COM1:", c, 512); }),
        std::thread([&] { results[3] = PrintJob(u"FILE:", d, 4096, (LPWSTR)out.data()); }),
    };
    for (std::thread &t : threads)
        t.join();
    for (const JobResult &r : results)
        EXPECT_TRUE(r.wrote) << r.error;
    EXPECT_EQ(driver_->received[0], a);
    EXPECT_EQ(driver_->received[1], b);
    EXPECT_EQ(com1_->written, c);
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"ZQNPOS1Ex"));
    // The opens and closes of the four threads must balance exactly; a lost update would leave a
    // count other than 0.
    EXPECT_EQ(g_monitor.openCount, 0);
}

} // namespace
