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
    void note(unsigned rate);

    PtyPair &line_;
    const void *reader_;
    int speed_fd_ = -1;
    mutable std::atomic<unsigned> last_rate_{0};

    struct Sample {
        std::chrono::steady_clock::time_point at;
        unsigned rate;
    };
    std::deque<Sample> recent_;
    std::vector<unsigned> since_empty_;
    std::chrono::steady_clock::time_point last_sample_{};
    std::chrono::steady_clock::duration longest_gap_since_empty_{};
    std::vector<unsigned> last_rates_;
};

} // namespace peers
