#include "language_library.h"

#include <language_file_names.h>

#include "port_list.h"
#include "shared_semaphores.h"

HANDLE OpenLanguageSemaphore(void) {
    return OpenOrCreateSharedSemaphore(WSTR("ZQNYVRES"));
}

// The full path of the language library: system folder, "\", the name for the user's language.
static BOOL LanguageLibraryPath(LPWSTR path, LPWSTR name) {
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    ZQNGetLanguageDLLName(name);
    if ((int)n + 1 + lstrlenW(name) >= MAX_PATH)
        return FALSE;
    lstrcatW(path, WSTR("\\"));
    lstrcatW(path, name);
    return TRUE;
}

static void LoadErrorBox(DWORD error, LPCWSTR name) {
    WCHAR text[MAX_PATH + 64];
    wsprintfW(text, WSTR("Error=%04X:%04X\nLoadLibrary\n(%s)"), HIWORD(error), LOWORD(error), name);
    MessageBoxW(NULL, text, WSTR("VORTA PrinterPort"), MB_ICONWARNING);
}

// Loads the library when none is loaded. On failure the error and the library's name are
// handed back for the load error box, which is shown only once the semaphore is released.
static BOOL LoadLanguageModule(BOOL withHelpFile, DWORD *error, LPWSTR name) {
    if (g_monitor.langModule != NULL)
        return TRUE;
    WCHAR path[MAX_PATH];
    *error = ERROR_INVALID_NAME;
    if (LanguageLibraryPath(path, name)) {
        g_monitor.langModule = LoadLibraryW(path);
        *error = GetLastError();
    }
    if (g_monitor.langModule == NULL)
        return FALSE;
    if (withHelpFile)
        ZQNGetHelpFileName(g_monitor.helpFile);
    return TRUE;
}

static void UnloadIfUnused(BOOL clearHelpFile) {
    if (g_monitor.langUsers == 0 && g_monitor.langModule != NULL) {
        FreeLibrary(g_monitor.langModule);
        g_monitor.langModule = NULL;
        if (clearHelpFile)
            g_monitor.helpFile[0] = 0;
    }
}

// Counts a user and loads the library when none is loaded; a failed load takes the user back.
static BOOL UseLanguage(BOOL showError, BOOL withHelpFile) {
    WCHAR name[16];
    ZeroMemory(name, sizeof(name));
    DWORD error = ERROR_SUCCESS;
    WaitForSingleObject(g_monitor.langSemaphore, INFINITE);
    g_monitor.langUsers++;
    BOOL ok = LoadLanguageModule(withHelpFile, &error, name);
    if (!ok)
        g_monitor.langUsers--;
    ReleaseSemaphore(g_monitor.langSemaphore, 1, NULL);
    // The box waits for a user, perhaps for good on the spooler's desktop: every other process's
    // print-to-file jobs and messages need the semaphore meanwhile.
    if (!ok && showError)
        LoadErrorBox(error, name);
    return ok;
}

// Takes a user back and frees the library when it was the last.
static void ReleaseLanguage(BOOL clearHelpFile) {
    WaitForSingleObject(g_monitor.langSemaphore, INFINITE);
    if (g_monitor.langUsers > 0)
        g_monitor.langUsers--;
    UnloadIfUnused(clearHelpFile);
    ReleaseSemaphore(g_monitor.langSemaphore, 1, NULL);
}

BOOL UseLanguageLibrary(void) {
    return UseLanguage(FALSE, FALSE);
}

void ReleaseLanguageLibrary(void) {
    ReleaseLanguage(FALSE);
}

BOOL UseLanguageLibraryForUi(BOOL withHelpFile) {
    return UseLanguage(TRUE, withHelpFile);
}

void ReleaseLanguageLibraryForUi(BOOL withHelpFile) {
    ReleaseLanguage(withHelpFile);
}
