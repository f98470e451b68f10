/*
 * Puts language library texts on dialog windows and keeps a state pointer in a window's user data.
 */
#include "sheet_text.h"

void SetItemText(const LptSettingsState *state, HWND dialog, int control, UINT textId) {
    WCHAR text[SHEET_TEXT_CHARS];
    if (LoadStringW(state->langModule, textId, text, SHEET_TEXT_CHARS) <= 0)
        return;
    if (control == 0)
        SetWindowTextW(dialog, text);
    else
        SetDlgItemTextW(dialog, control, text);
}

LptSettingsState *WindowState(HWND window) {
    return (LptSettingsState *)GetWindowLongPtrW(window, GWLP_USERDATA);
}

// Only the pointer is kept, so the state must stay alive while the window may use it.
void SetWindowState(HWND window, LptSettingsState *state) {
    SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)state);
}
