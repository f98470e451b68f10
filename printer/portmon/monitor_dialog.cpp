/*
 * Runs the dialogs described by a HelpedDialog: the record supplies init and ok, while cancel and
 * help are handled here. The F1 hook is installed at WM_INITDIALOG and removed at WM_DESTROY. The
 * help button and the registered help message both lead to ShowDialogHelp.
 */
#include "monitor_dialog.h"

#include "help_hook.h"
#include "monitor_state.h"

#define DIALOG_HELP_FILE WSTR("WINDOWS.HLP>proc4")

// A string that cannot be loaded leaves the control's present text alone.
void SetDialogText(HWND hDlg, int control, UINT textId) {
    WCHAR text[128];
    if (LoadStringW(g_monitor.langModule, textId, text, 128) > 0) {
        if (control == 0)
            SetWindowTextW(hDlg, text);
        else
            SetDlgItemTextW(hDlg, control, text);
    }
}

static void ShowDialogHelp(const HelpedDialog *dialog, HWND hDlg) {
    WinHelpW(hDlg, DIALOG_HELP_FILE, HELP_CONTEXT, dialog->helpContext);
}

INT_PTR HelpedDialogMessage(const HelpedDialog *dialog, HWND hDlg, UINT message, WPARAM wParam,
                            LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        BOOL result = dialog->init(hDlg, lParam);
        InstallHelpHook();
        return result;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // Nothing here closes the dialog on OK, so ok must call EndDialog itself.
            dialog->ok(hDlg);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == dialog->helpButton) {
            ShowDialogHelp(dialog, hDlg);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        RemoveHelpHook();
        WinHelpW(hDlg, DIALOG_HELP_FILE, HELP_QUIT, 0);
        return FALSE;
    default:
        // The zero test keeps message 0 from matching when HelpMessageId returns 0.
        if (message != 0 && message == HelpMessageId()) {
            ShowDialogHelp(dialog, hDlg);
            return TRUE;
        }
        return FALSE;
    }
}
