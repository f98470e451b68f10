// The uninstaller's boxes: its texts from the language library, and its own two boxes for when
// there is no library or no window.
#include "uninstaller_ids.h"
#include "uninstaller_state.h"

#define OWN_CAPTION WSTR("VORTA Printer Port Uninstall")

// The buffer must hold UX_TEXT_CHARS characters. A text that cannot be loaded becomes an empty
// string, so the box still appears.
static void LoadText(UninstallerState *state, UINT id, LPWSTR text) {
    if (LoadStringW(state->language, id, text, UX_TEXT_CHARS) <= 0)
        text[0] = 0;
}

void ShowUninstallMessage(UninstallerState *state, UINT id) {
    WCHAR text[UX_TEXT_CHARS], caption[UX_TEXT_CHARS];
    LoadText(state, id, text);
    LoadText(state, IDS_UX_CAPTION, caption);
    MessageBoxW(state->window, text, caption, MB_OK);
}

// Only Yes counts as consent; every other result, a failed box included, stops the uninstall.
BOOL ConfirmUninstall(UninstallerState *state) {
    WCHAR text[UX_TEXT_CHARS], caption[UX_TEXT_CHARS];
    LoadText(state, IDS_UX_CONFIRM, text);
    LoadText(state, IDS_UX_CAPTION, caption);
    return MessageBoxW(state->window, text, caption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Takes no state because it runs when there is no language library: caption and text are built in.
// Error 126 shows as "Error=0000:007E", the high and low words in hex.
void ShowLoadLibraryError(DWORD error, LPCWSTR library) {
    WCHAR text[UX_TEXT_CHARS + 64];
    wsprintfW(text, WSTR("Error=%04X:%04X\nLoadLibrary\n(%s)"), HIWORD(error), LOWORD(error), library);
    MessageBoxW(NULL, text, OWN_CAPTION, MB_OK | MB_ICONWARNING);
}

// WinMain also uses this box when the window itself cannot be created.
void ShowRegisterClassError(DWORD error) {
    WCHAR text[64];
    wsprintfW(text, WSTR("Error=%04X:%04X\nRegisterClass"), HIWORD(error), LOWORD(error));
    MessageBoxW(NULL, text, OWN_CAPTION, MB_OK | MB_ICONWARNING);
}
