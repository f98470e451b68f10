// An exclusive lock on a file of the machine folder, shared by every process of the machine:
// what keeps the machine's own tables (windows, services) whole while one process changes them.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace winapi_internal {

class MachineFileLock {
  public:
    // Creates the file (not its folder) when missing, then waits for the lock.
    explicit MachineFileLock(const std::filesystem::path &file) {
        fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~MachineFileLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    MachineFileLock(const MachineFileLock &) = delete;
    MachineFileLock &operator=(const MachineFileLock &) = delete;
    // The locked file's descriptor, or -1 when it could not be opened.
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

} // namespace winapi_internal
