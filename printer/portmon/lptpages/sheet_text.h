// Texts of the language library on the sheet's windows.
#pragma once

#include "lpt_sheet.h"

#define SHEET_TEXT_CHARS 260 // a text of the library: at most 259 characters

// The text id into a control of the dialog (control 0: the dialog's caption); nothing when the
// library lacks it.
void SetItemText(const LptSettingsState *state, HWND dialog, int control, UINT textId);
// The state a page or dialog keeps in its user data; null before its WM_INITDIALOG.
LptSettingsState *WindowState(HWND window);
void SetWindowState(HWND window, LptSettingsState *state);
