// The sheet's page and dialog procedures and what they share.
#pragma once

#include "lpt_sheet.h"

// Background of the conflict lists.
#define CONFLICT_LIST_COLOR RGB(192, 192, 192)

INT_PTR CALLBACK GeneralPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LptPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK IrqDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DmaDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LptInfoDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The modal information dialog 770 over the page.
void ShowLptInfoDialog(HWND page, LptSettingsState *state);
// The conflict list box 611 of a page or dialog: the conflicts named, or "no conflicts".
void ShowConflictList(const LptSettingsState *state, HWND dialog, WORD conflicts);
// The list boxes' colours (WM_CTLCOLORLISTBOX): black on grey, the sheet's brush.
INT_PTR ConflictListColors(const LptSettingsState *state, HDC dc);
// A Yes/No question with a warning icon; IDYES or IDNO. When its texts are missing the user is
// shown "Error. LoadString" instead and the answer is IDNO.
int AskYesNoById(const LptSettingsState *state, HWND owner, UINT textId, UINT captionId);
// The sheet's Cancel button: enabled (a change not yet applied), disabled (after an apply).
void EnableSheetCancel(HWND page, BOOL enable);
// Whether some port page holds edits not yet applied.
BOOL AnyPortChanged(const LptSettingsState *state);
// Context help of a page: WinHelp with the pairs of control ids and help contexts, for a
// control among them.
void ShowContextHelp(const LptSettingsState *state, const HELPINFO *help, const DWORD *pairs);
