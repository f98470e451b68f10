// What the pages and dialogs of the sheet share: the conflict lists, the sheet's Cancel
// button, context help and the information dialog.
#include <language_resource_ids.h>

#include "lpt_pages.h"
#include "sheet_text.h"

// Rebuilds the list from the conflict bits, so repeated calls do not pile up entries. A text the
// library lacks is left out.
void ShowConflictList(const LptSettingsState *state, HWND dialog, WORD conflicts) {
    SendDlgItemMessageW(dialog, IDC_CONFLICT_LIST, LB_RESETCONTENT, 0, 0);
    WCHAR text[SHEET_TEXT_CHARS];
    // Two slots are enough, because the "none" text is used only when neither conflict bit is set.
    UINT ids[2];
    int count = 0;
    if (conflicts & CONFLICT_IRQ)
        ids[count++] = IDS_CONFLICT_IRQ;
    if (conflicts & CONFLICT_DMA)
        ids[count++] = IDS_CONFLICT_DMA;
    if (count == 0)
        ids[count++] = IDS_CONFLICT_NONE;
    for (int i = 0; i < count; i++) {
        if (LoadStringW(state->langModule, ids[i], text, SHEET_TEXT_CHARS) > 0)
            SendDlgItemMessageW(dialog, IDC_CONFLICT_LIST, LB_ADDSTRING, 0, (LPARAM)text);
    }
}

// The list is painted with a brush kept in the state, so the brush must outlive the dialog.
INT_PTR ConflictListColors(const LptSettingsState *state, HDC dc) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, CONFLICT_LIST_COLOR);
    return (INT_PTR)state->conflictBrush;
}

void EnableSheetCancel(HWND page, BOOL enable) {
    HWND cancel = GetDlgItem(GetParent(page), IDCANCEL);
    // IsWindowEnabled promises only nonzero, so its result is brought to TRUE or FALSE before
    // comparing; enable must be exactly one of these too.
    if (cancel != NULL && (IsWindowEnabled(cancel) ? TRUE : FALSE) != enable)
        EnableWindow(cancel, enable);
}

// Looks at all the ports, since edits on one page count for the whole sheet.
BOOL AnyPortChanged(const LptSettingsState *state) {
    for (int i = 0; i < LPT_PORT_COUNT; i++) {
        if (state->currentPorts[i].flags & LPTF_CHANGED)
            return TRUE;
    }
    return FALSE;
}

void ShowContextHelp(const LptSettingsState *state, const HELPINFO *help, const DWORD *pairs) {
    if (help == NULL || help->iContextType != HELPINFO_WINDOW)
        return;
    // pairs alternates control id and help id and ends with a control id of 0. A control not
    // listed gets no help.
    for (const DWORD *p = pairs; p[0] != 0; p += 2) {
        if ((int)p[0] == help->iCtrlId) {
            // WinHelp receives the whole table and finds the control's topic in it by itself.
            WinHelpW((HWND)help->hItemHandle, state->helpFile, HELP_WM_HELP, (ULONG_PTR)pairs);
            return;
        }
    }
}

INT_PTR CALLBACK LptInfoDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The state is needed only for these texts, so unlike the resource dialogs this one does
        // not keep it in the window.
        const LptSettingsState *state = (const LptSettingsState *)lParam;
        SetItemText(state, hDlg, 0, IDS_INFO_CAPTION);
        SetItemText(state, hDlg, IDC_INFO_TEXT1, IDS_INFO_TEXT1);
        SetItemText(state, hDlg, IDC_INFO_TEXT2, IDS_INFO_TEXT2);
        SetItemText(state, hDlg, IDC_INFO_TEXT3, IDS_INFO_TEXT3);
        SetItemText(state, hDlg, IDC_INFO_TEXT4, IDS_INFO_TEXT4);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// The dialog is modal, so the call returns only after it has been closed.
void ShowLptInfoDialog(HWND page, LptSettingsState *state) {
    DialogBoxParamW(state->langModule, MAKEINTRESOURCEW(IDD_LPT_INFO), page, LptInfoDlgProc, (LPARAM)state);
}
