// A user program running in a QVX chip that listens on its UART for a command of the user's choosing
// and, once it has heard it, waits a moment and jumps into the chip's boot loader or into its ISP
// DEMO program. For end-to-end tests of the custom download command and the ISP DEMO pre-command.
//
// It reads the line (PtyPair::setReader) from its construction until it hands over; the program it
// hands over to is started by `handOver`, which also names that program the line's reader. Bytes
// written at another rate than its own are garbage to it and break a command it was hearing.
#pragma once

#include "peers/pty_pair.h"
#include "peers/tool_line.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

struct UserProgramModel {
    std::vector<uint8_t> command; // the byte string that makes it jump (empty: it never jumps)
    unsigned rate = 38400;        // its UART rate
    double uartTolerancePercent = 2.0;
    std::chrono::milliseconds handOverDelay{30}; // from the command's last byte to the jump
};

class UserProgram {
  public:
    UserProgram(PtyPair &line, UserProgramModel model, std::function<void()> handOver);
    ~UserProgram();
    UserProgram(const UserProgram &) = delete;
    UserProgram &operator=(const UserProgram &) = delete;

    bool handedOver() const;
    std::vector<uint8_t> heard() const; // every byte it received at its rate
    size_t garbledBytes() const;        // bytes it received while the tool ran another rate

  private:
    void run();

    PtyPair &line_;
    ToolLine tool_;
    UserProgramModel model_;
    std::function<void()> hand_over_;
    std::thread thread_;
    std::atomic<bool> quit_{false};

    mutable std::mutex mutex_;
    bool handed_over_ = false;
    std::vector<uint8_t> heard_;
    size_t garbled_ = 0;
};

} // namespace peers
