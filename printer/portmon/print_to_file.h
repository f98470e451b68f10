// The print-to-file dialog of a FILE: port without an output file.
#pragma once

#include <windows.h>
#include <wstr.h>
#include <language_resource_ids.h>

// Asks for the output file in the spooler's own context and creates it in the printing
// client's. The dialog's result: IDOK with *file set, 0 when cancelled, -1 when it could not run.
INT_PTR AskPrintToFile(HANDLE *file);

INT_PTR CALLBACK PrintToFileDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
