// The general page: the parallel ports' write time-out (monitor) and the information button.
#include <language_resource_ids.h>

#include "lpt_pages.h"
#include "sheet_text.h"

// Six characters are just enough for RETRY_TIMEOUT_MAX, 999999.
#define RETRY_TIMEOUT_CHARS 6
#define RETRY_TIMEOUT_MAX 999999

static const DWORD kGeneralHelp[] = {IDC_RETRY_LABEL, 0x2000,          IDC_RETRY_UNIT, 0x2000, IDC_RETRY_EDIT,
                                     0x2000,          IDC_INFO_BUTTON, 0x2005,         0,      0};

// The information button is set up in either case. Without retryTimeoutPage the three time-out
// controls stay in the dialog but are hidden.
static void GeneralPageInit(HWND hDlg, LptSettingsState *state) {
    SetItemText(state, hDlg, IDC_INFO_BUTTON, IDS_INFO_BUTTON);
    if (!state->variant->retryTimeoutPage) {
        ShowWindow(GetDlgItem(hDlg, IDC_RETRY_LABEL), SW_HIDE);
        ShowWindow(GetDlgItem(hDlg, IDC_RETRY_UNIT), SW_HIDE);
        ShowWindow(GetDlgItem(hDlg, IDC_RETRY_EDIT), SW_HIDE);
        return;
    }
    SetItemText(state, hDlg, IDC_RETRY_LABEL, IDS_RETRY_LABEL);
    SetItemText(state, hDlg, IDC_RETRY_UNIT, IDS_RETRY_UNIT);
    SendDlgItemMessageW(hDlg, IDC_RETRY_EDIT, EM_LIMITTEXT, RETRY_TIMEOUT_CHARS, 0);
}

static void ShowRetryTimeout(HWND hDlg, const LptSettingsState *state) {
    SetDlgItemInt(hDlg, IDC_RETRY_EDIT, (UINT)state->retryTimeout, FALSE);
    // Selects the whole number, so that the next key typed replaces it.
    SendDlgItemMessageW(hDlg, IDC_RETRY_EDIT, EM_SETSEL, 0, -1);
}

// The edit's value, or the last good one put back. Putting it back changes the edit again,
// which sends its notifications once more: that second round is not handled.
static void GeneralPageValidateTimeout(HWND hDlg, LptSettingsState *state) {
    if (state->validatingTimeout)
        return;
    state->validatingTimeout = TRUE;
    BOOL translated = FALSE;
    UINT value = GetDlgItemInt(hDlg, IDC_RETRY_EDIT, &translated, FALSE);
    // Input that is empty, not a number or out of range is replaced by the value in state. With 45
    // stored, clearing the field puts 45 back, selected. state->retryTimeout therefore changes
    // only to a value from 1 to 999999.
    if (!translated || value < 1 || value > RETRY_TIMEOUT_MAX)
        ShowRetryTimeout(hDlg, state);
    else
        state->retryTimeout = (INT)value;
    // lastRetryTimeout is the value this check saw last, so the Cancel button is touched only when
    // the number really changes.
    if (state->retryTimeout != state->lastRetryTimeout) {
        state->lastRetryTimeout = state->retryTimeout;
        if (!AnyPortChanged(state))
            EnableSheetCancel(hDlg, TRUE);
    }
    state->validatingTimeout = FALSE;
}

static void GeneralPageOnApply(HWND hDlg, LptSettingsState *state) {
    // appliedRetryTimeout is the value last written. When it equals the edited one there is
    // nothing to write.
    if (state->appliedRetryTimeout == state->retryTimeout)
        return;
    WCHAR text[16];
    wsprintfW(text, WSTR("%d"), state->retryTimeout);
    // A write that did not happen is not reported as applied; the next OK tries again.
    if (!WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), text))
        return;
    // lastRetryTimeout follows as well; otherwise the next check could take the written value for
    // a new edit and enable Cancel again.
    state->appliedRetryTimeout = state->lastRetryTimeout = state->retryTimeout;
    state->settingsApplied = TRUE;
    EnableSheetCancel(hDlg, FALSE);
}

static BOOL GeneralPageOnNotify(HWND hDlg, LptSettingsState *state, const NMHDR *header) {
    if (!state->variant->retryTimeoutPage)
        return FALSE; // only the information button: nothing to show, check or apply
    switch (header->code) {
    case PSN_SETACTIVE:
        ShowRetryTimeout(hDlg, state);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        return TRUE;
    // The property sheet sends this before PSN_APPLY, so the number is checked before it is
    // written. FALSE lets the page go: a bad entry has already been replaced, so there is no
    // reason to hold the user here.
    case PSN_KILLACTIVE:
        GeneralPageValidateTimeout(hDlg, state);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        GeneralPageOnApply(hDlg, state);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    // Drops an edit that was not applied by going back to the value last written.
    case PSN_RESET:
        state->retryTimeout = state->appliedRetryTimeout;
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK GeneralPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // For a property sheet page, lParam points to its PROPSHEETPAGEW, whose own lParam carries
        // the shared state. It is stored on the window because later messages do not bring it.
        LptSettingsState *state = (LptSettingsState *)((const PROPSHEETPAGEW *)lParam)->lParam;
        SetWindowState(hDlg, state);
        GeneralPageInit(hDlg, state);
        return TRUE;
    }
    LptSettingsState *state = WindowState(hDlg);
    if (state == NULL)
        return FALSE; // before WM_INITDIALOG
    switch (message) {
    case WM_COMMAND:
        // EN_UPDATE arrives before the edit control draws its new text, so a rejected entry is
        // replaced before it is shown.
        if (LOWORD(wParam) == IDC_RETRY_EDIT && HIWORD(wParam) == EN_UPDATE &&
            state->variant->retryTimeoutPage) {
            GeneralPageValidateTimeout(hDlg, state);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_INFO_BUTTON && HIWORD(wParam) == BN_CLICKED) {
            ShowLptInfoDialog(hDlg, state);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        return GeneralPageOnNotify(hDlg, state, (const NMHDR *)lParam);
    case WM_HELP:
        ShowContextHelp(state, (const HELPINFO *)lParam, kGeneralHelp);
        return TRUE;
    case WM_DESTROY:
        WinHelpW(hDlg, state->helpFile, HELP_QUIT, 0);
        return FALSE;
    }
    return FALSE;
}
