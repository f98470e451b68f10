/*
 * Opens a pseudo-terminal, puts it in raw mode and moves bytes over its master side for a
 * simulated peer. The constructor makes the master non-blocking, and both write and read build on
 * that: they wait in poll and treat a full or drained line as a normal state. A slave descriptor
 * stays open for the object's lifetime and doubles as the place where the line speed is read.
 */
#include "peers/pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace peers {

// On Linux the Bxxx constants are codes rather than rates, so each needs its own case. B0 also
// ends in the default and gives 0.
unsigned speedToBaud(unsigned speed) {
    switch (speed) {
    case B50:
        return 50;
    case B75:
        return 75;
    case B110:
        return 110;
    case B134:
        return 134;
    case B150:
        return 150;
    case B200:
        return 200;
    case B300:
        return 300;
    case B600:
        return 600;
    case B1200:
        return 1200;
    case B1800:
        return 1800;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B500000:
        return 500000;
    case B576000:
        return 576000;
    case B921600:
        return 921600;
    case B1000000:
        return 1000000;
    default:
        return 0;
    }
}

PtyPair::PtyPair() {
    master_fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_fd_ < 0 || grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    char name[128] = {};
    if (ptsname_r(master_fd_, name, sizeof name) != 0)
        throw std::runtime_error("cannot name the pseudo-terminal");
    slave_path_ = name;
    // Raw both ways: bytes pass unchanged, no echo, no line discipline.
    slave_keep_fd_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_keep_fd_ < 0)
        throw std::runtime_error("cannot open the slave side");
    termios t{};
    tcgetattr(slave_keep_fd_, &t);
    cfmakeraw(&t);
    // Until another speed is set on the slave, lineSpeed reports 1200.
    cfsetspeed(&t, B1200);
    tcsetattr(slave_keep_fd_, TCSANOW, &t);
    // Without O_NONBLOCK the loop in read would hang in its last pass, once the line is drained.
    fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    if (slave_keep_fd_ >= 0)
        ::close(slave_keep_fd_);
    if (master_fd_ >= 0)
        ::close(master_fd_);
}

unsigned PtyPair::lineSpeed() const {
    termios t{};
    // Terminal settings belong to the device, not to a descriptor, so this one sees speeds set
    // through another.
    if (tcgetattr(slave_keep_fd_, &t) != 0)
        return 0;
    return speedToBaud(cfgetospeed(&t));
}

bool PtyPair::write(const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The line is full or a signal came: wait up to 50 ms for room, then retry the rest
            // from `done`.
            pollfd p{master_fd_, POLLOUT, 0};
            poll(&p, 1, 50);
        } else {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> PtyPair::read(std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    pollfd p{master_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return out;
    uint8_t buf[4096];
    for (;;) {
        ssize_t n = ::read(master_fd_, buf, sizeof buf);
        // A drained line ends here with EAGAIN; other errors end the loop the same way, keeping
        // what was read.
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::vector<uint8_t> PtyPair::readExactly(size_t count, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // read returns whatever is waiting, so the result can exceed `count`: asked for 4 with 7
        // bytes there, it returns 7. On time-out it is shorter.
        auto part = read(left);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

} // namespace peers
