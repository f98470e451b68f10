// Fuzzes the line settings of a COM port as win.ini [ports] gives them: the value is written for
// COM1: and the port opened as the spooler opens it, which reads at most 19 characters, keeps or
// drops the flow-control letter and hands the rest to BuildCommDCBW; the whole value also goes to
// BuildCommDCBW directly.
//
// Input: the value, one character per byte (Latin-1; line ends and NUL become blanks).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "monitor_entries.h"
#include "monitor_machine.h"

namespace {

bool DcbIsSane(const DCB &dcb) {
    return dcb.ByteSize >= 5 && dcb.ByteSize <= 8 && dcb.Parity <= SPACEPARITY &&
           dcb.StopBits <= TWOSTOPBITS && dcb.BaudRate != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzMachine f(true);
    ForgetMachineRecords(f.machine);
    std::u16string value;
    for (size_t i = 0; i < size && i < 80; i++)
        value += (data[i] == 0 || data[i] == '\r' || data[i] == '\n') ? u' ' : (char16_t)data[i];

    DCB direct = {};
    direct.DCBlength = sizeof(DCB);
    direct.ByteSize = 8;
    direct.BaudRate = 9600;
    if (BuildCommDCBW((LPCWSTR)value.c_str(), &direct) && !DcbIsSane(direct))
        std::abort();

    if (!WriteProfileStringW(WSTR("ports"), WSTR("COM1:"), (LPCWSTR)value.c_str()))
        std::abort();
    HANDLE port = nullptr;
    std::u16string name = u"COM1:";
    if (OpenPort((LPWSTR)name.data(), &port)) {
        if (!DcbIsSane(f.machine.com1->dcb))
            std::abort();
        ClosePort(port);
    }
    return 0;
}
