// The window's port procedures against a simulated peer on a pseudo-terminal (COM1).
#include "link/byte_pacing.h"
#include "peers/pty_pair.h"
#include "support/window_fixture.h"
#include "window/operation_guard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

using namespace isp;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test gets a fresh window whose COM1 is the slave side of a pseudo-terminal, while the test
// reads and writes the master side. The port is configured but left closed, so a test opens it
// itself or relies on the procedure under test to do so.
class PortProcedures : public ::testing::Test {
  protected:
    void SetUp() override {
        // The override has to be set before the window selects and opens COM1, or a real device
        // would be used.
        qputenv("QVX_ISP_COM1", QByteArray::fromStdString(pty.slavePath()));
        w = qvx_test::make_window(log);
        w->combCommPort->setCurrentIndex(0);
        ASSERT_EQ(w->MSComm1->setSettings("115200,n,8,1"), 0);
    }
    void TearDown() override {
        // The window goes first, so its port is gone before the override is removed.
        w.reset();
        qunsetenv("QVX_ISP_COM1");
    }
    // Waits (running events) until the window's receiver sets a flag or the time is up.
    void pump_until_reply(int ms) {
        // Each pass blocks for at most 20 ms, so the deadline is checked even on a silent line.
        // Nothing is returned on a timeout; callers test the flags themselves.
        QElapsedTimer t;
        t.start();
        while (!w->reply_ok && !w->reply_error && !w->demo_reply_ok && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // Members are destroyed in reverse order, so the terminal pair and the log outlive the window
    // that uses them.
    peers::PtyPair pty;
    qvx_test::SeamLog log;
    std::unique_ptr<frmMain> w;
};

TEST_F(PortProcedures, SummedBytesAndTheSumByte) {
    ASSERT_EQ(w->open_port(), 0);
    w->setup_port();
    // The sum accumulates over send_byte calls, so it must start at zero for each frame: 0x6A +
    // 0x00 + 0x06 + 0x50 = 0xC0. Sending the sum does not add it to itself.
    w->tx_sum = 0;
    for (uint8_t b : {0x6A, 0x00, 0x06, 0x50})
        w->send_byte(b, 0);
    EXPECT_EQ(w->tx_sum, 0xC0);
    w->send_sum();
    EXPECT_EQ(w->tx_sum, 0xC0);
    EXPECT_EQ(pty.readExactly(5, 2000ms), (Bytes{0x6A, 0x00, 0x06, 0x50, 0xC0}));
    // The sum wraps within one byte: 0xF0 + 0x20 = 0x110, which leaves 0x10.
    w->tx_sum = 0xF0;
    w->send_byte(0x20, 1);
    EXPECT_EQ(w->tx_sum, 0x10);
}

TEST_F(PortProcedures, SendersWaitForTheQueueToDrain) {
    // On a line that drains at its rate, a byte is written only once the queue is empty again.
    w->MSComm1->use_line_model(true);
    ASSERT_EQ(w->MSComm1->setSettings("1200,n,8,1"), 0);
    ASSERT_EQ(w->open_port(), 0);
    // At 1200 baud a byte of 10 bits takes 8.33 ms, so 12 bytes take 100 ms. The 90 ms bound below
    // leaves room for the part already sent when the clock starts.
    ASSERT_EQ(w->MSComm1->Output(QByteArray(12, '\x7F')), 0); // 100 ms on the line
    const auto t0 = std::chrono::steady_clock::now();
    w->send_byte(0x6A, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 90ms);
    const Bytes got = pty.readExactly(13, 2000ms);
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(got.back(), 0x6A);

    // Stop ends the wait at once; the byte is still handed over.
    ASSERT_EQ(w->MSComm1->Output(QByteArray(72, '\x7F')), 0); // 0.6 s
    // The timer can fire only because the wait runs the event loop. Its 30 ms lie far below the
    // 600 ms a full drain would take, so the 450 ms limit tells the two apart.
    QTimer::singleShot(30, w.get(), [this] { w->stop_requested = kSet; });
    const auto t1 = std::chrono::steady_clock::now();
    w->send_byte_paced(0x16, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 450ms);
    // More than the one new byte is still queued, which shows that the wait was cut short and not
    // drained.
    EXPECT_GT(w->MSComm1->OutBufferCount(), 1);
    // So does the window's closing, for the waits that look at no flag.
    w->unloading = kSet;
    const auto t2 = std::chrono::steady_clock::now();
    // No flag is passed here, so the stop request still set from above cannot end this wait; only
    // the closing state can.
    w->wait_output_queue();
    EXPECT_LT(std::chrono::steady_clock::now() - t2, 450ms);
}

TEST_F(PortProcedures, AQueueShorterThanATimerTickIsWaitedOut) {
    // Bytes a millisecond apart (9600 baud) are below the event loop's timers: the wait sleeps
    // through most of each byte, yet it ends only once the queue is empty.
    w->MSComm1->use_line_model(true);
    ASSERT_EQ(w->MSComm1->setSettings("9600,n,8,1"), 0);
    ASSERT_EQ(w->open_port(), 0);
    for (int n : {1, 2}) {
        // The clock starts before the bytes are handed over, so the elapsed time covers their
        // whole time on the line: 10 bits at 9600 baud are 1041 us a byte.
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(w->MSComm1->Output(QByteArray(n, '\x55')), 0);
        w->wait_output_queue(&w->stop_requested);
        EXPECT_EQ(w->MSComm1->OutBufferCount(), 0) << n;
        EXPECT_GE(std::chrono::steady_clock::now() - t0, n * 1041us) << n;
    }
    EXPECT_EQ(pty.readExactly(3, 2000ms), (Bytes{0x55, 0x55, 0x55}));
}

// CPU time of the calling thread: a busy loop costs the same whatever else the machine runs.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST_F(PortProcedures, PacedSendersKeepTheirGaps) {
    ASSERT_EQ(w->open_port(), 0);
    // Size the pause from this thread's CPU speed: about 20 ms of looping between bytes.
    const double c0 = thread_cpu_ms();
    busy_loop(2000000);
    // The floor of 0.01 ms keeps the division below away from zero. If the two million passes took
    // 4 ms, one pass would be 0.000002 ms and the pause 10000000 passes.
    const double per_pass = std::max(thread_cpu_ms() - c0, 0.01) / 2000000.0;
    w->byte_delay_loops = static_cast<int32_t>(20.0 / per_pass);
    w->tx_sum_paced = 0;
    auto last = std::chrono::steady_clock::now();
    // A failed ASSERT inside this lambda leaves only the lambda, not the test. CPU time is taken
    // around the send alone, so waiting for the peer's read does not count as looping.
    auto send_and_check = [&](auto send, uint8_t expected) {
        const double before = thread_cpu_ms();
        ASSERT_EQ(send(), 0);
        const double looped = thread_cpu_ms() - before;
        ASSERT_EQ(pty.readExactly(1, 2000ms), Bytes{expected});
        const auto now = std::chrono::steady_clock::now();
        // The byte left only after the pause: the gap since the last byte covers the loop's time,
        // and that loop really ran (not optimised away).
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        EXPECT_GE(gap, looped * 0.9);
        // The aim is 20 ms; 5 ms tolerates a processor that has sped up since the measurement but
        // still catches a loop that does not run.
        EXPECT_GE(looped, 5.0);
        last = now;
    };
    for (uint8_t b : {0x11, 0x22, 0x33})
        send_and_check([&] { return w->send_byte_paced(b, w->byte_delay_loops); }, b);
    // The paced senders keep a sum of their own, tx_sum_paced: 0x11 + 0x22 + 0x33 = 0x66.
    send_and_check([&] { return w->send_sum_paced(); }, 0x66);
}

TEST_F(PortProcedures, FlushAndCloseOnAClosedPort) {
    w->rx_count = 6;
    w->reply_ok = kSet;
    // Flushing resets the receiver's state even with the port closed, and must not open it.
    w->flush_input();
    EXPECT_FALSE(w->MSComm1->PortOpen());
    EXPECT_EQ(w->rx_count, 0);
    EXPECT_EQ(w->reply_ok, kClear);
    int err = 0;
    EXPECT_EQ(w->close_port(&err), 0);
    EXPECT_EQ(err, 0);
}

TEST_F(PortProcedures, FlushDropsWaitingInput) {
    ASSERT_EQ(w->open_port(), 0);
    ASSERT_TRUE(pty.write({0x7F, 0x7F, 0x7F}));
    // Gives the bytes time to arrive, so that the flush has input to drop.
    qvx_test::pump_for(50);
    w->flush_input();
    EXPECT_EQ(w->MSComm1->InBufferCount(), 0);
}

TEST_F(PortProcedures, CheckedOpenReportsAPortHeldElsewhere) {
    CommControl holder;
    ASSERT_EQ(holder.setCommPort(1), 0);
    ASSERT_EQ(holder.setPortOpen(true), 0);
    // The result must be neither success nor a bare -1. Once the holder lets go, the same call
    // succeeds, so a failed open leaves nothing behind that blocks a retry.
    const int16_t r = w->open_port_checked();
    EXPECT_NE(r, 0);
    EXPECT_NE(r, -1);
    holder.setPortOpen(false);
    EXPECT_EQ(w->open_port_checked(), 0);
}

TEST_F(PortProcedures, ReplySplitAcrossArrivalsReachesTheSender) {
    ASSERT_EQ(w->open_port(), 0);
    w->setup_port();
    w->flush_input();
    w->receiver_armed = kSet;
    // The 0x7F is line noise ahead of the frame 68 00 06 80 EE 16, whose sum is 0x68 + 0x06 + 0x80
    // = 0xEE. The three pieces arrive at different times, so the receiver has to keep its position
    // between events.
    QTimer::singleShot(5, [this] { pty.write({0x7F, 0x68, 0x00}); });
    QTimer::singleShot(30, [this] { pty.write({0x06, 0x80}); });
    QTimer::singleShot(60, [this] { pty.write({0xEE, 0x16}); });
    w->wait_on_timer(w->Timer7, 2000, {&w->reply_ok, &w->stop_requested});
    EXPECT_EQ(w->reply_ok, kSet);
    int16_t count = 0;
    // The returned buffer has a fixed size of 301 bytes; only the first count bytes belong to the
    // reply. Finding the command at index 3 shows that the noise byte was not stored.
    const auto frame = w->get_rx_frame(count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(frame.size(), 301u);
    EXPECT_EQ(frame[3], 0x80);
}

TEST_F(PortProcedures, DemoReplyWithoutEndByteIsDropped) {
    ASSERT_EQ(w->open_port(), 0);
    w->setup_port();
    w->demo_mode = kSet;
    // The length says 7 and 7 bytes arrive, but the last is not 0x16. The count must return to 0,
    // or the good frame that follows would be appended to the rejected one.
    ASSERT_TRUE(pty.write({0x5A, 0xA5, 0x00, 0x07, 0x01, 0x07, 0x00}));
    qvx_test::pump_for(100);
    EXPECT_EQ(w->demo_reply_ok, kClear);
    EXPECT_EQ(w->rx_count, 0);
    ASSERT_TRUE(pty.write({0x5A, 0xA5, 0x00, 0x07, 0x01, 0x06, 0x16}));
    pump_until_reply(2000);
    EXPECT_EQ(w->demo_reply_ok, kSet);
}

TEST_F(PortProcedures, ShortCommandsAndDemoCommands) {
    EXPECT_EQ(w->send_short_command(0x80), 0); // opens the closed port itself
    EXPECT_EQ(pty.readExactly(6, 2000ms), (Bytes{0x6A, 0x00, 0x06, 0x80, 0xF0, 0x16}));
    // With this flag set, 0x46 0xB9 goes out ahead of a short command. An unknown command still
    // clears the old reply state and sends the header, then returns -1 without a frame.
    w->frame_header = kSet;
    w->rx_count = 4;
    w->reply_ok = kSet;
    EXPECT_EQ(w->send_short_command(0x83), -1);
    EXPECT_EQ(w->rx_count, 0);
    EXPECT_EQ(w->reply_ok, kClear);
    EXPECT_EQ(pty.read(200ms), (Bytes{0x46, 0xB9})); // the header still goes out
    // The header flag is still set, yet the first bytes read are 0x5A 0xA5: demo commands go out
    // without that header.
    w->send_demo_command(0xB0);
    EXPECT_EQ(pty.readExactly(8, 2000ms), (Bytes{0x5A, 0xA5, 0x00, 0x08, 0xB0, 0x01, 0xB7, 0x16}));
}

TEST_F(PortProcedures, ByteDelayFromSettingsKeepsItsValueForNoRate) {
    w->loops_per_ms = 100000;
    w->baud_error = -3;
    w->compute_byte_delay("115200,n,8,1");
    EXPECT_EQ(w->byte_delay_loops, 7292);
    // Settings without a rate leave the previous delay in force instead of setting it to zero.
    w->compute_byte_delay(",n,8,1");
    EXPECT_EQ(w->byte_delay_loops, 7292);
}

TEST_F(PortProcedures, StopWhileIdleSendsRunAndClosesThePort) {
    // The port starts closed, so the handler opens it for the 0x82 frame and closes it again. The
    // stop request stays set afterwards.
    w->comStop_Download_Click();
    EXPECT_EQ(pty.readExactly(6, 2000ms), (Bytes{0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16}));
    EXPECT_FALSE(w->MSComm1->PortOpen());
    EXPECT_EQ(w->stop_requested, kSet);
    EXPECT_FALSE(w->comStop_Download->isEnabled());
}

TEST_F(PortProcedures, ClosingWhileIdleSendsRunTwiceAndUnloads) {
    w->Form_Load();
    w->show();
    // close() hides the window and marks it as unloading at once, but the unload itself finishes
    // later in the event loop, which is why the test has to pump events.
    w->close();
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->unloading, kSet);
    EXPECT_FALSE(w->is_unloaded());
    QElapsedTimer t;
    t.start();
    while (!w->is_unloaded() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(w->is_unloaded());
    EXPECT_EQ(pty.readExactly(12, 2000ms),
              (Bytes{0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16, 0x6A, 0x00, 0x06, 0x82, 0xF2, 0x16}));
    EXPECT_FALSE(w->MSComm1->PortOpen());
    w->close(); // a further request changes nothing
    EXPECT_TRUE(w->is_unloaded());
}

TEST_F(PortProcedures, ClosingDuringAnOperationLetsItUnwindFirst) {
    // At scale 1 the countdown step lasts its full second, so the close request at 20 ms falls
    // inside the wait.
    w->set_long_wait_scale(1.0);
    bool wait_returned = false;
    QTimer::singleShot(20, w.get(), [this] { w->close(); });
    {
        // The guard marks an operation in progress and lives only in this block. It must be
        // released before the loop below, which waits for the unload that follows the operation's
        // end.
        OperationGuard op(*w);
        ASSERT_TRUE(op);
        w->wait_on_timer(w->Timer10, 0); // a 1 s countdown step
        wait_returned = true;
        EXPECT_EQ(w->unloading, kSet);
    }
    EXPECT_TRUE(wait_returned);
    QElapsedTimer t;
    t.start();
    while (!w->is_unloaded() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(w->is_unloaded());
}

} // namespace

namespace {

TEST(WindowCrc, RangeInsideTheArrayAndCutAtItsEnd) {
    qvx_test::SeamLog log;
    auto w = qvx_test::make_window(log);
    const uint8_t a[] = {'x', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The arguments are a start index and a count: starting at 1 skips the 'x' and leaves
    // "123456789". A count past the end is cut to the same nine bytes, while a start past the end
    // or a count of 0 yields the initial value 0xFFFF.
    EXPECT_EQ(w->CRC16_table(a, 1, 9), (std::array<uint8_t, 2>{0x37, 0x4B}));
    EXPECT_EQ(w->CRC16_table(a, 1, 500), (std::array<uint8_t, 2>{0x37, 0x4B}));
    EXPECT_EQ(w->CRC16_table(a, 20, 5), (std::array<uint8_t, 2>{0xFF, 0xFF}));
    EXPECT_EQ(w->CRC16_table(a, 0, 0), (std::array<uint8_t, 2>{0xFF, 0xFF}));
    EXPECT_EQ(w->GetCRCLo(1), 0xC1);
    EXPECT_EQ(w->GetCRCHi(1), 0xC0);
}

} // namespace
