// The machine's window table and mailboxes, in machine/windows/: "next" holds the last handle
// number given out, "<handle>.owner" the owning process and thread of a live window, and
// "<handle>.mail" the messages posted to it, as fixed-size records appended under a lock.
#include "machine_windows.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine_lock.h"
#include "sim_paths.h"

namespace fs = std::filesystem;

namespace winapi_internal {

namespace {

// Both limits fit in 32 bits, so the casts to unsigned in this file lose nothing and eight hex
// digits are enough.
constexpr UINT_PTR kFirstHandle = 0x00010000;
constexpr UINT_PTR kLastHandle = 0x7FFFFFFF;

// Fixed-width fields give all processes the same record layout, whatever the width of their own
// WPARAM and LPARAM.
struct MailRecord {
    uint32_t message;
    uint32_t time;
    uint64_t wParam;
    int64_t lParam;
};
static_assert(sizeof(MailRecord) == 24, "one record is read and written whole");

fs::path WindowsFolder() {
    return MachineFolder() / "windows";
}

std::string HandleName(UINT_PTR handle) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(handle));
    return text;
}

fs::path OwnerFile(UINT_PTR handle) {
    return WindowsFolder() / (HandleName(handle) + ".owner");
}

fs::path MailFile(UINT_PTR handle) {
    return WindowsFolder() / (HandleName(handle) + ".mail");
}

// Signal 0 sends nothing and only tests for the process. EPERM means that it exists but belongs to
// another user, so it counts as alive.
bool ProcessAlive(DWORD pid) {
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// How far this process has read each of its windows' mailboxes.
std::mutex readLock;
// Byte offsets into the mail files. Only windows registered by this process have an entry, so
// TakeMailbox returns nothing for the others.
std::map<UINT_PTR, off_t> &ReadOffsets() {
    static std::map<UINT_PTR, off_t> offsets;
    return offsets;
}

} // namespace

bool IsMachineHandle(HWND handle) {
    auto value = reinterpret_cast<UINT_PTR>(handle);
    return value >= kFirstHandle && value <= kLastHandle;
}

UINT_PTR RegisterMachineWindow(DWORD thread) {
    std::error_code ec;
    fs::create_directories(WindowsFolder(), ec);
    // Held until the function returns, so two processes cannot read the same last number and give
    // out one handle twice.
    MachineFileLock lock(WindowsFolder() / "next");
    if (lock.fd() < 0)
        return 0;
    char text[32] = {};
    // One byte less than the array is read, so the zeroed text stays terminated for strtoul.
    ssize_t n = pread(lock.fd(), text, sizeof(text) - 1, 0);
    unsigned long last = n > 0 ? std::strtoul(text, nullptr, 16) : 0;
    // A new or empty file reads as 0 and yields 0x10000; the next handle is 0x10004. Numbers of
    // closed windows are not used again while the file lasts.
    UINT_PTR handle = last < kFirstHandle ? kFirstHandle : static_cast<UINT_PTR>(last) + 4;
    if (handle > kLastHandle)
        return 0;
    int len = std::snprintf(text, sizeof(text), "%08x\n", static_cast<unsigned>(handle));
    // The number is stored before the window's files are made: if a later step fails, a handle is
    // skipped but not issued twice.
    if (ftruncate(lock.fd(), 0) != 0 || pwrite(lock.fd(), text, static_cast<size_t>(len), 0) != len)
        return 0;
    FILE *owner = std::fopen(OwnerFile(handle).c_str(), "w");
    if (owner == nullptr)
        return 0;
    std::fprintf(owner, "%u %u\n", static_cast<unsigned>(getpid()), static_cast<unsigned>(thread));
    std::fclose(owner);
    // An empty mailbox, so that posts never create it after the window is gone.
    int mail = open(MailFile(handle).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mail >= 0)
        close(mail);
    // readLock is taken here while the file lock is held. Taking the two in the opposite order
    // elsewhere could deadlock.
    std::lock_guard<std::mutex> guard(readLock);
    ReadOffsets()[handle] = 0;
    return handle;
}

void ForgetMachineWindow(UINT_PTR handle) {
    {
        // The same lock that posting takes, so a mailbox is not removed between a post's opening
        // it and writing to it.
        MachineFileLock lock(WindowsFolder() / "next");
        std::error_code ec;
        fs::remove(OwnerFile(handle), ec);
        fs::remove(MailFile(handle), ec);
    }
    std::lock_guard<std::mutex> guard(readLock);
    ReadOffsets().erase(handle);
}

// A process that ended without cleaning up leaves its owner file behind; the check of the process
// makes such a window count as gone.
std::optional<MachineWindowOwner> MachineWindowOwnerOf(UINT_PTR handle) {
    FILE *owner = std::fopen(OwnerFile(handle).c_str(), "r");
    if (owner == nullptr)
        return std::nullopt;
    unsigned pid = 0, thread = 0;
    int got = std::fscanf(owner, "%u %u", &pid, &thread);
    std::fclose(owner);
    if (got != 2 || !ProcessAlive(pid))
        return std::nullopt;
    return MachineWindowOwner{pid, thread};
}

// The owner is checked before the lock is taken, so the window can vanish in between. Opening
// without O_CREAT catches that: a removed mailbox is not made anew.
BOOL PostToMachineMailbox(UINT_PTR handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!MachineWindowOwnerOf(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MachineFileLock lock(WindowsFolder() / "next");
    // The mailbox exists exactly while the window does.
    int fd = open(MailFile(handle).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MailRecord record{message, GetTickCount(), static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
    ssize_t written = write(fd, &record, sizeof(record));
    close(fd);
    if (written != static_cast<ssize_t>(sizeof(record))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); // the queue is full
        return FALSE;
    }
    return TRUE;
}

// Reading does not shorten the file; only this process's offset moves on. No file lock is taken,
// and readLock keeps two threads from taking the same message.
std::vector<MSG> TakeMailbox(UINT_PTR handle) {
    std::vector<MSG> messages;
    std::lock_guard<std::mutex> guard(readLock);
    auto it = ReadOffsets().find(handle);
    if (it == ReadOffsets().end())
        return messages;
    int fd = open(MailFile(handle).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return messages;
    MailRecord record;
    // Anything less than a whole record ends the loop without moving the offset, so it is read
    // again by the next call.
    while (pread(fd, &record, sizeof(record), it->second) == static_cast<ssize_t>(sizeof(record))) {
        it->second += static_cast<off_t>(sizeof(record));
        MSG m{};
        m.hwnd = reinterpret_cast<HWND>(handle);
        m.message = record.message;
        m.wParam = static_cast<WPARAM>(record.wParam);
        m.lParam = static_cast<LPARAM>(record.lParam);
        m.time = record.time;
        messages.push_back(m);
    }
    close(fd);
    return messages;
}

} // namespace winapi_internal
