// A QVX chip running the user's ISP DEMO program (the download program the user has put into the
// chip's own flash), for end-to-end tests. It owns the master side of a PtyPair through a
// ToolLine and runs in a thread of its own.
//
// The program listens at its own UART rate for demo frames 5A A5 00 08 cmd sumHi sumLo 16 (the
// 16-bit sum of the first five bytes) and demo program frames 5A A5 Lhi Llo B3|B4 address(4)
// count(2) data... sumHi sumLo 16, and answers with demo reply frames 5A A5 Lhi Llo payload...
// sumHi sumLo 16 (the sum of every byte before it):
//   0xB0 connect           -> B0
//   0xB5 read chip code    -> B5 00 codeHi codeLo options   (bytes 6, 7 and 8 of the reply)
//   0xB2 erase             -> B2, once the flash is all FF
//   B3/B4 program          -> B3|B4 dataSumHi dataSumLo      (the data written into the flash)
//   0xB1 finish            -> no answer; the program is done with this chip and answers nothing
//                             more until it is started again
// Bytes that start no demo frame (the boot-loader run command that the tool's Stop sends) are
// ignored and kept for inspection. Frames that cross the line while the tool runs another rate
// are garbage to it; answers sent that way arrive garbled.
#pragma once

#include "peers/peer_faults.h"
#include "peers/pty_pair.h"
#include "peers/tool_line.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

struct DemoProgramModel {
    uint8_t codeHi = 0x40; // chip code, reply byte 6: 40 05 is a QVX73C58KD+
    uint8_t codeLo = 0x05; // reply byte 7
    uint8_t options = 0xEF;
    unsigned rate = 38400; // the ISP DEMO program's UART rate
    double uartTolerancePercent = 2.0;
    bool runningAtStart = true; // false: it runs only once start() is called (a user program jumps in)
    int silentProbes = 0;       // connect frames it misses before it answers (a board powered late)
    std::chrono::milliseconds answerDelay{2};
    std::chrono::milliseconds eraseTime{20};
};

struct DemoFrame {
    std::vector<uint8_t> bytes; // from 0x5A to 0x16
    bool sumOk = false;
    unsigned toolRate = 0; // the tool's line rate when it arrived
    bool answered = false;
    int kind() const; // command byte (0xB0 ...), or kProgramFrame for B3/B4
};

class DemoLoaderChip {
  public:
    DemoLoaderChip(PtyPair &line, DemoProgramModel model = {}, std::vector<FaultRule> faults = {});
    ~DemoLoaderChip();
    DemoLoaderChip(const DemoLoaderChip &) = delete;
    DemoLoaderChip &operator=(const DemoLoaderChip &) = delete;

    // The ISP DEMO program starts (again): listening for the tool, silent probes counted afresh.
    void start();
    bool finished() const; // 0xB1 received since the last start

    std::vector<uint8_t> flash() const;
    void setFlash(const std::vector<uint8_t> &image); // 64 KB
    std::vector<DemoFrame> frames() const;
    std::vector<DemoFrame> framesOfKind(int kind) const;
    std::vector<uint8_t> ignoredBytes() const; // bytes that started no demo frame
    size_t garbledBytesIn() const;             // bytes received while the tool ran another rate

  private:
    void run();
    void onBytes(const std::vector<uint8_t> &bytes);
    void onFrame(DemoFrame frame);
    void reply(std::vector<uint8_t> payload, bool badSum);

    PtyPair &line_;
    ToolLine tool_;
    DemoProgramModel model_;
    std::vector<FaultRule> faults_;
    std::thread thread_;
    std::atomic<bool> quit_{false};

    mutable std::mutex mutex_;
    bool running_ = false;
    bool finished_ = false;
    int probes_ = 0;
    std::vector<uint8_t> flash_;
    std::vector<DemoFrame> frames_;
    std::vector<uint8_t> ignored_;
    size_t garbled_in_ = 0;
    std::vector<int> kind_counts_ = std::vector<int>(0x101, 0);

    std::vector<uint8_t> partial_; // frame assembly (thread only)
};

} // namespace peers
