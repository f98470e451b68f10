// The print-to-file dialog of a FILE: port without an output file.
#pragma once

#include <windows.h>

#define IDD_PRINT_TO_FILE 400
#define IDC_PRINT_TO_FILE_NAME 401
#define IDC_PRINT_TO_FILE_HELP 402
#define IDC_PRINT_TO_FILE_PROMPT 403

// Asks for the output file in the spooler's own context and creates it in the printing
// client's. The dialog's result: IDOK with *file set, 0 when cancelled, -1 when it could not run.
INT_PTR AskPrintToFile(HANDLE *file);

INT_PTR CALLBACK PrintToFileDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
