/*
 * Finds the first /W32: in the command line and reads the digits behind it, ignoring whatever
 * follows them.
 */
#include "command_line.h"

HWND ParseParentWindow(LPCSTR commandLine) {
    if (commandLine == NULL)
        return NULL;
    LPCSTR at = NULL;
    for (LPCSTR p = commandLine; *p; p++) {
        if (p[0] == '/' && (p[1] == 'W' || p[1] == 'w') && p[2] == '3' && p[3] == '2' && p[4] == ':') {
            at = p + 5;
            break;
        }
    }
    if (at == NULL || *at < '0' || *at > '9')
        return NULL;
    DWORD value = 0;
    for (; *at >= '0' && *at <= '9'; at++) {
        DWORD digit = (DWORD)(*at - '0');
        // Tested before multiplying: after 429496729 a digit 5 still fits, a 6 does not.
        if (value > (0xFFFFFFFFu - digit) / 10)
            return NULL;
        value = value * 10 + digit;
    }
    return (HWND)(ULONG_PTR)value;
}
