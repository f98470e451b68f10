// Prints how long reading a 64 KB Intel-HEX file into the code buffer takes, beside srec_cat
// converting the same file to a binary image. The file is written by srec_cat itself.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "image/firmware_readers.h"
#include "image/model_table.h"

using namespace qvx;
namespace fs = std::filesystem;

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main() {
    // The process id in the folder name keeps two runs at the same time from writing to each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("qvx_hex_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string hex = (dir / "full.hex").string(), bin = (dir / "full.bin").string();
    // 0x10000 bytes are generated, so the eight-byte pattern repeats 8192 times.
    const std::string make =
        "srec_cat -generate 0 0x10000 -repeat-data 0x02 0x00 0x3F 0x75 0x81 0x07 0xE4 0x93 -o '" + hex +
        "' -intel -obs=16 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "srec_cat is needed (package srecord)\n");
        return 1;
    }
    // This copy is read outside the timed loops and serves just for the size and line count
    // printed at the end.
    std::ifstream in(hex, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    ReadContext ctx;
    const std::string_view model = "QVX73C516KD";
    select_model_layout(model, ctx.layout);
    const IspRanges shown = isp_ranges(model, ctx.layout);
    ctx.layout.second_range_start = shown.second_range_start;
    ctx.limits =
        reader_limits(shown.ap_end_text, shown.second_start_text, shown.top_text, ctx.layout.top_address);

    constexpr int kRounds = 50;
    // Static storage keeps the large buffer off the stack.
    static BufferBytes buffer{};
    auto t0 = std::chrono::steady_clock::now();
    uint32_t sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Read the file from disk each round, as the tool does.
        std::ifstream f(hex, std::ios::binary);
        const std::string c((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Refilling with FF gives each round the same starting state; its cost is part of the
        // measured time.
        fill_buffer(buffer, 0xFF);
        sum = read_hex_file(c, 0, ctx, buffer).sum;
    }
    const double ours = seconds_since(t0) / kRounds;

    // Each conversion starts a shell and a process through std::system, so fewer rounds are run,
    // and the mean is taken over this count instead of kRounds.
    constexpr int kToolRounds = 10;
    t0 = std::chrono::steady_clock::now();
    const std::string convert = "srec_cat '" + hex + "' -intel -o '" + bin + "' -binary";
    for (int i = 0; i < kToolRounds; ++i)
        if (std::system(convert.c_str()) != 0)
            return 1;
    const double tool = seconds_since(t0) / kToolRounds;

    // A line with 16 data bytes has 1 + 2 + 4 + 2 + 32 + 2 = 43 characters and a line feed, which
    // makes 44. 65536 / 16 gives 4096 such lines, and the integer division drops the short end
    // record.
    std::printf("64 KB Intel HEX (%zu bytes, %zu lines of 16 data bytes), checksum %07X\n", content.size(),
                content.size() / 44, sum);
    std::printf("  read_hex_file into the code buffer: %8.3f ms per load\n", ours * 1e3);
    std::printf("  srec_cat to binary (process run):   %8.3f ms per conversion\n", tool * 1e3);
    fs::remove_all(dir);
    return 0;
}
