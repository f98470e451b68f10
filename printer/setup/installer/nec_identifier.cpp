#include "nec_identifier.h"

BOOL IsNecPc98Identifier(const CHAR *identifier, DWORD size) {
    // The value is taken only as far as the bytes read, and always ends in a terminator.
    CHAR text[IDENTIFIER_BYTES];
    DWORD n = size < IDENTIFIER_BYTES ? size : IDENTIFIER_BYTES - 1;
    CopyMemory(text, identifier, n);
    text[n] = 0;
    static const CHAR *const kFamilies[] = {"NEC PC-98", "NEC-J98", "NEC-R98"};
    for (int i = 0; i < 3; i++) {
        CHAR prefix[16];
        int length = lstrlenA(kFamilies[i]);
        if (lstrlenA(text) < length)
            continue;
        lstrcpynA(prefix, text, length + 1);
        if (lstrcmpiA(prefix, kFamilies[i]) == 0)
            return TRUE;
    }
    return FALSE;
}
