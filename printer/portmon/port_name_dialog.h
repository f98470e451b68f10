// The port-name dialog behind AddPort (dialog IDD_PORT_NAME of the language library).
#pragma once

#include <windows.h>
#include <wstr.h>

// What the dialog hands back: the name, and whether checking it created a new file (which the
// caller deletes again when it does not add the port).
typedef struct PortNameResult {
    LPWSTR name; // allocated copy, free with FreeMemory; null when nothing was entered
    BOOL createdFile;
} PortNameResult;

// Runs the dialog owned by owner with the language library (the load error box when that
// library is missing). FALSE, with result->name null, unless the user ended it with a valid name.
BOOL RunPortNameDialog(HWND owner, PortNameResult *result);

// COMn:, LPTn: and FILE: are valid; any other name must be a file that can be opened for writing
// (created when missing; *createdFile, when given, tells whether it was).
BOOL IsValidPortName(LPCWSTR name, BOOL *createdFile);

INT_PTR CALLBACK PortNameDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
