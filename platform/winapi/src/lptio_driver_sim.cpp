// The simulated LPT I/O driver. It answers the driver's thirteen requests from the scripted
// printers and keeps a log of every request and of the bytes each printer received.
#include <winapi_sim_devices.h>
#include <winapi_sim_lptio.h>

#include <cstring>

namespace winapi_sim {

namespace {

constexpr DWORD kQueryDriver = 0x9C406408, kQueryCaps = 0x9C40640C, kGetDeviceId = 0x9C406410,
                kWrite = 0x9C406414, kGetStatus = 0x9C406418, kRead = 0x9C406420, kSetTimeouts = 0x9C406430,
                kQueryReady = 0x9C406434, kResetMode = 0x9C406438, kWait = 0x9C40643C, kAcquire = 0x9C406440,
                kRelease = 0x9C406444, kPassThrough = 0x9C406448;

// The request block as the driver sees it in the caller's memory.
struct Block {
    uint32_t command;
    uint32_t port;
    uint32_t status;
    uint32_t reserved;
    uint32_t flags;
    uintptr_t length;
    void *buffer;
    uint32_t returned;
};

// Every request runs under the driver's lock, so the log, the scripts and the counters change
// together. The device holds its own reference to the driver, which therefore stays valid for an
// open device even after RemoveLptIoDriver drops the global one.
class Device : public SimDevice {
  public:
    explicit Device(std::shared_ptr<LptIoDriver> d) : driver(std::move(d)) {}
    std::shared_ptr<LptIoDriver> driver;

    BOOL Open(DWORD) override {
        std::lock_guard<std::mutex> guard(driver->lock);
        // A refused open is not counted; opens grows only with the successful ones.
        if (driver->failOpen) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        driver->opens++;
        return TRUE;
    }

    // The order of the steps matters: a scripted failure comes first, then the port check, the
    // printer's answer, a forced status, the log entry and last a failure after the answer. Each
    // path from the scripted failure on adds exactly one log record.
    BOOL Ioctl(DWORD code, void *in, DWORD inSize, void *, DWORD, DWORD *returned) override {
        std::lock_guard<std::mutex> guard(driver->lock);
        if (in == nullptr || inSize < sizeof(void *)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The input buffer holds the address of the block, not the block itself, so the answer is
        // written straight into the caller's block and the output buffer stays unused. The pointer
        // is copied out bytewise because the buffer need not be aligned for one.
        Block *b;
        std::memcpy(&b, in, sizeof(b));
        // Taken before Answer runs, because several requests overwrite the block's length: the log
        // keeps the length that was asked for, while status, flags and returned are filled in
        // after the answer.
        LptIoRecord record{code, b->command, b->port, b->length, 0, 0, 0};
        // The number is how many calls still fail: with 2, the next two calls of this code fail
        // without reaching the printer and the third is answered. The failed ones are logged with
        // zero status, flags and returned.
        auto fail = driver->failCalls.find(code);
        if (fail != driver->failCalls.end() && fail->second > 0) {
            fail->second--;
            driver->log.push_back(record);
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        // Ports 0 to 2 have a printer. Only the driver query may carry another number, since its
        // answer does not depend on a port.
        if (b->port > 2 && code != kQueryDriver) {
            driver->log.push_back(record);
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        DWORD moved = Answer(code, b);
        // The forced status replaces only the status; whatever Answer did stands, so a write
        // reported as failed has still added its bytes to the received data.
        auto forced = driver->forceStatus.find(code);
        if (forced != driver->forceStatus.end() && forced->second.second > 0) {
            forced->second.second--;
            b->status = forced->second.first;
        }
        record.status = b->status;
        record.flags = b->flags;
        record.returned = moved;
        driver->log.push_back(record);
        *returned = moved;
        // Here the call fails although the block is filled, the byte count is stored and the
        // request is logged with its real outcome. This differs from failCalls, where nothing has
        // happened yet.
        auto late = driver->failAfterAnswer.find(code);
        if (late != driver->failAfterAnswer.end() && late->second.second > 0) {
            late->second.second--;
            SetLastError(late->second.first);
            return FALSE;
        }
        return TRUE;
    }

  private:
    // Fills the block's answer; returns the call's byte count.
    DWORD Answer(DWORD code, Block *b) {
        // Falling back to printer 0 only keeps the index in range for a driver query with a port
        // above 2, which uses neither reference.
        LptPrinter &p = driver->printers[b->port <= 2 ? b->port : 0];
        std::string &got = driver->received[b->port <= 2 ? b->port : 0];
        // The low four bits of the command are matched against acceptedModes as a mask: one common
        // bit is enough, and a mode of 0 is refused by every printer.
        DWORD mode = b->command & 0xF;
        b->status = 0;
        switch (code) {
        case kQueryDriver:
            b->length = driver->queryDriverAnswer;
            return 0;
        case kQueryCaps:
            b->flags = p.capsFlags;
            return 0;
        case kGetDeviceId: {
            if (!p.idReadable) {
                b->status = 271;
                return 0;
            }
            // IEEE 1284: a big-endian 2-byte length that counts itself, then the text.
            std::string answer(2, '\0');
            // The total includes the two length bytes: a text of 300 characters gives 302, or
            // 0x12E, sent as 01 2E.
            size_t total = p.deviceId.size() + 2;
            answer[0] = (char)((total >> 8) & 0xFF);
            answer[1] = (char)(total & 0xFF);
            answer += p.deviceId;
            // A raw answer goes out without the length prefix, so the script decides every byte
            // the caller sees.
            if (p.rawIdAnswer)
                answer = p.deviceId;
            // A short buffer cuts the answer but not the length in its prefix: a 10-character text
            // read into 4 bytes yields a prefix of 12 and two characters, from which the caller
            // can tell how much room it needs.
            size_t copy = answer.size() < b->length ? answer.size() : (size_t)b->length;
            if (b->buffer != nullptr)
                std::memcpy(b->buffer, answer.data(), copy);
            // A negative setting reports the number of bytes really copied; zero or more is
            // reported in its place, whatever was copied.
            b->length = p.idLengthAnswer >= 0 ? (uintptr_t)p.idLengthAnswer : copy;
            b->returned = p.idReturnedAnswer >= 0 ? (uint32_t)p.idReturnedAnswer : (uint32_t)copy;
            return 0;
        }
        case kWrite:
        case kPassThrough: {
            // The flags are set before the refusals below, so a refused write reports them too. A
            // pass-through skips the mode check but still needs paper.
            b->flags = p.writeFlags;
            if (code == kWrite && !(p.acceptedModes & mode)) {
                b->status = p.refusalStatus;
                return 0;
            }
            if (p.outOfPaper) {
                b->status = 268;
                return 0;
            }
            DWORD want = (DWORD)b->length;
            // With 100 bytes to write and a limit of 60, 60 are added to the received data, the
            // status becomes 259 and 60 is returned. The limit holds for each call, so a repeated
            // call can deliver the rest.
            DWORD take = want < p.writeLimit ? want : p.writeLimit;
            got.append(static_cast<const char *>(b->buffer), take);
            if (take < want)
                b->status = 259;
            return take;
        }
        case kGetStatus:
            b->length = p.statusByte;
            return 0;
        case kRead: {
            if (!(p.acceptedModes & mode)) {
                b->status = p.refusalStatus;
                return 0;
            }
            DWORD want = (DWORD)b->length;
            DWORD take = want < p.readData.size() ? want : (DWORD)p.readData.size();
            std::memcpy(b->buffer, p.readData.data(), take);
            // Bytes handed out are gone, so the next read continues after them. A read that asks
            // for more than is left gets the rest with status 258.
            p.readData.erase(0, take);
            if (take < want)
                b->status = 258;
            return take;
        }
        case kSetTimeouts:
            // For this request the length field carries the address of the caller's COMMTIMEOUTS,
            // which is why it is as wide as a pointer.
            std::memcpy(&driver->timeouts[b->port], reinterpret_cast<const void *>(b->length),
                        sizeof(COMMTIMEOUTS));
            return 0;
        case kQueryReady:
            if (p.outOfPaper) {
                b->status = 268;
            } else if (p.busyQueries > 0) {
                // Each query uses up one busy answer: with busyQueries at 2, two queries report
                // flags 0 and the third reports 0x4. While the paper is out the count does not
                // move.
                p.busyQueries--;
                b->flags = 0;
            } else {
                b->flags = 0x4;
            }
            return 0;
        case kResetMode:
            return 0;
        case kWait:
            AdvanceClock((DWORD)b->length); // the driver sleeps that long
            return 0;
        case kAcquire:
            // A refusal leaves the held mark as it was.
            if (p.acquireRefused) {
                b->status = 266;
                return 0;
            }
            driver->held[b->port] = true;
            return 0;
        case kRelease:
            driver->held[b->port] = false;
            return 0;
        default:
            b->status = 0xC0000010; // invalid device request
            return 0;
        }
    }
};

std::shared_ptr<LptIoDriver> installed;

} // namespace

// Copies of the matching records in the order of the calls, including those that failed.
std::vector<LptIoRecord> LptIoDriver::Requests(DWORD code) {
    std::vector<LptIoRecord> out;
    for (const LptIoRecord &r : log) {
        if (r.code == code)
            out.push_back(r);
    }
    return out;
}

// Only the log is emptied; the received bytes, the counters and the scripts stay.
void LptIoDriver::ClearLog() {
    log.clear();
}

// Each call starts a new driver with an empty log and default scripts. A pointer kept from an
// earlier call still refers to the earlier driver.
std::shared_ptr<LptIoDriver> InstallLptIoDriver() {
    installed = std::make_shared<LptIoDriver>();
    AddDevice(u"\\Device\\Vkwpdx00", std::make_shared<Device>(installed));
    SetDosDevice(u"Vkwpdx00", {u"\\Device\\Vkwpdx00"});
    return installed;
}

void RemoveLptIoDriver() {
    RemoveDevice(u"\\Device\\Vkwpdx00");
    SetDosDevice(u"Vkwpdx00", {});
    installed.reset();
}

} // namespace winapi_sim
