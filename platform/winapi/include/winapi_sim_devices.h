// Control of the simulated machine's devices, clock and kernel objects, for tests.
//
// Devices have NT paths ("\Device\Serial0"); DOS device names ("COM1") point at them as
// QueryDosDeviceW/DefineDosDeviceW see it, and CreateFileW("\\.\COM1") opens the device that the
// name's first target names. Device state is per process.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

// ---- Clock (GetTickCount, Sleep) ----
void SetTickCount(DWORD ms);
void AdvanceClock(DWORD ms);

// ---- DOS device names ----
// Replaces the definitions of a name (most recent first, as QueryDosDeviceW lists them).
void SetDosDevice(const std::u16string &name, const std::vector<std::u16string> &targets);
std::vector<std::u16string> DosDeviceTargets(const std::u16string &name);

// ---- Devices ----
// A device behind an NT path. Every operation not overridden fails with ERROR_INVALID_FUNCTION.
class SimDevice {
  public:
    virtual ~SimDevice() = default;
    virtual BOOL Open(DWORD access);
    // A handle that Open gave is closed.
    virtual void Close();
    virtual BOOL Write(const BYTE *data, DWORD count, DWORD *written);
    virtual BOOL Read(BYTE *data, DWORD size, DWORD *read);
    virtual BOOL Flush();
    virtual BOOL Ioctl(DWORD code, void *in, DWORD inSize, void *out, DWORD outSize, DWORD *returned);
    virtual BOOL GetCommState(DCB *dcb);
    virtual BOOL SetCommState(const DCB *dcb);
    virtual BOOL GetCommTimeouts(COMMTIMEOUTS *timeouts);
    virtual BOOL SetCommTimeouts(const COMMTIMEOUTS *timeouts);
    virtual BOOL SetupComm(DWORD inQueue, DWORD outQueue);
    virtual BOOL ClearCommError(DWORD *errors, COMSTAT *stat);
};

void AddDevice(const std::u16string &ntPath, std::shared_ptr<SimDevice> device);
void RemoveDevice(const std::u16string &ntPath);
std::shared_ptr<SimDevice> FindDevice(const std::u16string &ntPath);
// Removes every device and DOS device name, and forgets the file opens (one test's machine).
void ResetDevices();

// A serial or parallel port, or the spooler's named pipe of a port: records what it was given.
class SimPort : public SimDevice {
  public:
    enum Kind { Serial, Parallel, Pipe };
    explicit SimPort(Kind kind);

    // Read under lock by tests once the monitor's call has returned.
    std::mutex lock;
    Kind kind;
    int opens = 0;
    int openHandles = 0; // handles opened and not yet closed
    std::string written;  // every byte written, in order
    std::string readData; // what ReadFile hands out
    int flushes = 0;
    DCB dcb{}; // the current state; starts as 9600,n,8,1 with DTR and RTS on
    int dcbSets = 0;
    COMMTIMEOUTS timeouts{}; // the current time-outs
    int timeoutSets = 0;
    DWORD inQueue = 0, outQueue = 0; // SetupComm
    int clearErrorCalls = 0;
    std::string deviceId; // IOCTL_PAR_QUERY_DEVICE_ID answer (parallel ports)
    // Faults.
    bool failGetCommState = false;
    bool failGetCommTimeouts = false;
    DWORD minWriteTimeout = 0;     // SetCommTimeouts refuses a WriteTotalTimeoutConstant below this
    DWORD writeLimit = 0xFFFFFFFF; // bytes one WriteFile takes at most

    BOOL Open(DWORD access) override;
    void Close() override;
    BOOL Write(const BYTE *data, DWORD count, DWORD *written) override;
    BOOL Read(BYTE *data, DWORD size, DWORD *read) override;
    BOOL Flush() override;
    BOOL Ioctl(DWORD code, void *in, DWORD inSize, void *out, DWORD outSize, DWORD *returned) override;
    BOOL GetCommState(DCB *dcb) override;
    BOOL SetCommState(const DCB *dcb) override;
    BOOL GetCommTimeouts(COMMTIMEOUTS *timeouts) override;
    BOOL SetCommTimeouts(const COMMTIMEOUTS *timeouts) override;
    BOOL SetupComm(DWORD inQueue, DWORD outQueue) override;
    BOOL ClearCommError(DWORD *errors, COMSTAT *stat) override;
};

// Adds a port device at ntPath and returns it.
std::shared_ptr<SimPort> AddPort(const std::u16string &ntPath, SimPort::Kind kind);

// ---- Files and security context ----
struct FileOpenRecord {
    std::u16string path; // as the program gave it
    bool asClient;       // opened while impersonating the printing client
    bool created;        // a new file came into being
};
std::vector<FileOpenRecord> FileOpens();
void ClearFileOpens();

// ---- Named semaphores ----
// (their security: winapi_sim_security.h)
// Creating the named semaphore fails with ERROR_ACCESS_DENIED while it is listed here.
void FailSemaphoreCreation(const std::u16string &name, bool fail);
// Whether a named semaphore currently exists (some handle to it is open).
bool SemaphoreExists(const std::u16string &name);

} // namespace winapi_sim
