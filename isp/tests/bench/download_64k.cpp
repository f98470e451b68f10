// Programs 64 KB into the simulated chip over the serial control's line model (the transmit queue
// drains at the line rate and reports its count as a driver does; the chip takes its own time to
// answer and its answers their wire time), at 115200 and at 9600 baud. For each rate it prints the
// measured time of the programming against the time it needs: the program frames and the chip's
// answers on the wire, the chip's own work and the pauses the paced bytes must keep, and the CPU
// time the tool's thread spent over that wall time (its share of one core: the waits between
// bytes should sleep, only the paced pauses and the last stretch of each byte spin).
// Each rate is run three times and the fastest run is printed: a busy machine can only add time.
// Run by hand: isp_bench_download_64k [baud ...]   (default: 115200 9600)
#include "image/model_table.h"
#include "peers/boot_loader_chip.h"
#include "peers/pty_pair.h"
#include "support/window_fixture.h"

#include <QComboBox>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Run {
    bool ok = false;
    int baud = 0;
    size_t frames = 0, bytes = 0;
    double wire = 0, work = 0, pauses = 0, measured = 0, cpu = 0;
    double needed() const { return wire + work + pauses; }
    double cpu_share() const { return measured > 0 ? cpu / measured : 0.0; }
};

// CPU time of the calling thread (the tool's one thread), in seconds.
double thread_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One 64 KB download at `max_baud`.
Run run_at(int max_baud) {
    Run run;
    peers::PtyPair pty;
    qputenv("QVX_ISP_COM1", QByteArray::fromStdString(pty.slavePath()));
    qvx_test::SeamLog log;
    auto window = qvx_test::make_window(log, 1.0);
    window->MSComm1->use_line_model(true);
    window->calibration_passes = 100000000; // the product's calibration: the pauses are real
    window->calibrate_cpu_loop();
    window->combCommPort->setCurrentIndex(0);
    window->cobBaudMax->setCurrentText(QString::number(max_baud));

    const char *model = "QVX73C516KD"; // family 0, 128-byte blocks, the whole 64 KB
    window->combMcuModel->addItem(model);
    window->combMcuModel->setCurrentText(model);
    qvx::ModelLayout layout;
    qvx::select_model_layout(model, layout);
    window->model_family = layout.model_family;
    window->block_size = layout.block_size;
    window->usable_end = layout.usable_end;

    peers::ChipModel m;
    m.chipCode = 0xFF;
    m.letter = 'A';
    m.version = 0x21;
    m.clockHz = 22118400;
    m.paceAtBaud = true;
    m.answerDelay = std::chrono::milliseconds(1);
    peers::BootLoaderChip chip(pty, m);

    int32_t baud = 0;
    if (window->handshake(baud, 0) != 0) {
        std::printf("%6d baud: handshake failed\n", max_baud);
        return run;
    }
    window->compute_byte_delay(QString::number(baud) + ",n,8,1");
    window->range_start = 0;
    window->range_end = 0xFFFF;
    std::mt19937 gen(7);
    for (size_t a = 0; a < 0x10000; ++a)
        window->code_buffer[a] = static_cast<uint8_t>(gen());
    window->erase_application();

    const size_t frames_before = chip.framesOfKind(peers::kProgramFrame).size();
    const double wire_before = chip.wireSeconds();
    const double work_before = chip.workSeconds();
    const double cpu0 = thread_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    window->scale_progress_bar(0, 0xFFFF);
    const int16_t result = window->program_range(false, window->code_buffer.data(), 0, 0xFFFF);
    const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.cpu = thread_cpu_seconds() - cpu0;

    const auto frames = chip.framesOfKind(peers::kProgramFrame);
    for (size_t i = frames_before; i < frames.size(); ++i)
        run.bytes += frames[i].bytes.size();
    run.frames = frames.size() - frames_before;
    run.baud = baud;
    run.measured = measured;
    run.wire = chip.wireSeconds() - wire_before;
    run.work = chip.workSeconds() - work_before;
    // The frame sum and end byte always wait their calibrated pause (six bit times) first.
    const double pause_one = (window->byte_delay_loops + 1.0) / window->loops_per_ms / 1000.0;
    run.pauses = static_cast<double>(run.frames) * 2 * pause_one;
    const bool same = chip.flash() == std::vector<uint8_t>(window->code_buffer.begin(),
                                                           window->code_buffer.begin() + 0x10000);
    run.ok = result == 0 && same;
    return run;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<int> rates;
    for (int i = 1; i < argc; ++i)
        rates.push_back(std::atoi(argv[i]));
    if (rates.empty())
        rates = {115200, 9600};
    bool ok = true;
    for (int r : rates) {
        Run best;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Run run = run_at(r);
            ok = ok && run.ok;
            if (!run.ok) {
                best = run;
                break;
            }
            if (!best.ok || run.measured < best.measured)
                best = run;
        }
        std::printf("%6d baud: 64 KB %s, %zu frames (%zu bytes); wire %.2f s, chip %.2f s, pauses %.2f s; "
                    "needed %.2f s, measured %.2f s, ratio %.2f; tool thread CPU %.2f s, CPU share %.2f\n",
                    best.baud, best.ok ? "programmed and verified" : "FAILED", best.frames, best.bytes,
                    best.wire, best.work, best.pauses, best.needed(), best.measured,
                    best.needed() > 0 ? best.measured / best.needed() : 0.0, best.cpu, best.cpu_share());
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
