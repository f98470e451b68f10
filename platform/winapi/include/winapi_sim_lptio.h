// A simulated LPT I/O driver (device \\.\Vkwpdx00, NT path \Device\Vkwpdx00) with a scriptable
// printer behind each of its three parallel ports, for tests of the port monitor.
//
// The driver takes one request block per DeviceIoControl, passed by address in the 4-byte (on
// 64-bit hosts pointer-sized) input buffer:
//   +0 command  +4 port  +8 status  +12 reserved  +16 flags  +20 length  +24 buffer  +28 returned
// (length and buffer pointer-sized on 64-bit hosts). Device type 0x9C40, functions 0x902..0x912.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

struct LptPrinter {
    std::string deviceId = "MFG:Generic;MDL:Text Printer;CMD:ESC;"; // IEEE 1284 ID text
    bool idReadable = true;                // GET_DEVICE_ID answers status 271 when false
    int64_t idLengthAnswer = -1;           // ≥ 0: length the driver claims, whatever it copied
    int64_t idReturnedAnswer = -1;         // ≥ 0: returned count the driver claims
    bool rawIdAnswer = false;              // deviceId is the whole answer, length prefix included
    BYTE statusByte = 0x98;                // GET_STATUS: not busy (0x80), selected (0x10), no error (0x08)
    int busyQueries = 0;                   // QUERY_READY answers "not ready" this many times first
    bool outOfPaper = false;               // WRITE answers 268 and takes nothing
    DWORD acceptedModes = 0x1 | 0x2 | 0x8; // transfer modes WRITE and READ accept (bits of the mode)
    DWORD refusalStatus = 261;             // the status of a refused transfer mode
    DWORD capsFlags = 0x1004;              // QUERY_CAPS answer flags
    DWORD writeFlags = 0x3;                // WRITE answer flags
    DWORD writeLimit = 0xFFFFFFFF;         // bytes one WRITE takes; fewer than asked answers 259
    std::string readData;                  // what READ hands out
    bool acquireRefused = false;           // ACQUIRE answers 266
};

struct LptIoRecord {
    DWORD code;    // the control code
    DWORD command; // the command word sent
    DWORD port;
    uint64_t length; // as sent
    DWORD status;    // as answered
    DWORD flags;
    DWORD returned; // the call's byte count
};

class LptIoDriver {
  public:
    std::mutex lock; // held while a request runs; tests read the fields under it or between calls
    LptPrinter printers[3];
    std::string received[3]; // bytes the printers got through WRITE and PASS_THROUGH
    std::vector<LptIoRecord> log;
    COMMTIMEOUTS timeouts[3]{}; // from SET_TIMEOUTS
    bool held[3] = {false, false, false};
    int opens = 0;
    DWORD queryDriverAnswer = 0x2000000; // length answered to QUERY_DRIVER
    bool failOpen = false;               // CreateFileW of the device fails (driver not started)
    std::map<DWORD, int> failCalls;      // code → number of calls that fail (DeviceIoControl FALSE)
    std::map<DWORD, std::pair<DWORD, int>> forceStatus; // code → (status, number of calls)
    // code → (error, number of calls): the request is answered (data moved, status and flags set)
    // and then the call fails with that error, as a driver that completes with an error does.
    std::map<DWORD, std::pair<DWORD, int>> failAfterAnswer;

    // Requests of one code in the log.
    std::vector<LptIoRecord> Requests(DWORD code);
    void ClearLog();
};

// Installs the driver: the device, its DOS name Vkwpdx00. Replaces an earlier one.
std::shared_ptr<LptIoDriver> InstallLptIoDriver();
void RemoveLptIoDriver();

} // namespace winapi_sim
