// The tool's end of a PtyPair as a simulated peer sees it: the bytes the tool wrote and the line
// rate the tool had set when it wrote them.
//
// A pseudo-terminal carries no time stamps: bytes that arrive may have been written before the
// tool's latest rate change. Bytes count as written at a rate when the tool had that rate at some
// moment since the peer last found the line empty or began its last read (they were written after
// that); the tool may write its last frame and close its port, which falls back to another rate,
// between two of the peer's reads. The rate is sampled at every poll and just before every read;
// the tool always stays at a rate for a while before it writes there. When
// a busy machine kept the peer's thread from sampling for a while since then, the rates of the last
// 50 ms count as well: the tool may have had another one in the gap.
//
// The kernel hands the tool's bytes to the peer's side later, not when the tool writes them: under
// load the end of a frame can become readable only after the tool has closed its port. A closed
// port writes nothing, so bytes that come once a sample found the port closed count as written at
// the rates the port had in the last 50 ms it was seen open as well. (The port counts as open
// while the tool holds the line exclusively, as a serial port does.)
//
// Several programs of one chip (a running user program, then the boot loader or the ISP DEMO
// program it jumps into) share one line: each reads only while the line names it as its reader.
#pragma once

#include "peers/pty_pair.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

namespace peers {

class ToolLine {
  public:
    // Opens a descriptor of its own on the tool's side to read the rate; construct it before the
    // tool claims the port. `reader` is the program this line reads for (see PtyPair::setReader).
    ToolLine(PtyPair &line, const void *reader);
    ~ToolLine();
    ToolLine(const ToolLine &) = delete;
    ToolLine &operator=(const ToolLine &) = delete;

    // The rate the tool's side runs at now (the last known one when it cannot be read).
    unsigned rate() const;
    // Waits up to `pause` for bytes from the tool and returns them (empty when none came, or while
    // another program is the line's reader).
    std::vector<uint8_t> poll(std::chrono::microseconds pause);
    // Whether the bytes of the last poll can have been written while the tool ran at `rate`
    // (within `tolerancePercent` of the tool's rate).
    bool writtenAt(double rate, double tolerancePercent) const;

    static bool ratesAgree(double peerRate, unsigned toolRate, double tolerancePercent);

  private:
    bool portOpen() const;
    void sample(); // the rate, and whether the tool's port is open
    void note(unsigned rate);

    PtyPair &line_;
    const void *reader_;
    int speed_fd_ = -1;
    mutable std::atomic<unsigned> last_rate_{0};

    struct Sample {
        std::chrono::steady_clock::time_point at;
        unsigned rate;
    };
    // Adds a sample at `now` to `samples` and keeps the last 50 ms of them (at least one).
    static void remember(std::deque<Sample> &samples, std::chrono::steady_clock::time_point now,
                         unsigned rate);
    std::deque<Sample> recent_;
    std::vector<unsigned> since_empty_;
    std::chrono::steady_clock::time_point last_sample_{};
    std::chrono::steady_clock::duration longest_gap_since_empty_{};
    std::vector<unsigned> last_rates_;
    std::deque<Sample> open_recent_;  // samples that found the port open: its last 50 ms open
    bool last_closed_ = false;        // the latest sample found the port closed
    bool closed_since_empty_ = false; // ... some sample since the line was last empty
};

} // namespace peers
