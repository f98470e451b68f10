// A pseudo-terminal pair for end-to-end tests: the tool opens the slave side as its COM port,
// the simulated peer owns the master side. The line speed the tool sets on the slave is visible
// through the master's terminal settings, so a peer can follow (or refuse) rate changes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peers {

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // Path of the slave device (e.g. /dev/pts/7), for QVX_ISP_COMn.
    const std::string &slavePath() const { return slave_path_; }
    int masterFd() const { return master_fd_; }

    // Baud rate the tool last set on its side; 0 when not known.
    unsigned lineSpeed() const;

    // Writes all bytes to the tool; returns false on a write error.
    bool write(const std::vector<uint8_t> &bytes);
    // Reads what arrives within the time-out (returns early as soon as any byte is there).
    std::vector<uint8_t> read(std::chrono::milliseconds timeout);
    // Reads until `count` bytes arrived or the time-out passed.
    std::vector<uint8_t> readExactly(size_t count, std::chrono::milliseconds timeout);

    // Which simulated program reads the line: a chip runs one program at a time (its user program,
    // then the boot loader or ISP DEMO program it jumps into). Null lets every peer read.
    void setReader(const void *reader) { reader_ = reader; }
    bool mayRead(const void *who) const {
        const void *r = reader_;
        return r == nullptr || r == who;
    }

  private:
    std::atomic<const void *> reader_{nullptr};
    int master_fd_ = -1;
    int slave_keep_fd_ = -1; // keeps the slave side alive while the tool closes and reopens it
    std::string slave_path_;
};

// Maps a termios speed constant to baud (B9600 -> 9600); 0 when unknown.
unsigned speedToBaud(unsigned speed);

} // namespace peers
