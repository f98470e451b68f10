#include "settings_program.h"

#include <language_file_names.h>
#include <language_resource_ids.h>

#include "lpt_sheet.h"

#define SYSTEM_TEXT_CHARS 260

// The system's text for an error, in the user's language, under the program's caption.
static void ShowSystemError(HWND owner, DWORD error) {
    WCHAR text[SYSTEM_TEXT_CHARS];
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, SYSTEM_TEXT_CHARS, NULL) == 0)
        wsprintfW(text, WSTR("Error %u"), (unsigned)error);
    MessageBoxW(owner, text, SETTINGS_CAPTION, MB_OK | MB_ICONWARNING);
    SetLastError(error);
}

HMODULE LoadLanguageResourceDll(void) {
    WCHAR path[MAX_PATH], name[16];
    ZeroMemory(name, sizeof(name));
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    ZQNGetLanguageDLLName(name);
    if (n == 0 || n + 1 + (UINT)lstrlenW(name) >= MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return NULL;
    }
    lstrcatW(path, WSTR("\\"));
    lstrcatW(path, name);
    return LoadLibraryW(path);
}

BOOL HasServiceManagerAccess(void) {
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (manager == NULL)
        return FALSE;
    CloseServiceHandle(manager);
    return TRUE;
}

int RunSettingsSheet(HWND owner) {
    HMODULE language = LoadLanguageResourceDll();
    if (language == NULL) {
        ShowSystemError(owner, GetLastError());
        return 0;
    }
    WCHAR helpFile[HELP_FILE_CHARS];
    ZeroMemory(helpFile, sizeof(helpFile));
    ZQNGetHelpFileName(helpFile);
    LptSettingsState *state = AllocSettingsState(&kSettingsProgramSheet, language, helpFile);
    if (state == NULL) {
        DWORD error = GetLastError();
        FreeLibrary(language);
        ShowSystemError(owner, error);
        return 0;
    }
    UINT id = HasServiceManagerAccess() ? LoadAndReconcileSettings(state) : IDS_NO_ADMIN_RIGHTS;
    if (id == 0)
        ShowLptSheet(state, owner);
    else
        ShowMessageById(state, owner, id, IDS_MESSAGE_CAPTION);
    FreeSettingsState(state);
    FreeLibrary(language);
    return id == 0 ? 1 : 0;
}
