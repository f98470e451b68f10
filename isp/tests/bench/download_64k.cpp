// Programs 64 KB into the simulated chip, the chip pacing its bytes at the real baud rate, and
// prints the download time beside the time the frames' bytes need on the wire and the host CPU time.
// Run by hand: isp_bench_download_64k [max baud]
#include "image/model_table.h"
#include "peers/boot_loader_chip.h"
#include "peers/pty_pair.h"
#include "support/window_fixture.h"

#include <QComboBox>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

int main(int argc, char **argv) {
    peers::PtyPair pty;
    qputenv("QVX_ISP_COM1", QByteArray::fromStdString(pty.slavePath()));
    qvx_test::SeamLog log;
    auto window = qvx_test::make_window(log, 1.0);
    window->calibrate_cpu_loop();
    window->combCommPort->setCurrentIndex(0);
    if (argc > 1)
        window->cobBaudMax->setCurrentText(argv[1]);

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
        std::printf("handshake failed\n");
        return 1;
    }
    window->compute_byte_delay(QString::number(baud) + ",n,8,1");
    window->range_start = 0;
    window->range_end = 0xFFFF;
    std::mt19937 gen(7);
    for (size_t a = 0; a < 0x10000; ++a)
        window->code_buffer[a] = static_cast<uint8_t>(gen());
    window->erase_application();

    const double wireBefore = chip.wireSeconds();
    const std::clock_t cpu0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    window->scale_progress_bar(0, 0xFFFF);
    const int16_t result = window->program_range(false, window->code_buffer.data(), 0, 0xFFFF);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const double wire = chip.wireSeconds() - wireBefore;

    bool same = chip.flash() ==
                std::vector<uint8_t>(window->code_buffer.begin(), window->code_buffer.begin() + 0x10000);
    std::printf("64 KB at %d baud: %s, flash %s\n", baud, result == 0 ? "programmed" : "FAILED",
                same ? "matches" : "DIFFERS");
    std::printf("download time      %8.2f s\n", elapsed);
    std::printf("bytes on the wire  %8.2f s (frames and answers at %d baud)\n", wire, baud);
    std::printf("host CPU time      %8.2f s (tool and simulated chip threads)\n", cpu);
    return result == 0 && same ? 0 : 1;
}
