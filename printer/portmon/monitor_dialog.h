// What the monitor's two small dialogs (the port name of AddPort, the output file of a FILE:
// job) share: texts from the language library, help by the help button or F1 at a context of the
// Windows help file, and the F1 hook for as long as the dialog lives.
#pragma once

#include <windows.h>
#include <wstr.h>

typedef struct HelpedDialog {
    BOOL (*init)(HWND hDlg, LPARAM lParam); // WM_INITDIALOG; its result is the message's
    void (*ok)(HWND hDlg);                  // IDOK
    int helpButton;
    DWORD helpContext; // in "WINDOWS.HLP>proc4"
} HelpedDialog;

// Sets a control's text (control 0: the caption) to a string of the language library.
void SetDialogText(HWND hDlg, int control, UINT textId);

// The dialog procedure's work: init (then the F1 hook), OK, Cancel (ends with 0), the help
// button and the registered help message, and on WM_DESTROY the hook removed and HELP_QUIT.
INT_PTR HelpedDialogMessage(const HelpedDialog *dialog, HWND hDlg, UINT message, WPARAM wParam,
                            LPARAM lParam);
