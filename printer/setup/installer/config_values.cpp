/*
 * Compares the time at the head of a stored blob with a given one, and turns decimal text into 32
 * bits; neither touches registry or files.
 */
#include "config_values.h"

BOOL ConfigBlobIsOlder(const BYTE *stored, DWORD size, const FILETIME *time) {
    if (stored == NULL || size < 8)
        return TRUE;
    FILETIME t;
    // Copied in halves, low first, since the bytes need not be aligned for a FILETIME.
    CopyMemory(&t.dwLowDateTime, stored, 4);
    CopyMemory(&t.dwHighDateTime, stored + 4, 4);
    return CompareFileTime(&t, time) < 0;
}

BOOL ParseIniNumber(LPCSTR text, DWORD *value) {
    while (*text == ' ' || *text == '\t')
        text++;
    BOOL negative = FALSE;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return FALSE;
    DWORD magnitude = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        DWORD digit = (DWORD)(*text - '0');
        if (magnitude > (0xFFFFFFFFu - digit) / 10)
            return FALSE;
        magnitude = magnitude * 10 + digit;
    }
    // "0x1F4" or "500 ms" would otherwise be stored as a number nobody wrote.
    while (*text == ' ' || *text == '\t')
        text++;
    if (*text != 0)
        return FALSE;
    // -2147483648 still fits, as 0x80000000; numbers without a minus may run to 4294967295.
    if (negative && magnitude > 0x80000000u)
        return FALSE;
    *value = negative ? (DWORD)(0u - magnitude) : magnitude;
    return TRUE;
}
