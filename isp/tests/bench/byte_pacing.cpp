// Prints how closely the paced program-frame sender keeps six bit times between bytes at each
// rate of the Max Baud list, measured where the sender hands each byte to the port (a pseudo-terminal).
#include "peers/pty_pair.h"
#include "support/window_fixture.h"

#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace std::chrono;

int main() {
    peers::PtyPair pty;
    qputenv("QVX_ISP_COM1", QByteArray::fromStdString(pty.slavePath()));
    qvx_test::SeamLog log;
    auto w = qvx_test::make_window(log, 1.0);
    w->calibration_passes = 100000000; // the product's calibration
    w->calibrate_cpu_loop();
    std::printf("loops_per_ms %d\n", w->loops_per_ms);
    w->combCommPort->setCurrentIndex(0);
    for (int baud : {115200, 57600, 38400, 19200, 9600}) {
        const QString settings = QStringLiteral("%1,n,8,1").arg(baud);
        w->MSComm1->setSettings(settings);
        if (w->open_port() != 0) {
            std::printf("cannot open %s\n", pty.slavePath().c_str());
            return 1;
        }
        w->baud_error = 0;
        w->compute_byte_delay(settings);
        // Timed where the bytes leave: a pseudo-terminal hands bytes to its reader in batches, so
        // the far side cannot see gaps of tens of microseconds.
        constexpr int kBytes = 200;
        std::vector<steady_clock::time_point> arrivals;
        for (int i = 0; i < kBytes; ++i) {
            w->send_byte_paced(static_cast<uint8_t>(i), w->byte_delay_loops);
            arrivals.push_back(steady_clock::now());
        }
        pty.readExactly(kBytes, milliseconds(2000));
        std::vector<double> gaps;
        for (size_t i = 1; i < arrivals.size(); ++i)
            gaps.push_back(duration<double, std::micro>(arrivals[i] - arrivals[i - 1]).count());
        std::sort(gaps.begin(), gaps.end());
        const double target = 6.0e6 / baud;
        if (gaps.empty())
            continue;
        std::printf(
            "%6d baud: byte_delay_loops %7d  target %7.1f us  gap min %7.1f  median %7.1f  max %8.1f us\n",
            baud, w->byte_delay_loops, target, gaps.front(), gaps[gaps.size() / 2], gaps.back());
        w->close_port();
    }
    return 0;
}
