/*
 * Text helpers that classify a port name, read its number and compose the name and settings
 * strings used to open the port. The kind tests share HasKindPrefix, and PortIndexFromName uses
 * them to choose how the digits are read. No state is kept between calls, and the caller owns
 * every buffer.
 */
#include "port_names.h"

namespace {

WCHAR FoldCase(WCHAR c) {
    return (c >= 'a' && c <= 'z') ? (WCHAR)(c - 'a' + 'A') : c;
}

DWORD NameLength(LPCWSTR s) {
    DWORD n = 0;
    while (s[n] != 0)
        n++;
    return n;
}

BOOL HasKindPrefix(LPCWSTR name, const char *kind) {
    if (name == NULL)
        return FALSE;
    DWORD n = NameLength(name);
    // Four characters are the least that keep prefix and colon apart: "COM:" passes, "COM" fails,
    // and the loop below cannot read past the end.
    if (n < 4 || name[n - 1] != ':')
        return FALSE;
    for (int i = 0; i < 3; i++) {
        if (FoldCase(name[i]) != (WCHAR)kind[i])
            return FALSE;
    }
    return TRUE;
}

} // namespace

void StripTrailingColon(LPWSTR name) {
    DWORD n = NameLength(name);
    if (n > 0 && name[n - 1] == ':')
        name[n - 1] = 0;
}

BOOL IsComPortName(LPCWSTR name) {
    return HasKindPrefix(name, "COM");
}

BOOL IsLptPortName(LPCWSTR name) {
    return HasKindPrefix(name, "LPT");
}

BOOL IsNePortName(LPCWSTR name) {
    // name[1] is read only when name[0] matched, so an empty name stops at its terminator.
    if (name == NULL || FoldCase(name[0]) != 'N' || FoldCase(name[1]) != 'E')
        return FALSE;
    DWORD i = 2;
    if (name[i] == '-')
        i++;
    while (name[i] >= '0' && name[i] <= '9')
        i++;
    return name[i] == ':' && name[i + 1] == 0;
}

BOOL PortNamesEqual(LPCWSTR a, LPCWSTR b) {
    if (a == NULL || b == NULL)
        return FALSE;
    while (*a != 0 && FoldCase(*a) == FoldCase(*b)) {
        a++;
        b++;
    }
    return *a == 0 && *b == 0;
}

WORD PortIndexFromName(LPCWSTR name) {
    if (name == NULL)
        return PORT_INDEX_NONE;
    DWORD n = NameLength(name);
    if (n >= PORT_NAME_BUFFER) {
        SetLastError(ERROR_INVALID_NAME);
        return PORT_INDEX_NONE;
    }
    if (IsLptPortName(name)) {
        // "LPT1:" has exactly 5 characters, so "LPT12:" with 6 does not pass as port 1.
        if (n == 5 && name[3] >= '1' && name[3] <= '3')
            return (WORD)(name[3] - '1');
        return PORT_INDEX_NONE;
    }
    if (IsComPortName(name)) {
        DWORD value = 0;
        for (DWORD i = 3; i < n - 1 && name[i] >= '0' && name[i] <= '9'; i++) {
            value = value * 10 + (DWORD)(name[i] - '0');
            if (value >= PORT_INDEX_NONE)
                return PORT_INDEX_NONE; // no such serial port; never wrap into a small number
        }
        return (WORD)value;
    }
    return PORT_INDEX_NONE;
}

BOOL BuildPortDeviceName(LPCWSTR prefix, LPCWSTR portName, LPWSTR out) {
    DWORD p = NameLength(prefix);
    DWORD n = NameLength(portName);
    if (n > 0 && portName[n - 1] == ':')
        n--;
    // The test leaves one place for the terminator: 259 characters fit, 260 do not.
    if (p + n >= PORT_NAME_BUFFER) {
        out[0] = 0;
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    for (DWORD i = 0; i < p; i++)
        out[i] = prefix[i];
    for (DWORD i = 0; i < n; i++)
        out[p + i] = portName[i];
    out[p + n] = 0;
    return TRUE;
}

DWORD SecondsToMilliseconds(DWORD seconds) {
    return seconds > 0xFFFFFFFFu / 1000 ? 0xFFFFFFFFu : seconds * 1000;
}

BOOL ComSettingsForDcb(LPCWSTR value, LPWSTR out) {
    DWORD o = 0;
    DWORD commas = 0;
    BOOL xon = FALSE;
    // For "9600,n,8,1,p" the fourth comma ends the copy and a blank replaces the p; "9600,n,8,1"
    // has three commas and is copied whole. With the fourth comma at index 18, the extra character
    // goes to 19 and the terminator to 20, the last place of COM_SETTINGS_COPY.
    for (DWORD i = 0; value[i] != 0 && o < COM_SETTINGS_READ - 1; i++) {
        out[o++] = value[i];
        if (value[i] != ',' || ++commas < 4)
            continue;
        if (value[i + 1] == 'x' || value[i + 1] == 'X') {
            out[o++] = value[i + 1];
            xon = TRUE;
        } else {
            out[o++] = ' ';
        }
        break;
    }
    out[o] = 0;
    return xon;
}
