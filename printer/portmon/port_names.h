// Port-name helpers: the kind of a port from its name, its index, the names of its raw DOS
// device, and the serial line settings string handed to BuildCommDCB.
#pragma once

#include <windows.h>
#include <wstr.h>

#define PORT_NAME_BUFFER 260   // every name the monitor builds from a port name fits this buffer
#define PORT_INDEX_NONE 0xFFFF // lptIndex / comIndex of a port that is not of that kind
#define COM_SETTINGS_READ 20   // [ports] value of a COM port: 19 characters and the terminator
#define COM_SETTINGS_COPY 21   // the copy handed to BuildCommDCB: 19 characters, a blank, the terminator

// Removes one trailing ":" in place.
void StripTrailingColon(LPWSTR name);

// TRUE when the first three characters are "COM" (any case) and the last is ":".
BOOL IsComPortName(LPCWSTR name);
// The same for "LPT".
BOOL IsLptPortName(LPCWSTR name);

// The spooler's network ports "Ne00:", "Ne-12:", "NE:" ("Ne", an optional "-", any number of
// digits, then ":" as the last character; case ignored), which the monitor leaves out.
BOOL IsNePortName(LPCWSTR name);

// LPT1:..LPT3: give 0..2, COMn: gives n; every other name, and a name too long for the
// monitor's buffers (ERROR_INVALID_NAME), gives PORT_INDEX_NONE.
WORD PortIndexFromName(LPCWSTR name);

// out (PORT_NAME_BUFFER characters) = prefix + port name without its trailing colon.
// A result that does not fit is refused with ERROR_INVALID_NAME, never cut.
BOOL BuildPortDeviceName(LPCWSTR prefix, LPCWSTR portName, LPWSTR out);

// Case-insensitive comparison of two names (ASCII letters fold), TRUE when equal.
BOOL PortNamesEqual(LPCWSTR a, LPCWSTR b);

// seconds × 1000, held at 0xFFFFFFFF (no limit) where the product would not fit: a large
// TransmissionRetryTimeout must not wrap into a short time-out.
DWORD SecondsToMilliseconds(DWORD seconds);

// Turns a [ports] value into the text for BuildCommDCB: everything up to the fourth comma, then
// an "x" (XON/XOFF, result TRUE) when one follows it, otherwise a blank in place of any other
// flow-control letter. out holds COM_SETTINGS_COPY characters.
BOOL ComSettingsForDcb(LPCWSTR value, LPWSTR out);
