// Sharing the language resource library (VKWPS?00.DLL) among the threads and processes that
// show the monitor's dialogs and texts, under the language-DLL semaphore ZQNYVRES.
#pragma once

#include "monitor_state.h"

// Opens the language-DLL semaphore for waiting and releasing, or creates it with the shared
// semaphores' descriptor, so that the monitor loaded by another process or account opens it
// too. NULL with the last error when neither is possible.
HANDLE OpenLanguageSemaphore(void);

// The job path's pair: count a user and load the library if none is loaded; FALSE when it
// cannot be loaded (langModule stays null, the user is not counted).
BOOL UseLanguageLibrary(void);
void ReleaseLanguageLibrary(void);

// The user-interface pair of dialogs and message boxes: a failed load shows the load error box.
// withHelpFile: fetch the help file name on load and clear it on the last release.
BOOL UseLanguageLibraryForUi(BOOL withHelpFile);
void ReleaseLanguageLibraryForUi(BOOL withHelpFile);
