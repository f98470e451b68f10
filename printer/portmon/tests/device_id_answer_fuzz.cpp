// Fuzzes the device ID as the LPT I/O driver hands it to the monitor: the bytes it copies (the
// 2-byte length prefix included), the length it claims and the byte count it returns, and the
// same bytes answered through the port's own handle. They reach the monitor's identification
// through its entry points: GetPrinterDataFromPort (IOCTL_PAR_QUERY_DEVICE_ID, with an output
// buffer of the input's choosing) and WritePort outside a document, when the port is due to be
// identified again.
//
// Input: [length u32][returned u32][buffer choice][the answer's bytes].
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ntddpar.h>
#include "monitor_entries.h"
#include "monitor_machine.h"
#include "monitor_state.h"

namespace {

struct Fixture : FuzzMachine {
    HANDLE port = nullptr;
    Fixture() : FuzzMachine(true) {
        std::u16string name = u"LPT1:";
        if (!OpenPort((LPWSTR)name.data(), &port))
            std::abort();
    }
};

uint32_t Le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

bool ModesAreSane(const PortEntry *port) {
    bool write = port->writeMode == 0 || port->writeMode == 1 || port->writeMode == 2 || port->writeMode == 8;
    return write && port->readMode == (port->writeMode == 8 ? 4 : port->writeMode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Fixture f;
    ForgetMachineRecords(f.machine);
    if (size < 9)
        return 0;
    std::string answer(reinterpret_cast<const char *>(data + 9), size - 9);
    {
        std::lock_guard<std::mutex> guard(f.machine.driver->lock);
        winapi_sim::LptPrinter &printer = f.machine.driver->printers[0];
        printer.rawIdAnswer = true;
        printer.deviceId = answer;
        printer.idLengthAnswer = Le32(data);
        printer.idReturnedAnswer = Le32(data + 4);
    }
    f.machine.lpt[0]->deviceId = answer;

    static const DWORD kBufferSizes[] = {0, 1, 2, 16, 255, 32767, 32768, 40000};
    DWORD outSize = kBufferSizes[data[8] % 8];
    std::vector<BYTE> out(outSize + 1, 0xEE);
    DWORD returned = 0xDEADBEEF;
    if (GetPrinterDataFromPort(f.port, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, (LPWSTR)out.data(),
                               outSize, &returned) &&
        returned > outSize)
        std::abort();
    if (out[outSize] != 0xEE) // nothing written past the caller's buffer
        std::abort();

    // Long enough after the last identification for the next write to identify again.
    winapi_sim::AdvanceClock(200000);
    DWORD written = 0;
    WritePort(f.port, (LPBYTE) "x", 1, &written);
    if (!ModesAreSane(static_cast<const PortEntry *>(f.port)))
        std::abort();
    return 0;
}
