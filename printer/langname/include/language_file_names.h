// VKWPLX00: the names of the language-dependent files that match the user's language.
// Each function writes an upper-case file name (at most 12 characters and the terminator) into
// the caller's buffer of at least 13 characters and returns non-zero. A file is named in the
// user's language when it is in the system folder, otherwise in English.
#pragma once

#include <windows.h>

extern "C" {
// The help file, VKWPH?.HLP.
BOOL WINAPI ZQNGetHelpFileName(LPWSTR buffer);
// The language resource library of the port monitor and the settings program, VKWPS?00.DLL.
BOOL WINAPI ZQNGetLanguageDLLName(LPWSTR buffer);
// The uninstaller's language resource library, VKWUU?00.DLL.
BOOL WINAPI ZQNGetLanguageUXDLLName(LPWSTR buffer);
}

// The name of the third one as the uninstaller looks it up at run time.
#define VKWPLX00_GET_LANGUAGE_UX_DLL_NAME "_ZQNGetLanguageUXDLLName@4"
