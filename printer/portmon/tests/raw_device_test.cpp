// The raw NONSPOOLED_ device of a port: whatever the spooler calls in whatever order, ClosePort
// leaves no handle of the port's device open and no definition of the raw device behind.
#include "monitor_fixture.h"

#include <ntddpar.h>

#include "port_list.h"

namespace {

enum Step { kGetData, kStart, kWrite, kEnd };

const char *StepName(Step s) {
    static const char *const names[] = {"GetPrinterDataFromPort", "StartDocPort", "WritePort", "EndDocPort"};
    return names[s];
}

class RawDeviceTest : public MonitorTest {
  protected:
    void SetUp() override {
        MonitorTest::SetUp();
        // LPT4: a DOS device whose time-outs cannot be read, so OpenPort leaves it unconfigured
        // and every job opens its raw device again.
        lpt4_ = winapi_sim::AddPort(u"\\Device\\ParallelPort3", winapi_sim::SimPort::Parallel);
        winapi_sim::AddPort(u"\\Device\\NamedPipe\\Spooler\\LPT4", winapi_sim::SimPort::Pipe);
        lpt4_->failGetCommTimeouts = true;
        lpt4_->deviceId = "MFG:Other;MDL:Printer;";
        winapi_sim::SetDosDevice(u"LPT4",
                                 {u"\\Device\\NamedPipe\\Spooler\\LPT4", u"\\Device\\ParallelPort3"});
        ASSERT_TRUE(Attach());
        EnterPortListLock();
        AddPortEntry(WSTR("LPT4:"));
        LeavePortListLock();
    }

    // Runs the steps between OpenPort and ClosePort; returns the bytes the port got.
    void Run(const std::u16string &port, const std::vector<Step> &steps) {
        HANDLE h = Open(port);
        ASSERT_NE(h, nullptr);
        for (Step s : steps) {
            DWORD n = 0;
            switch (s) {
            case kGetData: {
                BYTE id[64];
                GetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)id,
                                       sizeof(id), &n);
                break;
            }
            case kStart:
                EXPECT_TRUE(MonitorTest::Start(h)) << StepName(s);
                break;
            case kWrite:
                EXPECT_TRUE(Write(h, "job", &n)) << StepName(s);
                break;
            case kEnd:
                EXPECT_TRUE(EndDocPort(h));
                break;
            }
        }
        EXPECT_TRUE(ClosePort(h));
    }

    std::shared_ptr<winapi_sim::SimPort> lpt4_;
};

TEST_F(RawDeviceTest, ClosePortLeavesNoHandleAndNoDefinitionAfterAnySequence) {
    const std::vector<std::vector<Step>> sequences = {
        {},
        {kGetData},
        {kGetData, kStart, kWrite, kEnd},
        {kGetData, kGetData, kStart, kWrite, kEnd, kGetData},
        {kStart, kGetData, kWrite, kEnd, kGetData},
        {kStart, kWrite}, // a job the spooler never ended
        {kGetData, kStart, kWrite, kEnd, kStart, kWrite, kEnd},
    };
    struct Port {
        std::u16string name, dosName;
        std::shared_ptr<winapi_sim::SimPort> device;
    } ports[] = {{u"LPT4:", u"NONSPOOLED_LPT4", lpt4_},
                 {u"LPT1:", u"NONSPOOLED_LPT1", lpt_[0]},
                 {u"COM1:", u"NONSPOOLED_COM1", com1_}};
    // LPT1: unconfigured too, with a printer of no table, so its jobs go through the raw device.
    lpt_[0]->failGetCommTimeouts = true;
    for (const Port &port : ports) {
        for (const std::vector<Step> &steps : sequences) {
            std::string trace = std::string(port.name.begin(), port.name.end()) + ":";
            size_t jobs = 0;
            for (Step s : steps) {
                trace += std::string(" ") + StepName(s);
                jobs += s == kWrite;
            }
            // Each sequence is judged on its own, whatever an earlier one left.
            port.device->written.clear();
            winapi_sim::SetDosDevice(port.dosName, {});
            int handlesBefore = port.device->openHandles;
            Run(port.name, steps);
            EXPECT_EQ(port.device->openHandles, handlesBefore) << trace;
            EXPECT_TRUE(winapi_sim::DosDeviceTargets(port.dosName).empty()) << trace;
            std::string expected;
            for (size_t i = 0; i < jobs; i++)
                expected += "job";
            EXPECT_EQ(port.device->written, expected) << trace;
        }
    }
}

} // namespace
