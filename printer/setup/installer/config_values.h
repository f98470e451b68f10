// Pure rules of the product key's values.
#pragma once

#include <windows.h>

// A ConfigBlob begins with the FILETIME of the file it was made from. Whether a stored one is
// older than a time: a missing or empty one is, and so is one too short to hold its time (never
// read past its end); an equal or newer one is not.
BOOL ConfigBlobIsOlder(const BYTE *stored, DWORD size, const FILETIME *time);

// A number of the settings file as written there: decimal, an optional sign ("-1" is -1, that
// is 0xFFFFFFFF), blanks around it ignored. FALSE when the text is not wholly such a number
// ("0x1F4", "500 ms") or the number does not fit 32 bits.
BOOL ParseIniNumber(LPCSTR text, DWORD *value);
