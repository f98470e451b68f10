// The tool's end of a PtyPair driven by hand in tests of the simulated peers: set raw at a given
// rate, frames written and answers read directly, so that the end-to-end tests can trust the peers.
#pragma once

#include "peers/pty_pair.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace qvx_test {

class ToolEnd {
  public:
    using Bytes = std::vector<uint8_t>;

    explicit ToolEnd(const peers::PtyPair &pty) {
        fd_ = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        setRate(1200);
    }
    ~ToolEnd() { ::close(fd_); }
    ToolEnd(const ToolEnd &) = delete;
    ToolEnd &operator=(const ToolEnd &) = delete;

    void setRate(unsigned baud) {
        struct termios2 t {};
        ioctl(fd_, TCGETS2, &t);
        t.c_iflag = 0;
        t.c_oflag = 0;
        t.c_lflag = 0;
        t.c_cflag = (t.c_cflag & ~(CBAUD | CSIZE | PARENB)) | BOTHER | CS8 | CREAD | CLOCAL;
        t.c_ispeed = t.c_ospeed = baud;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ioctl(fd_, TCSETS2, &t);
    }
    void send(const Bytes &b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), ssize_t(b.size())); }
    // What arrives within `wait`; returns early once an answer has come and the line is quiet.
    Bytes receive(std::chrono::milliseconds wait) {
        Bytes out;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) {
                uint8_t buf[512];
                ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    out.insert(out.end(), buf, buf + n);
            } else if (!out.empty()) {
                break;
            }
        }
        return out;
    }
    // The default wait is for an answer that comes: generous, as a busy machine may keep the peer
    // waiting, and cut short by the answer. Pass a short one to see that none comes.
    Bytes exchange(const Bytes &frame, std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
        send(frame);
        return receive(wait);
    }

  private:
    int fd_ = -1;
};

} // namespace qvx_test
