// Serial communications calls: BuildCommDCBW parses the mode form, the others go to the device.
#include "sim_devices.h"
#include "text.h"

#include <string>
#include <vector>

using namespace winapi_internal;

namespace {

// Starts with one empty field, so empty text gives one field, not none, and a trailing comma adds
// an empty one. Blanks vanish wherever they stand: "9600, n, 8, 1" gives "9600", "n", "8" and "1".
std::vector<std::u16string> Fields(std::u16string_view text) {
    std::vector<std::u16string> fields(1);
    for (char16_t c : text) {
        if (c == u',')
            fields.emplace_back();
        else if (c != u' ' && c != u'\t')
            fields.back() += c;
    }
    return fields;
}

// Accepts decimal digits only. The limit of nine keeps the largest value, 999999999, within a
// DWORD, so the sum cannot overflow. On failure *value is left unset.
bool Number(const std::u16string &text, DWORD *value) {
    if (text.empty() || text.size() > 9)
        return false;
    DWORD v = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (DWORD)(c - u'0');
    }
    *value = v;
    return true;
}

BOOL Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

// Parses a mode such as "9600,n,8,1" with an optional fifth field for flow control. Every field is
// checked before the first write to the DCB, so a rejected mode leaves the caller's structure as
// it was.
extern "C" BOOL WINAPI BuildCommDCBW(LPCWSTR lpDef, LPDCB lpDCB) {
    if (lpDef == nullptr || lpDCB == nullptr)
        return Invalid();
    std::vector<std::u16string> f = Fields(View(lpDef));
    if (f.size() == 1 && f[0].empty())
        return TRUE; // an empty mode names nothing to change
    if (f.size() < 4 || f.size() > 5)
        return Invalid();
    DWORD baud, data;
    if (!Number(f[0], &baud) || baud == 0 || !Number(f[2], &data) || data < 5 || data > 8)
        return Invalid();
    BYTE parity;
    // A parity field that is not exactly one character becomes 0 and ends in the default case, so
    // "none" is refused while "n" and "N" both work.
    switch (f[1].size() == 1 ? FoldCase(f[1][0]) : 0) {
    case u'N':
        parity = NOPARITY;
        break;
    case u'E':
        parity = EVENPARITY;
        break;
    case u'O':
        parity = ODDPARITY;
        break;
    case u'M':
        parity = MARKPARITY;
        break;
    case u'S':
        parity = SPACEPARITY;
        break;
    default:
        return Invalid();
    }
    BYTE stop;
    if (f[3] == u"1")
        stop = ONESTOPBIT;
    else if (f[3] == u"1.5")
        stop = ONE5STOPBITS;
    else if (f[3] == u"2")
        stop = TWOSTOPBITS;
    else
        return Invalid();
    // An empty fifth field counts as no flow control, so "9600,n,8,1," means the same as
    // "9600,n,8,1". Otherwise it must be a single x or p in either case.
    char16_t flow = f.size() == 5 && !f[4].empty() ? FoldCase(f[4][0]) : 0;
    if ((f.size() == 5 && f[4].size() > 1) || (flow != 0 && flow != u'X' && flow != u'P'))
        return Invalid();

    // Only what the mode names changes: binary mode and parity checking stay as they were.
    lpDCB->DCBlength = sizeof(DCB);
    lpDCB->BaudRate = baud;
    lpDCB->ByteSize = (BYTE)data;
    lpDCB->Parity = parity;
    lpDCB->StopBits = stop;
    // The flow-control field decides all of the handshake members, as the mode command does.
    lpDCB->fOutX = lpDCB->fInX = flow == u'X';
    lpDCB->fOutxCtsFlow = lpDCB->fOutxDsrFlow = flow == u'P';
    // Without hardware handshake both lines are simply held on; they are not switched off.
    lpDCB->fDtrControl = flow == u'P' ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    lpDCB->fRtsControl = flow == u'P' ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    lpDCB->fDsrSensitivity = 0;
    return TRUE;
}

// Expands to a declaration and a return, so it has to be the whole body of a function returning
// BOOL. The second argument is pasted behind device-> and therefore names a SimDevice method. The
// shared pointer keeps the device alive until that method returns.
#define DEVICE_CALL(handle, call)                                                                            \
    std::shared_ptr<winapi_sim::SimDevice> device = DeviceOfHandle(handle);                                  \
    if (!device)                                                                                             \
        return FALSE;                                                                                        \
    return device->call

extern "C" BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
    DEVICE_CALL(hFile, GetCommState(lpDCB));
}
extern "C" BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
    DEVICE_CALL(hFile, SetCommState(lpDCB));
}
extern "C" BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS t) {
    DEVICE_CALL(hFile, GetCommTimeouts(t));
}
extern "C" BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS t) {
    DEVICE_CALL(hFile, SetCommTimeouts(t));
}
extern "C" BOOL WINAPI SetupComm(HANDLE hFile, DWORD in, DWORD out) {
    DEVICE_CALL(hFile, SetupComm(in, out));
}
extern "C" BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
    DEVICE_CALL(hFile, ClearCommError(lpErrors, lpStat));
}
