// The IRQ and DMA dialogs: one of the fixed choices for the page's port, with the conflicts the
// chosen value has with other devices.
#include <language_resource_ids.h>

#include "lpt_pages.h"
#include "lpt_store.h"
#include "sheet_text.h"

#define CHOICE_CHARS 16

// What tells the two dialogs apart.
typedef struct ResourceDialogKind {
    // Text id of the caption; the prompt has its own control because the two dialog templates use
    // different ids.
    UINT captionId;
    int promptControl;
    UINT promptId;
    int comboControl;
    // The combo's entries follow this table, so a selection index is also an index into choices.
    const INT *choices;
    int choiceCount;
    // CONFLICT_IRQ or CONFLICT_DMA. The helpers below also use it to tell which of the two dialogs
    // is running.
    WORD conflictBit;
} ResourceDialogKind;

static const ResourceDialogKind kIrqDialog = {IDS_IRQ_CAPTION, IDC_IRQ_PROMPT, IDS_IRQ_PROMPT, IDC_IRQ_COMBO,
                                              kIrqChoices,     IRQ_CHOICES,    CONFLICT_IRQ};
static const ResourceDialogKind kDmaDialog = {IDS_DMA_CAPTION, IDC_DMA_PROMPT, IDS_DMA_PROMPT, IDC_DMA_COMBO,
                                              kDmaChoices,     DMA_CHOICES,    CONFLICT_DMA};

// Points into the record itself, so the caller can read the field or assign through it.
static INT *ChosenField(const ResourceDialogKind *kind, PortResourceRecord *port) {
    return kind->conflictBit == CONFLICT_IRQ ? &port->irq : &port->dma;
}

// Fills the byte of the other resource with 0xFF so that it is not searched: IRQ 7 gives 0x07FF,
// DMA channel 3 gives 0xFF03.
static WORD ConflictKey(const ResourceDialogKind *kind, INT value) {
    return kind->conflictBit == CONFLICT_IRQ ? CONFLICT_KEY(value, CONFLICT_KEY_NONE)
                                             : CONFLICT_KEY(CONFLICT_KEY_NONE, value);
}

static void ResourceDlgInit(HWND hDlg, const ResourceDialogKind *kind, LptSettingsState *state) {
    // Stored first, since later messages find the state only through the window.
    SetWindowState(hDlg, state);
    SetItemText(state, hDlg, 0, kind->captionId);
    SetItemText(state, hDlg, kind->promptControl, kind->promptId);
    SetItemText(state, hDlg, IDC_VALUE_LABEL, IDS_VALUE_LABEL);
    SetItemText(state, hDlg, IDC_CONFLICT_LABEL, IDS_CONFLICT_LABEL);
    SetItemText(state, hDlg, IDCANCEL, IDS_CANCEL);
    HWND combo = GetDlgItem(hDlg, kind->comboControl);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    WCHAR text[SHEET_TEXT_CHARS];
    if (LoadStringW(state->langModule, IDS_NONE_ENTRY, text, SHEET_TEXT_CHARS) <= 0)
        text[0] = 0;
    // Added even when its text could not be loaded. Without this entry every later one would move
    // up by one and no longer match its index in choices.
    SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)text);
    const PortResourceRecord *port = &state->currentPorts[state->currentPortIndex];
    INT current = kind->conflictBit == CONFLICT_IRQ ? port->irq : port->dma;
    // Entry 0 stays selected for LPT_NONE and also for a value outside the table, such as IRQ 11.
    int selected = 0;
    for (int i = 1; i < kind->choiceCount; i++) {
        WCHAR choice[CHOICE_CHARS];
        // Two digits, so IRQ 5 appears as "05".
        wsprintfW(choice, WSTR("%02d"), kind->choices[i]);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)choice);
        if (kind->choices[i] == current)
            selected = i;
    }
    SendMessageW(combo, CB_SETCURSEL, (WPARAM)selected, 0);
    // Opening the dialog starts no search; it shows the conflicts already recorded for the port,
    // limited to this dialog's resource.
    ShowConflictList(state, hDlg, port->conflicts & kind->conflictBit);
}

// The conflicts of the value just chosen; the value the driver uses now needs no search.
static void ResourceSelectionChanged(HWND hDlg, const ResourceDialogKind *kind, LptSettingsState *state) {
    int selected = (int)SendDlgItemMessageW(hDlg, kind->comboControl, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, which must not index choices.
    if (selected < 0 || selected >= kind->choiceCount)
        return;
    INT value = kind->choices[selected];
    PortResourceRecord *stored = &state->storedPorts[state->currentPortIndex];
    // Compared with the stored record, not with the value the dialog opened with, which comes from
    // currentPorts.
    if (value == LPT_NONE || value == *ChosenField(kind, stored)) {
        ShowConflictList(state, hDlg, 0);
        return;
    }
    WORD conflicts = 0;
    DWORD error;
    if (FindResourceUser(RESOURCE_MAP_KEY, &error, &conflicts, ConflictKey(kind, value)))
        ShowConflictList(state, hDlg, conflicts);
}

// Changes only the record in memory; nothing is written to the registry here. Without a valid
// selection the field keeps its value, and the dialog still ends with IDOK.
static void ResourceDlgOk(HWND hDlg, const ResourceDialogKind *kind, LptSettingsState *state) {
    int selected = (int)SendDlgItemMessageW(hDlg, kind->comboControl, CB_GETCURSEL, 0, 0);
    if (selected >= 0 && selected < kind->choiceCount)
        *ChosenField(kind, &state->currentPorts[state->currentPortIndex]) = kind->choices[selected];
    EndDialog(hDlg, IDOK);
}

static INT_PTR ResourceDlgProc(const ResourceDialogKind *kind, HWND hDlg, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam is the pointer given when the dialog was created; it arrives only with this
        // message.
        ResourceDlgInit(hDlg, kind, (LptSettingsState *)lParam);
        return TRUE;
    }
    LptSettingsState *state = WindowState(hDlg);
    if (state == NULL)
        return FALSE; // before WM_INITDIALOG
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kind->comboControl && HIWORD(wParam) == CBN_SELCHANGE) {
            ResourceSelectionChanged(hDlg, kind, state);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            ResourceDlgOk(hDlg, kind, state);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // currentPorts is untouched until OK, so Cancel has nothing to undo.
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORLISTBOX:
        // The conflict list; a combo box's drop-down list keeps its colours.
        if ((HWND)lParam != GetDlgItem(hDlg, IDC_CONFLICT_LIST))
            return FALSE;
        // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself, not TRUE with
        // a separate message result.
        return ConflictListColors(state, (HDC)wParam);
    }
    return FALSE;
}

INT_PTR CALLBACK IrqDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return ResourceDlgProc(&kIrqDialog, hDlg, message, wParam, lParam);
}

INT_PTR CALLBACK DmaDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return ResourceDlgProc(&kDmaDialog, hDlg, message, wParam, lParam);
}
