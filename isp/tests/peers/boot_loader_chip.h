// A simulated QVX chip sitting in its serial boot loader, for end-to-end tests and benchmarks.
//
// It owns the master side of a PtyPair and runs in a thread of its own. Like the real chip it
// starts at 1200 baud after a cold start, answers a burst of 0x7F bytes with its status frame
// (timing words for its clock, firmware version, protocol letter, option byte, chip codes and,
// when long enough, a capability byte), then serves command frames:
//   0x80 connect, 0x50 read options, 0x8F baud test, 0x8E baud switch, 0x84 erase N sectors,
//   0x8D write options, 0x82 run the user program, and program frames (byte 3 = 0x00 or 0x30).
// It keeps a 64 KB flash image (programming can only clear bits, as real flash), the option byte,
// and a record of every frame it received.
//
// Line rates: the chip follows the baud it negotiated (clock / 32 / reload count) and compares it
// with the rate the tool has set on its side of the line. Bytes that cross the line while the two
// differ by more than the chip's UART tolerance are garbage to the receiver: the chip drops what it
// receives that way and sends garbled bytes when it answers that way.
//
// The tool may close and reopen its port any number of times; the chip does not notice. Before it
// has sent its status frame the chip listens only for 0x7F, so the run command that the tool's Stop
// sends to an idle line is ignored; after 0x82 the chip runs the user program and answers nothing
// until it is powered on again.
#pragma once

#include "peers/peer_faults.h"
#include "peers/pty_pair.h"
#include "peers/tool_line.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct ChipModel {
    uint8_t chipCode = 0xF1;        // status byte 23
    uint8_t subcode = 0x08;         // status byte 24
    uint8_t version = 0x28;         // firmware version byte: 0x28 is 2.8
    char letter = 'C';              // protocol letter
    double clockHz = 11059200;      // the clock the timing words and the UART rates follow
    uint8_t options = 0xEF;         // option byte reported and changed by 0x8D
    bool headerCapable = false;     // capability bit 7: wants 46 B9 before frames, sends it before replies
    uint8_t flashSizeCode = 2;      // capability bits 0..1 (0: 1024 .. 3: 2560 bytes of data flash)
    uint8_t statusLength = 28;      // declared length of the status frame: 24 leaves out options and codes
    bool shortProgramReply = false; // answer program frames with 68 00 06 80 EE 16 (older loaders)
    double uartTolerancePercent = 2.0;
    bool paceAtBaud = false;    // bytes take their wire time (10 bits each) in both directions
    bool poweredAtStart = true; // false: the chip says nothing until powerOn()
    std::chrono::milliseconds answerDelay{8};
    std::chrono::milliseconds eraseTime{20};
};

struct ChipFaults {
    std::vector<FaultRule> rules;
    int vanishAfterFrames = 0;      // after this many command frames the chip is gone (0: never)
    std::set<int32_t> refusedRates; // baud tests for these rates stay unanswered
};

struct ReceivedFrame {
    std::vector<uint8_t> bytes; // from 0x6A to 0x16
    bool header = false;        // 46 B9 came before it
    bool sumOk = false;
    unsigned toolRate = 0; // the tool's line rate when it arrived
    bool answered = false;
    int kind() const; // command byte, or kProgramFrame
};

class BootLoaderChip {
  public:
    BootLoaderChip(PtyPair &line, ChipModel model = {}, ChipFaults faults = {});
    ~BootLoaderChip();
    BootLoaderChip(const BootLoaderChip &) = delete;
    BootLoaderChip &operator=(const BootLoaderChip &) = delete;

    // Cold start: boot loader at 1200 baud, waiting for 0x7F. Also restarts a chip that runs its program.
    void powerOn();
    void powerOff();

    std::vector<uint8_t> flash() const;
    void setFlash(const std::vector<uint8_t> &image); // 64 KB
    uint8_t options() const;
    bool running() const; // 0x82 received
    bool statusSent() const;
    double chipRate() const; // the rate the chip's UART runs at now
    std::vector<ReceivedFrame> frames() const;
    std::vector<ReceivedFrame> framesOfKind(int kind) const;
    size_t burstBytes() const;     // 0x7F bytes heard while waiting for the tool
    size_t garbledBytesIn() const; // bytes received at a rate the chip does not run at
    size_t garbledAnswers() const; // answers sent while the tool listened at another rate
    std::vector<std::pair<uint8_t, uint8_t>> optionReloads() const; // reload pairs of 0x8D frames

    // Time the received frames' bytes (headers included) and the answers need on the wire at the
    // rates they crossed it, in seconds.
    double wireSeconds() const;
    // Time the chip spent on its own work before answering (programming, erasing, switching its
    // rate), in seconds.
    double workSeconds() const;

  private:
    void run();
    unsigned toolRate() const { return tool_.rate(); }
    bool ratesAgree(double chip, unsigned tool) const;
    void onBytes(const std::vector<uint8_t> &bytes, bool clean);
    void onFrame(ReceivedFrame frame);
    void answer(uint8_t command, const std::vector<uint8_t> &payload, bool badSum = false);
    void sendRaw(std::vector<uint8_t> bytes, bool withHeader);
    void sendStatus();
    bool waitWhileToolAt(double rate, std::chrono::milliseconds limit);
    void work(std::chrono::milliseconds time); // the chip busy with a command
    void program(const ReceivedFrame &f, bool badSum);
    bool wantsHeader() const;

    PtyPair &line_;
    ToolLine tool_;
    ChipModel model_;
    ChipFaults faults_;
    std::thread thread_;
    std::atomic<bool> quit_{false};

    mutable std::mutex mutex_;
    bool powered_ = false;
    bool status_sent_ = false;
    bool running_ = false;
    bool vanished_ = false;
    double rate_ = 1200;
    std::vector<uint8_t> flash_;
    uint8_t options_ = 0;
    std::vector<ReceivedFrame> frames_;
    std::vector<std::pair<uint8_t, uint8_t>> option_reloads_;
    size_t burst_bytes_ = 0;
    size_t garbled_in_ = 0;
    size_t garbled_out_ = 0;
    double wire_seconds_ = 0;
    double work_seconds_ = 0;
    int command_frames_ = 0;
    std::array<int, 0x101> kind_counts_{};

    // Frame assembly (thread only).
    std::vector<uint8_t> partial_;
    bool partial_header_ = false;
    int64_t partial_start_ns_ = 0; // when the frame's first byte arrived (monotonic clock)
    int header_state_ = 0;         // 1 after 0x46
};

} // namespace peers
