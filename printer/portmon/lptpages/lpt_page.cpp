// A parallel port's page: its resources, the IRQ and DMA changes, the DMA options and the
// conflicts other devices have with them.
#include <language_resource_ids.h>

#include "lpt_list.h"
#include "lpt_pages.h"
#include "lpt_store.h"
#include "sheet_text.h"

// Serves up to three port pages with one dialog procedure over one shared LptSettingsState. Once a
// page has its state, each message first derives the port index from the window title, and the
// handlers reach their record through that index. Edits go straight into the record; LptChangeRule
// then compares it with the saved copies to set or clear LPTF_CHANGED, and applying writes a
// flagged record and moves the saved copies up to it. IRQ and DMA changes pass through a modal
// dialog, after which the list, the conflicts and the check boxes are refreshed in that order.
static const DWORD kLptHelp[] = {IDC_LPT_LABEL,
                                 0x2100,
                                 IDC_RESOURCES_LABEL,
                                 0x2105,
                                 IDC_RESOURCE_LIST,
                                 0x2105,
                                 IDC_CHANGE_BUTTON,
                                 0x2110,
                                 IDC_DMA_CHECK,
                                 0x2115,
                                 IDC_DMA_OPTION_CHECK,
                                 0x2116,
                                 IDC_CONFLICT_LABEL,
                                 0x2120,
                                 IDC_CONFLICT_LIST,
                                 0x2120,
                                 0,
                                 0};

// The port of the page, from its title "LPT1".."LPT3"; FALSE for another title.
static BOOL SelectLptIndexFromTitle(HWND hDlg, LptSettingsState *state) {
    // Eight characters hold "LPTn" and enough more to tell a longer title apart: "LPT10" leaves
    // '0' in title[4] and is refused.
    WCHAR title[8];
    GetWindowTextW(hDlg, title, 8);
    // The tests run left to right and stop at the first mismatch, so a shorter title ends the
    // check at its terminator.
    if (title[0] == 'L' && title[1] == 'P' && title[2] == 'T' && title[3] >= '1' && title[3] <= '3' &&
        title[4] == 0) {
        // "LPT3" gives '3' - '1' = 2, an index into the port arrays. For another title the index
        // keeps its previous value.
        state->currentPortIndex = title[3] - '1';
        return TRUE;
    }
    return FALSE;
}

// Returns a pointer into the shared state, not a copy, so edits made through it are seen at once
// by the painting, the conflict check and the apply step. The index must have been selected for
// this page first.
static PortResourceRecord *CurrentPort(LptSettingsState *state) {
    return &state->currentPorts[state->currentPortIndex];
}

static void EnableItem(HWND hDlg, int control, BOOL enable) {
    EnableWindow(GetDlgItem(hDlg, control), enable);
}

// The DMA check boxes from the port's option bits and its resources.
static void SetDmaChecks(HWND hDlg, const LptSettingsState *state, const PortResourceRecord *port) {
    BOOL useDma = (port->dmaOn & DMAON_USE_DMA) != 0;
    BOOL missing = port->irq == LPT_NONE || port->dma == LPT_NONE;
    // On a fixed PnP port with usable DMA the box is disabled only if the option is off and a
    // resource is missing, so an option already on can still be turned off. With dma LPT_NONE and
    // DMAON_USE_DMA set, missing is TRUE but !useDma is FALSE, and the box stays enabled. A port
    // that is not fixed needs both resources.
    BOOL disable = (port->flags & LPTF_PNP_FIXED)
                       ? !(port->flags & LPTF_PNP_DMA_UNUSABLE) && !useDma && missing
                       : missing;
    CheckDlgButton(hDlg, IDC_DMA_CHECK, useDma ? BST_CHECKED : BST_UNCHECKED);
    EnableItem(hDlg, IDC_DMA_CHECK, !disable);
    if (state->variant->secondDmaOption) {
        CheckDlgButton(hDlg, IDC_DMA_OPTION_CHECK,
                       (port->dmaOn & DMAON_SECOND_OPTION) ? BST_CHECKED : BST_UNCHECKED);
        // The second option depends on the first: it can be clicked only while DMA use is on and
        // its own box is enabled.
        EnableItem(hDlg, IDC_DMA_OPTION_CHECK, !disable && useDma);
    }
}

// Runs at WM_INITDIALOG and again at each PSN_SETACTIVE, so it must stay repeatable; it rebuilds
// the display from the record and does not change the record.
static void LptPageInit(HWND hDlg, LptSettingsState *state) {
    PortResourceRecord *port = CurrentPort(state);
    // The label ids must be consecutive in port order, because the index is added to the first
    // one.
    SetItemText(state, hDlg, IDC_LPT_LABEL, IDS_LPT1_LABEL + (UINT)state->currentPortIndex);
    SetItemText(state, hDlg, IDC_RESOURCES_LABEL, IDS_RESOURCES_LABEL);
    SetItemText(state, hDlg, IDC_CHANGE_BUTTON, IDS_CHANGE_BUTTON);
    SetItemText(state, hDlg, IDC_DMA_CHECK, IDS_DMA_CHECK);
    SetItemText(state, hDlg, IDC_CONFLICT_LABEL, IDS_CONFLICT_LABEL);
    if (state->variant->secondDmaOption)
        SetItemText(state, hDlg, IDC_DMA_OPTION_CHECK, IDS_DMA_OPTION_CHECK);
    else
        ShowWindow(GetDlgItem(hDlg, IDC_DMA_OPTION_CHECK), SW_HIDE); // the settings program's option
    SetLptListColumns(hDlg, state);
    // Without an I/O base there is nothing to show or edit: the controls are disabled, and the
    // list, the check boxes and the conflicts are not filled.
    if (port->ioAddr == LPT_NONE) {
        EnableItem(hDlg, IDC_RESOURCE_LIST, FALSE);
        EnableItem(hDlg, IDC_CHANGE_BUTTON, FALSE);
        EnableItem(hDlg, IDC_DMA_CHECK, FALSE);
        EnableItem(hDlg, IDC_DMA_OPTION_CHECK, FALSE);
        EnableItem(hDlg, IDC_CONFLICT_LIST, FALSE);
        return;
    }
    FillLptList(hDlg, state, port, 1);
    // A fixed port keeps the button only when its DMA channel is unusable, because
    // LptPageChangeDma then still opens its dialog.
    if ((port->flags & LPTF_PNP_FIXED) && !(port->flags & LPTF_PNP_DMA_UNUSABLE))
        EnableItem(hDlg, IDC_CHANGE_BUTTON, FALSE);
    SetDmaChecks(hDlg, state, port);
    ShowConflictList(state, hDlg, port->conflicts);
}

// Marks the port changed while it differs from what was last applied; a change makes the sheet's
// Cancel button available again.
static void LptChangeRule(HWND hDlg, LptSettingsState *state) {
    PortResourceRecord *port = CurrentPort(state);
    // The comparison is with the last applied values, not with the previous edit: with savedIrq 7,
    // going from 7 to 5 sets the flag and going back to 7 clears it again.
    BOOL changed =
        port->irq != port->savedIrq || port->dma != port->savedDma || (INT)port->dmaOn != port->savedDmaOn;
    if (changed) {
        port->flags |= LPTF_CHANGED;
        EnableSheetCancel(hDlg, TRUE);
    } else {
        port->flags &= ~(DWORD)LPTF_CHANGED;
    }
}

// After an IRQ or DMA change: without both resources there is no DMA to use.
static void LptPageUpdateDmaChecks(HWND hDlg, LptSettingsState *state) {
    PortResourceRecord *port = CurrentPort(state);
    // With both resources present the box becomes available but is not checked; using DMA remains
    // the user's choice.
    if (port->irq != LPT_NONE && port->dma != LPT_NONE) {
        EnableItem(hDlg, IDC_DMA_CHECK, TRUE);
        return;
    }
    if (IsDlgButtonChecked(hDlg, IDC_DMA_CHECK) == BST_CHECKED) {
        CheckDlgButton(hDlg, IDC_DMA_CHECK, BST_UNCHECKED);
        // CheckDlgButton sends no BN_CLICKED, so LptPageOnDmaCheck does not run and the bit has to
        // be cleared here as well.
        port->dmaOn &= ~(DWORD)DMAON_USE_DMA;
        if (state->variant->secondDmaOption)
            EnableItem(hDlg, IDC_DMA_OPTION_CHECK, FALSE);
    }
    EnableItem(hDlg, IDC_DMA_CHECK, FALSE);
}

// Searches the resource map again for the chosen resource of one kind and shows the result; a
// failed search leaves the display as it was. "None" claims nothing, so it is not searched. The
// DMA check boxes follow the chosen resources whatever the search gave.
static void RecheckConflict(HWND hDlg, LptSettingsState *state, WORD bit, int row) {
    PortResourceRecord *port = CurrentPort(state);
    const PortResourceRecord *stored = &state->storedPorts[state->currentPortIndex];
    FillLptList(hDlg, state, port, row);
    // The search only ORs bits in, so the old result for this kind must be cleared first. The bit
    // of the other kind is kept.
    port->conflicts &= ~bit;
    INT chosen = bit == CONFLICT_IRQ ? port->irq : port->dma;
    INT inUse = bit == CONFLICT_IRQ ? stored->irq : stored->dma;
    BOOL searched = TRUE;
    // A value equal to the stored one is what the port itself already uses, so it is not searched,
    // the same rule LoadAndReconcileSettings follows. searched then stays TRUE and the list is
    // redrawn with the bit cleared.
    if (chosen != LPT_NONE && chosen != inUse) {
        // The half of the key that did not change is CONFLICT_KEY_NONE, so a new IRQ 5 is searched
        // as CONFLICT_KEY(5, CONFLICT_KEY_NONE) and the DMA channel is left out.
        WORD key = bit == CONFLICT_IRQ ? CONFLICT_KEY(chosen, CONFLICT_KEY_NONE)
                                       : CONFLICT_KEY(CONFLICT_KEY_NONE, chosen);
        DWORD error;
        searched = FindResourceUser(RESOURCE_MAP_KEY, &error, &port->conflicts, key);
    }
    if (searched)
        ShowConflictList(state, hDlg, port->conflicts);
    LptPageUpdateDmaChecks(hDlg, state);
}

static void LptPageChangeIrq(HWND hDlg, LptSettingsState *state) {
    if (CurrentPort(state)->flags & LPTF_PNP_FIXED) {
        ShowMessageById(state, hDlg, IDS_CANNOT_CHANGE, IDS_MESSAGE_CAPTION);
        return;
    }
    // A cancelled dialog, or one that could not be created (-1), is not IDOK, so the list and the
    // conflicts stay as they are.
    if (DialogBoxParamW(state->langModule, MAKEINTRESOURCEW(IDD_IRQ), hDlg, IrqDlgProc, (LPARAM)state) ==
        IDOK)
        RecheckConflict(hDlg, state, CONFLICT_IRQ, 1);
}

static void LptPageChangeDma(HWND hDlg, LptSettingsState *state) {
    DWORD flags = CurrentPort(state)->flags;
    // Looser than the IRQ rule: a fixed port whose DMA channel is unusable may still be given
    // another one.
    if ((flags & LPTF_PNP_FIXED) && !(flags & LPTF_PNP_DMA_UNUSABLE)) {
        ShowMessageById(state, hDlg, IDS_CANNOT_CHANGE, IDS_MESSAGE_CAPTION);
        return;
    }
    if (DialogBoxParamW(state->langModule, MAKEINTRESOURCEW(IDD_DMA), hDlg, DmaDlgProc, (LPARAM)state) ==
        IDOK)
        RecheckConflict(hDlg, state, CONFLICT_DMA, 2);
}

// A double click on the list or the change button: the chosen row's resource.
static void LptPageChangeSelected(HWND hDlg, LptSettingsState *state) {
    int row = SelectedLptListRow(hDlg);
    DWORD flags = CurrentPort(state)->flags;
    // The exact opposite of the refusal test in LptPageChangeDma, so on the DMA row the user gets
    // either the warning and the dialog or the refusal, not both.
    BOOL dmaWarning = !(flags & LPTF_PNP_FIXED) || (flags & LPTF_PNP_DMA_UNUSABLE);
    switch (row) {
    case LPT_ROW_IO_RANGE:
        ShowMessageById(state, hDlg, IDS_CANNOT_CHANGE, IDS_MESSAGE_CAPTION);
        break;
    case LPT_ROW_IRQ:
        if (state->variant->irqWarningFollowsDmaRule ? dmaWarning : !(flags & LPTF_PNP_FIXED))
            ShowMessageById(state, hDlg, IDS_WARN_BEFORE_CHANGE, IDS_WARN_CAPTION);
        LptPageChangeIrq(hDlg, state);
        break;
    case LPT_ROW_DMA:
        if (dmaWarning)
            ShowMessageById(state, hDlg, IDS_WARN_BEFORE_CHANGE, IDS_WARN_CAPTION);
        LptPageChangeDma(hDlg, state);
        break;
    default:
        // With no row selected or focused (-1) nothing was changed, so the change rule is skipped.
        return;
    }
    // Also reached after a refusal or a cancelled dialog; the rule then just compares the same
    // values again.
    LptChangeRule(hDlg, state);
}

static void LptPageOnDmaCheck(HWND hDlg, LptSettingsState *state) {
    PortResourceRecord *port = CurrentPort(state);
    BOOL checked = IsDlgButtonChecked(hDlg, IDC_DMA_CHECK) == BST_CHECKED;
    if (checked)
        port->dmaOn |= DMAON_USE_DMA;
    else
        port->dmaOn &= ~(DWORD)DMAON_USE_DMA;
    // Only the availability of the second box follows; DMAON_SECOND_OPTION keeps its value in the
    // record while DMA is off.
    if (state->variant->secondDmaOption)
        EnableItem(hDlg, IDC_DMA_OPTION_CHECK, checked);
    LptChangeRule(hDlg, state);
}

static void LptPageOnDmaOptionCheck(HWND hDlg, LptSettingsState *state) {
    PortResourceRecord *port = CurrentPort(state);
    if (IsDlgButtonChecked(hDlg, IDC_DMA_OPTION_CHECK) == BST_CHECKED)
        port->dmaOn |= DMAON_SECOND_OPTION;
    else
        port->dmaOn &= ~(DWORD)DMAON_SECOND_OPTION;
    LptChangeRule(hDlg, state);
}

static BOOL LptPageOnCommand(HWND hDlg, LptSettingsState *state, WORD control, WORD code) {
    if (code != BN_CLICKED)
        return FALSE;
    switch (control) {
    case IDC_CHANGE_BUTTON:
        LptPageChangeSelected(hDlg, state);
        return TRUE;
    case IDC_DMA_CHECK:
        LptPageOnDmaCheck(hDlg, state);
        return TRUE;
    case IDC_DMA_OPTION_CHECK:
        // In the variant without this option the box is hidden and its bit is not edited here.
        if (!state->variant->secondDmaOption)
            return FALSE;
        LptPageOnDmaOptionCheck(hDlg, state);
        return TRUE;
    }
    return FALSE;
}

// Leaving a page whose resources conflict with another device needs the user's yes.
static BOOL ConfirmLptConflict(HWND hDlg, LptSettingsState *state) {
    if (CurrentPort(state)->conflicts == 0)
        return TRUE;
    // If the question's texts are missing the answer is IDNO, so the user stays on the page.
    return AskYesNoById(state, hDlg, IDS_CONFIRM_CONFLICT, IDS_MESSAGE_CAPTION) == IDYES;
}

// Writes the port's pending values. A write that fails keeps the edits marked as changed, the
// saved copies as they were and the notice away: nothing was applied.
static void LptPageOnApply(HWND hDlg, LptSettingsState *state) {
    // The flag is worked out afresh because the test below relies on it; a port without
    // differences is not written.
    LptChangeRule(hDlg, state);
    PortResourceRecord *port = CurrentPort(state);
    if (!(port->flags & LPTF_CHANGED))
        return;
    UINT id = WriteLptSettings(state, state->currentPortIndex, port);
    if (id != 0) {
        ShowMessageById(state, hDlg, id, IDS_MESSAGE_CAPTION);
        return;
    }
    port->flags &= ~(DWORD)LPTF_CHANGED;
    // The applied values become the new baseline, so the next LptChangeRule finds no difference.
    // This must come after the successful write.
    port->savedIrq = port->irq;
    port->savedDma = port->dma;
    port->savedDmaOn = (INT)port->dmaOn;
    // ShowLptSheet reads this once the sheet has closed and then shows the notice.
    state->settingsApplied = TRUE;
    EnableSheetCancel(hDlg, FALSE);
}

static BOOL LptPageOnNotify(HWND hDlg, LptSettingsState *state, const NMHDR *header) {
    if (header->idFrom == IDC_RESOURCE_LIST) {
        if (header->code == (UINT)NM_DBLCLK)
            LptPageChangeSelected(hDlg, state);
        return FALSE;
    }
    switch (header->code) {
    case PSN_SETACTIVE:
        LptPageInit(hDlg, state);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE: {
        BOOL leave = ConfirmLptConflict(hDlg, state);
        if (leave)
            LptChangeRule(hDlg, state);
        // For PSN_KILLACTIVE a message result of TRUE keeps the page active. The sheet also sends
        // it on OK, before PSN_APPLY, so a "no" there stops the apply too.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, leave ? FALSE : TRUE);
        return TRUE;
    }
    case PSN_APPLY:
        LptPageOnApply(hDlg, state);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    case PSN_RESET:
        // Clears the mark only; the edited values stay in the record.
        CurrentPort(state)->flags &= ~(DWORD)LPTF_CHANGED;
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK LptPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        // Sent while the list is created, before WM_INITDIALOG: it needs no state.
        MEASUREITEMSTRUCT *measure = (MEASUREITEMSTRUCT *)lParam;
        if (measure->CtlID != IDC_RESOURCE_LIST)
            return FALSE;
        LptListMeasureItem(hDlg, measure);
        return TRUE;
    }
    if (message == WM_INITDIALOG) {
        // For a property page lParam is the page structure, and its own lParam is the state that
        // SetPage stored there.
        const PROPSHEETPAGEW *page = (const PROPSHEETPAGEW *)lParam;
        LptSettingsState *state = (LptSettingsState *)page->lParam;
        SetWindowState(hDlg, state);
        // The title must be set before the index is selected: it is how this and each later
        // message tell which port the page belongs to.
        SetWindowTextW(hDlg, page->pszTitle);
        if (SelectLptIndexFromTitle(hDlg, state))
            LptPageInit(hDlg, state);
        return TRUE;
    }
    LptSettingsState *state = WindowState(hDlg);
    if (state == NULL)
        return FALSE; // before WM_INITDIALOG
    // The pages share currentPortIndex, so it may still point at another page's port. It is
    // selected again before any handler or painting uses it.
    BOOL known = SelectLptIndexFromTitle(hDlg, state);
    switch (message) {
    case WM_COMMAND:
        return known && LptPageOnCommand(hDlg, state, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
        return LptPageOnNotify(hDlg, state, (const NMHDR *)lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *draw = (const DRAWITEMSTRUCT *)lParam;
        if (draw->CtlID != IDC_RESOURCE_LIST)
            return FALSE;
        LptListDrawItem(state, CurrentPort(state), draw);
        return TRUE;
    }
    case WM_CTLCOLORLISTBOX:
        // The returned brush goes straight back as the message's result; ShowLptSheet keeps it
        // alive until the sheet has closed.
        return ConflictListColors(state, (HDC)wParam);
    case WM_HELP:
        ShowContextHelp(state, (const HELPINFO *)lParam, kLptHelp);
        return TRUE;
    case WM_DESTROY:
        WinHelpW(hDlg, state->helpFile, HELP_QUIT, 0);
        return FALSE;
    }
    return FALSE;
}
