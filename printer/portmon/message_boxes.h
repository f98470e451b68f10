// Message boxes with texts of the language resource library.
#pragma once

#include <windows.h>
#include <wstr.h>

#define MESSAGE_TEXT_CHARS 260 // a formatted message: 259 characters and the terminator
#define SYSTEM_TEXT_CHARS 1024 // a system error text: 1023 characters and the terminator

// Shows text id (formatted with the arguments) under caption IDS_MESSAGE_CAPTION; the box's
// result, or 0 when the library or a text is missing.
int ShowFormattedMessage(HWND owner, UINT type, UINT textId, ...);
// An allocated copy of the system's text for the code (the library's IDS_UNKNOWN_ERROR for a
// code the system cannot describe); null when memory is short. Free with FreeMemory.
LPWSTR SystemErrorText(DWORD code);
// Shows textId with the system's text for the last error; returns that error code.
DWORD ReportLastError(HWND owner, UINT textId);
