// Throughput of a 100 MB job through WritePort: to a FILE: port, to LPT1: through the simulated
// LPT I/O driver, and a plain file copy of the same bytes for comparison. Prints MB/s.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <winspool.h>

#include "monitor_entries.h"
#include "monitor_machine.h"
#include "monitor_state.h"

namespace {

constexpr size_t kJobBytes = 100u << 20;
constexpr size_t kChunk = 64u << 10;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rate assumes that the whole kJobBytes went through: 100 MB in 2 s prints 50.0 MB/s, with 1
// MB as 1048576 bytes.
void Report(const char *what, double seconds) {
    std::printf("%-34s %8.3f s %10.1f MB/s\n", what, seconds, kJobBytes / 1048576.0 / seconds);
}

// Runs one job as the spooler does. The document is ended and the port closed even after a failed
// start or write, so the next job finds the port free.
bool PrintJob(const char16_t *port, const char16_t *outputFile, const std::vector<BYTE> &data) {
    // The entry points take non-const strings, so the names are copied into buffers that live
    // until the job ends.
    std::u16string name = port, out = outputFile ? outputFile : u"";
    HANDLE h = nullptr;
    if (!OpenPort((LPWSTR)name.data(), &h))
        return false;
    DOC_INFO_1W doc = {(LPWSTR)WSTR("bench"), outputFile ? (LPWSTR)out.data() : nullptr, (LPWSTR)WSTR("RAW")};
    std::u16string printer = u"bench printer";
    bool ok = StartDocPort(h, (LPWSTR)printer.data(), 1, 1, (LPBYTE)&doc);
    for (size_t pos = 0; ok && pos < data.size();) {
        DWORD written = 0;
        DWORD n = (DWORD)std::min(kChunk, data.size() - pos);
        // A write that succeeds with 0 bytes counts as a failure; otherwise pos would stand still
        // and the loop would never end.
        ok = WritePort(h, (LPBYTE)data.data() + pos, n, &written) && written > 0;
        // Moves on by what was taken, not by what was offered, so the rest of a short write is
        // sent again.
        pos += written;
    }
    EndDocPort(h);
    ClosePort(h);
    return ok;
}

} // namespace

int main() {
    // Declared first and so destroyed last, after the machine built on it.
    winapi_sim::ScopedRoot root;
    MonitorMachine machine = BuildMonitorMachine();
    auto &driver = machine.driver;
    driver->printers[0].deviceId = "MFG:VORTA;MDL:YV-80;";
    if (!AttachMonitor()) {
        std::fprintf(stderr, "the monitor did not load\n");
        return 1;
    }
    // Makes the folder C:\\bench exist before the first job creates its file there.
    winapi_sim::PutFile(u"C:\\bench\\source.bin");

    std::vector<BYTE> data(kJobBytes);
    // The shift term changes every 4096 bytes, so neighbouring 4096-byte blocks differ although i
    // * 131 repeats every 256 bytes.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (BYTE)(i * 131 + (i >> 12));

    auto start = std::chrono::steady_clock::now();
    bool ok = PrintJob(u"FILE:", u"C:\\bench\\job.prn", data);
    Report("WritePort to FILE:", Seconds(start));

    start = std::chrono::steady_clock::now();
    // The call stands before "&& ok" so that the LPT1: job runs and is reported even if the file
    // job failed.
    ok = PrintJob(u"LPT1:", nullptr, data) && ok;
    Report("WritePort to LPT1: (LPT I/O driver)", Seconds(start));
    // Must come before the clear below, which discards the received bytes.
    ok = ok && driver->received[0].size() == kJobBytes;
    driver->received[0].clear();
    // clear() keeps the capacity; this asks for the 100 MB to be released before the file copy is
    // timed.
    driver->received[0].shrink_to_fit();

    {
        std::ofstream src(winapi_sim::HostPath(u"C:\\bench\\source.bin"), std::ios::binary);
        src.write((const char *)data.data(), (std::streamsize)data.size());
    }
    // The clock starts after the block above has closed the source file, so writing it is not part
    // of the time.
    start = std::chrono::steady_clock::now();
    {
        std::ifstream in(winapi_sim::HostPath(u"C:\\bench\\source.bin"), std::ios::binary);
        std::ofstream out(winapi_sim::HostPath(u"C:\\bench\\copy.bin"), std::ios::binary);
        std::vector<char> chunk(kChunk);
        // The last read can fail at the end of the file and still deliver bytes; gcount() keeps
        // that partial chunk from being lost.
        while (in.read(chunk.data(), (std::streamsize)chunk.size()) || in.gcount() > 0)
            out.write(chunk.data(), in.gcount());
    }
    Report("plain file copy", Seconds(start));
    MonitorProcessDetach();
    if (!ok) {
        std::fprintf(stderr, "a job did not arrive whole\n");
        return 1;
    }
    return 0;
}
