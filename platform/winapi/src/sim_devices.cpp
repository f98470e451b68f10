// The table of simulated devices and the recording serial and parallel port.
#include "sim_devices.h"

#include <map>
#include <ntddpar.h>

#include "text.h"

using namespace winapi_internal;

namespace {

// Keeps a process-wide table of simulated devices by NT path and implements SimPort, a port that
// records what is done to it. AddDevice, RemoveDevice and DeviceAt work on the table under
// devicesLock, with paths folded by Key so that case does not matter. SimDevice supplies default
// answers that a device overrides where it supports more. SimPort guards its own state with a
// separate lock, taken in each of its operations.
std::mutex devicesLock;
std::map<std::u16string, std::shared_ptr<winapi_sim::SimDevice>> &Devices() {
    static std::map<std::u16string, std::shared_ptr<winapi_sim::SimDevice>> devices;
    return devices;
}

std::u16string Key(std::u16string_view path) {
    std::u16string key(path);
    for (char16_t &c : key)
        c = FoldCase(c);
    return key;
}

// Returns FALSE so that a refusing operation can set the error and return in one statement. It
// takes no lock, so it can be called with a port's lock held.
BOOL Unsupported() {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

} // namespace

namespace winapi_internal {

// The caller gets shared ownership, so a device found here stays alive even if RemoveDevice or
// ResetDevices drops it from the table meanwhile.
std::shared_ptr<winapi_sim::SimDevice> DeviceAt(std::u16string_view ntPath) {
    std::lock_guard<std::mutex> guard(devicesLock);
    auto it = Devices().find(Key(ntPath));
    return it == Devices().end() ? nullptr : it->second;
}

} // namespace winapi_internal

namespace winapi_sim {

// By default opening, closing and flushing succeed and the other operations fail with
// ERROR_INVALID_FUNCTION, so a derived device overrides only what it supports.
BOOL SimDevice::Open(DWORD) {
    return TRUE;
}
void SimDevice::Close() {}
BOOL SimDevice::Write(const BYTE *, DWORD, DWORD *) {
    return Unsupported();
}
BOOL SimDevice::Read(BYTE *, DWORD, DWORD *) {
    return Unsupported();
}
BOOL SimDevice::Flush() {
    return TRUE;
}
BOOL SimDevice::Ioctl(DWORD, void *, DWORD, void *, DWORD, DWORD *) {
    return Unsupported();
}
BOOL SimDevice::GetCommState(DCB *) {
    return Unsupported();
}
BOOL SimDevice::SetCommState(const DCB *) {
    return Unsupported();
}
BOOL SimDevice::GetCommTimeouts(COMMTIMEOUTS *) {
    return Unsupported();
}
BOOL SimDevice::SetCommTimeouts(const COMMTIMEOUTS *) {
    return Unsupported();
}
BOOL SimDevice::SetupComm(DWORD, DWORD) {
    return Unsupported();
}
BOOL SimDevice::ClearCommError(DWORD *, COMSTAT *) {
    return Unsupported();
}

void AddDevice(const std::u16string &ntPath, std::shared_ptr<SimDevice> device) {
    std::lock_guard<std::mutex> guard(devicesLock);
    // A device already registered under the same folded path is replaced.
    Devices()[Key(ntPath)] = std::move(device);
}

void RemoveDevice(const std::u16string &ntPath) {
    std::lock_guard<std::mutex> guard(devicesLock);
    Devices().erase(Key(ntPath));
}

std::shared_ptr<SimDevice> FindDevice(const std::u16string &ntPath) {
    return DeviceAt(ntPath);
}

void ResetDevices() {
    {
        // The inner block releases devicesLock before the two calls below, so neither runs with it
        // held; std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(devicesLock);
        Devices().clear();
    }
    ClearDosDevices();
    ClearFileOpens();
}

// A new port starts at 9600 baud, eight data bits, no parity and one stop bit, until SetCommState
// replaces the whole block.
SimPort::SimPort(Kind k) : kind(k) {
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = 9600;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
}

BOOL SimPort::Open(DWORD) {
    std::lock_guard<std::mutex> guard(lock);
    // opens only grows, while openHandles goes down again in Close; two opens and one close leave
    // them at 2 and 1.
    opens++;
    openHandles++;
    return TRUE;
}

void SimPort::Close() {
    std::lock_guard<std::mutex> guard(lock);
    openHandles--;
}

BOOL SimPort::Write(const BYTE *data, DWORD count, DWORD *done) {
    std::lock_guard<std::mutex> guard(lock);
    // A write beyond writeLimit is cut short but still succeeds, so the caller has to look at
    // *done: with a limit of 4, writing 10 bytes records 4 and reports 4.
    DWORD n = count < writeLimit ? count : writeLimit;
    written.append(reinterpret_cast<const char *>(data), n);
    *done = n;
    return TRUE;
}

BOOL SimPort::Read(BYTE *data, DWORD size, DWORD *done) {
    std::lock_guard<std::mutex> guard(lock);
    // Bytes are consumed from the front of readData. When it is empty the call succeeds at once
    // with a count of 0 instead of waiting.
    DWORD n = size < readData.size() ? size : (DWORD)readData.size();
    readData.copy(reinterpret_cast<char *>(data), n);
    readData.erase(0, n);
    *done = n;
    return TRUE;
}

BOOL SimPort::Flush() {
    std::lock_guard<std::mutex> guard(lock);
    flushes++;
    return TRUE;
}

BOOL SimPort::Ioctl(DWORD code, void *, DWORD, void *out, DWORD outSize, DWORD *returned) {
    std::lock_guard<std::mutex> guard(lock);
    if (kind == Parallel && code == IOCTL_PAR_QUERY_DEVICE_ID) {
        // The buffer must also hold the terminator, but the reported size leaves it out: an id of
        // 20 characters needs 21 bytes and reports 20.
        if (outSize < deviceId.size() + 1) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        memcpy(out, deviceId.c_str(), deviceId.size() + 1);
        *returned = (DWORD)deviceId.size();
        return TRUE;
    }
    return Unsupported();
}

BOOL SimPort::GetCommState(DCB *out) {
    std::lock_guard<std::mutex> guard(lock);
    // failGetCommState makes a serial port fail exactly as a port of another kind does.
    if (kind != Serial || failGetCommState)
        return Unsupported();
    *out = dcb;
    return TRUE;
}

BOOL SimPort::SetCommState(const DCB *in) {
    std::lock_guard<std::mutex> guard(lock);
    if (kind != Serial)
        return Unsupported();
    dcb = *in;
    dcbSets++;
    return TRUE;
}

BOOL SimPort::GetCommTimeouts(COMMTIMEOUTS *out) {
    std::lock_guard<std::mutex> guard(lock);
    if (kind == Pipe || failGetCommTimeouts)
        return Unsupported();
    *out = timeouts;
    return TRUE;
}

BOOL SimPort::SetCommTimeouts(const COMMTIMEOUTS *in) {
    std::lock_guard<std::mutex> guard(lock);
    if (kind == Pipe)
        return Unsupported();
    // A refused write timeout leaves both the stored timeouts and timeoutSets unchanged.
    if (in->WriteTotalTimeoutConstant < minWriteTimeout) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timeouts = *in;
    timeoutSets++;
    return TRUE;
}

BOOL SimPort::SetupComm(DWORD in, DWORD out) {
    std::lock_guard<std::mutex> guard(lock);
    if (kind != Serial)
        return Unsupported();
    inQueue = in;
    outQueue = out;
    return TRUE;
}

BOOL SimPort::ClearCommError(DWORD *errors, COMSTAT *stat) {
    std::lock_guard<std::mutex> guard(lock);
    if (kind != Serial)
        return Unsupported();
    clearErrorCalls++;
    if (errors)
        *errors = 0;
    // Either output may be null. The queue count is the number of bytes Read has not taken yet;
    // asking for it consumes nothing.
    if (stat) {
        *stat = COMSTAT{};
        stat->cbInQue = (DWORD)readData.size();
    }
    return TRUE;
}

// The returned port is the very object in the table, so the caller can prepare its input and
// inspect what was recorded.
std::shared_ptr<SimPort> AddPort(const std::u16string &ntPath, SimPort::Kind kind) {
    auto port = std::make_shared<SimPort>(kind);
    AddDevice(ntPath, port);
    return port;
}

} // namespace winapi_sim
