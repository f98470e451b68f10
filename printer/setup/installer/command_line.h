// The installer's command line: "/W32:" followed by the setup program's window handle in
// decimal; anything before it is ignored.
#pragma once

#include <windows.h>

// The handle, or null when the line names none (no "/W32:", no digits, or a number that is no
// 32-bit value).
HWND ParseParentWindow(LPCSTR commandLine);
