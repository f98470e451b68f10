// What a runner can check of serial settings and DOS device names without real ports:
// BuildCommDCBW on the mode strings the monitor builds from win.ini [ports], and names that
// name no device. (Defining DOS device names is checked on Linux only: see README.md.)
#include "conformance.h"

#include <cstring>

using conformance::Text;
using conformance::WText;

CONFORMANCE_TEST(Comm, BuildCommDcbReadsTheModeForm) {
    struct Case {
        const WCHAR *text;
        bool ok;
        DWORD baud;
        BYTE parity, bits, stop;
        bool xonXoff, hardware;
    } cases[] = {
        {WSTR("9600,n,8,1"), true, 9600, NOPARITY, 8, ONESTOPBIT, false, false},
        {WSTR("19200,E,7,2,x"), true, 19200, EVENPARITY, 7, TWOSTOPBITS, true, false},
        {WSTR("4800,o,8,1.5,p"), true, 4800, ODDPARITY, 8, ONE5STOPBITS, false, true},
        {WSTR("9600,n,8,1, "), true, 9600, NOPARITY, 8, ONESTOPBIT, false,
         false}, // what the monitor passes on
        {WSTR("115200,m,8,1"), true, 115200, MARKPARITY, 8, ONESTOPBIT, false, false},
        {WSTR("9600,s,5,1"), true, 9600, SPACEPARITY, 5, ONESTOPBIT, false, false},
        {WSTR("9600,q,8,1"), false, 0, 0, 0, 0, false, false},
        {WSTR("9600,n,8,3"), false, 0, 0, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        conformance::Context context(conformance::Show(Text(c.text)));
        DCB dcb;
        std::memset(&dcb, 0, sizeof(dcb));
        dcb.DCBlength = sizeof(dcb);
        SetLastError(0);
        CHECK_EQ(BuildCommDCBW(c.text, &dcb) != FALSE, c.ok);
        if (!c.ok) {
            CHECK_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            continue;
        }
        CHECK_EQ(dcb.BaudRate, c.baud);
        CHECK_EQ(dcb.Parity, c.parity);
        CHECK_EQ(dcb.ByteSize, c.bits);
        CHECK_EQ(dcb.StopBits, c.stop);
        CHECK_EQ(dcb.fOutX != 0, c.xonXoff);
        CHECK_EQ(dcb.fInX != 0, c.xonXoff);
        CHECK_EQ(dcb.fOutxCtsFlow != 0, c.hardware);
        CHECK_EQ(dcb.fOutxDsrFlow != 0, c.hardware);
        CHECK_EQ(dcb.fDtrControl, c.hardware ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE);
        CHECK_EQ(dcb.fRtsControl, c.hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE);
        // Only what the mode string names is set.
        CHECK_EQ(dcb.fBinary, 0u);
        CHECK_EQ(dcb.fParity, 0u);
    }

    // An empty mode names nothing and changes nothing.
    DCB dcb;
    std::memset(&dcb, 0, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    dcb.BaudRate = 1200;
    CHECK(BuildCommDCBW(WSTR(""), &dcb));
    CHECK_EQ(dcb.BaudRate, 1200u);
}

CONFORMANCE_TEST(Comm, AFileIsNoSerialPort) {
    WText path = conformance::ScratchFolder() + Text(WSTR("\\not_a_port"));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DCB dcb;
    std::memset(&dcb, 0, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    CHECK(!GetCommState(file, &dcb));
    COMMTIMEOUTS timeouts;
    CHECK(!GetCommTimeouts(file, &timeouts));
    CloseHandle(file);
}

CONFORMANCE_TEST(DosDevices, UnknownNames) {
    WCHAR list[16];
    SetLastError(0);
    CHECK_EQ(QueryDosDeviceW(WSTR("QVXCONF_NOSUCH"), list, 16), 0u);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    HANDLE h =
        CreateFileW(WSTR("\\\\.\\QVXCONF_NOSUCH"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(h == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
