// The serial control adapter on a pseudo-terminal pair: the test holds the master side as the peer.
#include "link/comm_control.h"
#include "peers/pty_pair.h"
#include "support/window_fixture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace isp;
using namespace std::chrono_literals;

namespace {

class CommControlPty : public ::testing::Test {
  protected:
    void SetUp() override {
        qvx_test::ensure_app();
        qputenv("QVX_ISP_COM3", QByteArray::fromStdString(pty.slavePath()));
        ASSERT_EQ(port.setCommPort(3), 0);
    }
    void TearDown() override { qunsetenv("QVX_ISP_COM3"); }
    peers::PtyPair pty;
    CommControl port;
};

TEST(CommControlPaths, PortsMapToDevicesAndEnvironmentOverrides) {
    qunsetenv("QVX_ISP_COM2");
    EXPECT_EQ(CommControl::device_path(1), "/dev/ttyS0");
    EXPECT_EQ(CommControl::device_path(8), "/dev/ttyS7");
    qputenv("QVX_ISP_COM2", "/dev/ttyUSB0");
    EXPECT_EQ(CommControl::device_path(2), "/dev/ttyUSB0");
    qunsetenv("QVX_ISP_COM2");
    CommControl c;
    EXPECT_EQ(c.setCommPort(0), CommControl::kErrPortInvalid);
    EXPECT_EQ(c.setCommPort(9), CommControl::kErrPortInvalid);
    EXPECT_EQ(c.setSettings("fast,n,8,1"), CommControl::kErrInvalidValue);
    EXPECT_EQ(c.Settings(), "9600,n,8,1");
    EXPECT_EQ(c.Output("x"), CommControl::kErrNotOpen);
}

TEST_F(CommControlPty, MissingDeviceIsAnInvalidPort) {
    qputenv("QVX_ISP_COM4", "/dev/nonexistent-qvx-port");
    ASSERT_EQ(port.setCommPort(4), 0);
    EXPECT_EQ(port.setPortOpen(true), CommControl::kErrPortInvalid);
    EXPECT_TRUE(port.error_description(CommControl::kErrPortInvalid).contains("/dev/nonexistent-qvx-port"));
    EXPECT_FALSE(port.PortOpen());
    qunsetenv("QVX_ISP_COM4");
}

TEST_F(CommControlPty, OpensAtItsSettingsAndCarriesBytesBothWays) {
    ASSERT_EQ(port.setSettings("1200,n,8,1"), 0);
    ASSERT_EQ(port.setPortOpen(true), 0);
    EXPECT_EQ(pty.lineSpeed(), 1200u);
    EXPECT_EQ(port.setCommPort(2), CommControl::kErrPortOpen);

    const QByteArray out("\x6A\x00\x06\x80\xF0\x16", 6);
    ASSERT_EQ(port.Output(out), 0);
    const auto got = pty.readExactly(6, 2000ms);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(got.data()), static_cast<int>(got.size())), out);

    int events = 0;
    QByteArray received;
    port.setRThreshold(1);
    QObject::connect(&port, &CommControl::OnComm, [&] {
        ++events;
        EXPECT_EQ(port.CommEvent(), CommControl::comEvReceive);
        received += port.Input();
    });
    ASSERT_TRUE(pty.write({0x68, 0x00, 0x00, 0x16}));
    QElapsedTimer t;
    t.start();
    while (received.size() < 4 && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(received, QByteArray("\x68\x00\x00\x16", 4)); // zero bytes pass in binary mode
    EXPECT_GE(events, 1);
}

TEST_F(CommControlPty, NoReceiveEventsWithoutThreshold) {
    ASSERT_EQ(port.setPortOpen(true), 0);
    int events = 0;
    QObject::connect(&port, &CommControl::OnComm, [&] { ++events; });
    ASSERT_TRUE(pty.write({0x01, 0x02}));
    qvx_test::pump_for(100);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(port.InBufferCount(), 2);
    ASSERT_EQ(port.setInBufferCount(0), 0);
    EXPECT_EQ(port.InBufferCount(), 0);
}

TEST_F(CommControlPty, RateChangeIsSeenByThePeerAndRefusedRatesAreKept) {
    ASSERT_EQ(port.setSettings("1200,n,8,1"), 0);
    ASSERT_EQ(port.setPortOpen(true), 0);
    ASSERT_EQ(port.setSettings("115200,n,8,1"), 0);
    EXPECT_EQ(pty.lineSpeed(), 115200u);
    port.refuse_baud_rate(57600);
    EXPECT_EQ(port.setSettings("57600,n,8,1"), CommControl::kErrSetState);
    EXPECT_EQ(port.Settings(), "115200,n,8,1");
    EXPECT_EQ(pty.lineSpeed(), 115200u);
    // The ISP DEMO framing: a pseudo-terminal carries it as 8N1 but takes the rate.
    ASSERT_EQ(port.setSettings("9600,e,7,2"), 0);
    EXPECT_EQ(pty.lineSpeed(), 9600u);
    // A closed port refuses the rate as soon as it is offered and keeps its settings.
    ASSERT_EQ(port.setPortOpen(false), 0);
    EXPECT_EQ(port.setSettings("57600,n,8,1"), CommControl::kErrInvalidValue);
    EXPECT_EQ(port.Settings(), "9600,e,7,2");
    // Settings taken before the rate became refused still keep the port from opening at it.
    port.clear_refused_rates();
    ASSERT_EQ(port.setSettings("57600,n,8,1"), 0);
    port.refuse_baud_rate(57600);
    EXPECT_EQ(port.setPortOpen(true), CommControl::kErrSetState);
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(CommControlPty, SettingsALinuxPortCannotRunAreRefusedWithADescriptionOfTheSetting) {
    ASSERT_EQ(port.setSettings("38400,e,8,1"), 0);
    // 1.5 stop bits: refused on a closed and on an open port; the settings stay as they were.
    EXPECT_EQ(port.setSettings("38400,n,8,1.5"), CommControl::kErrInvalidValue);
    EXPECT_TRUE(port.error_description(CommControl::kErrInvalidValue).contains("1.5 stop bits"));
    EXPECT_EQ(port.Settings(), "38400,e,8,1");
    ASSERT_EQ(port.setPortOpen(true), 0);
    EXPECT_EQ(port.setSettings("9600,o,7,1.5"), CommControl::kErrInvalidValue);
    EXPECT_EQ(port.Settings(), "38400,e,8,1");
    EXPECT_EQ(pty.lineSpeed(), 38400u);
    ASSERT_EQ(port.setPortOpen(false), 0);

    // A rate the adapter cannot run (12800, 11520 on many USB adapters) names the rate.
    port.refuse_baud_rate(12800);
    EXPECT_EQ(port.setSettings("12800,n,8,1"), CommControl::kErrInvalidValue);
    EXPECT_TRUE(port.error_description(CommControl::kErrInvalidValue).contains("12800 baud"));
    // Found out only when the port opens: the open fails and says which settings.
    port.clear_refused_rates();
    ASSERT_EQ(port.setSettings("11520,n,8,1"), 0);
    port.refuse_baud_rate(11520);
    EXPECT_EQ(port.setPortOpen(true), CommControl::kErrSetState);
    EXPECT_TRUE(port.error_description(CommControl::kErrSetState).contains("11520,n,8,1"));
    EXPECT_FALSE(port.PortOpen());

    EXPECT_EQ(port.setSettings("fast,n,8,1"), CommControl::kErrInvalidValue);
    EXPECT_TRUE(port.error_description(CommControl::kErrInvalidValue).contains("fast,n,8,1"));
    EXPECT_EQ(port.setCommPort(9), CommControl::kErrPortInvalid);
    EXPECT_TRUE(port.error_description(CommControl::kErrPortInvalid).contains("COM1 to COM8"));
    // Another error than the last one gets its general text.
    EXPECT_FALSE(port.error_description(CommControl::kErrWrite).isEmpty());
    EXPECT_TRUE(port.error_description(0).isEmpty());
}

TEST_F(CommControlPty, FrameWrittenJustBeforeCloseArrivesWhole) {
    ASSERT_EQ(port.setSettings("115200,n,8,1"), 0);
    ASSERT_EQ(port.setPortOpen(true), 0);
    QByteArray frame;
    for (int i = 0; i < 300; ++i)
        frame.append(static_cast<char>(i));
    ASSERT_EQ(port.Output(frame), 0);
    ASSERT_EQ(port.setOutBufferCount(0), 0); // drains before it empties the queue
    ASSERT_EQ(port.Output(QByteArray("\x6A\x00\x06\x82\xF2\x16", 6)), 0);
    ASSERT_EQ(port.setPortOpen(false), 0);
    const auto got = pty.readExactly(306, 2000ms);
    ASSERT_EQ(got.size(), 306u);
    EXPECT_EQ(got[299], 0x2B);
    EXPECT_EQ(got[303], 0x82);
    EXPECT_EQ(port.OutBufferCount(), 0);
}

TEST_F(CommControlPty, LineModelDrainsAtTheRateAndCountsLikeADriver) {
    port.use_line_model(true);
    ASSERT_EQ(port.setSettings("1200,n,8,1"), 0); // 8.3 ms a byte
    ASSERT_EQ(port.setPortOpen(true), 0);
    EXPECT_EQ(port.baud(), 1200);
    QByteArray frame(24, '\x7F');
    frame[23] = 0x16;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(port.Output(frame), 0);
    // All 24 bytes are queued at first, and their 200 ms on the line are reported.
    EXPECT_GE(port.OutBufferCount(), 23);
    EXPECT_GE(port.output_queue_us(), 190000);
    // The far end gets the bytes only as they cross the line.
    const auto early = pty.read(40ms);
    EXPECT_LT(early.size(), 12u);
    auto got = early;
    const auto rest = pty.readExactly(24 - got.size(), 3000ms);
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_EQ(got.size(), 24u);
    EXPECT_EQ(got.back(), 0x16);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 190ms);
    EXPECT_EQ(port.OutBufferCount(), 0);

    // Emptying the queue drains what was handed over; closing delivers the last frame whole.
    ASSERT_EQ(port.Output(QByteArray("\x6A\x00\x06\x82\xF2\x16", 6)), 0);
    ASSERT_EQ(port.setPortOpen(false), 0);
    EXPECT_EQ(pty.readExactly(6, 2000ms).size(), 6u);
    EXPECT_EQ(port.OutBufferCount(), 0);
}

TEST_F(CommControlPty, SecondOpenerIsRefusedAsPortInUse) {
    ASSERT_EQ(port.setPortOpen(true), 0);
    CommControl other;
    ASSERT_EQ(other.setCommPort(3), 0);
    const int err = other.setPortOpen(true);
    EXPECT_NE(err, 0);
    EXPECT_FALSE(other.PortOpen());
}

} // namespace
