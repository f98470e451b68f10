// The one-letter language code of the package's file names ("E" English, "J" Japanese, ...).
#pragma once

#include <windows.h>

WCHAR LanguageLetter(LANGID language);
