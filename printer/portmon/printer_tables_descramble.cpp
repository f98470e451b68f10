// Unscrambling of a printer table payload. The payload is laid out as
//   body (n-9 bytes) | check byte of the body | scrambled inner key (8 bytes)
// and every record of the body is scrambled a second time, byte by byte, with its own keys.
#include "printer_tables.h"
#include "printer_table_keys.h"

namespace {

// One cyclic key: each use takes the next character.
struct KeyCursor {
    const char *text;
    DWORD length;
    DWORD pos;
    BYTE next() {
        BYTE c = (BYTE)text[pos];
        pos = (pos + 1) % length;
        return c;
    }
};

KeyCursor MakeKey(const char *text, DWORD length) {
    return KeyCursor{text, length, 0};
}

// Reads one record byte; fails when the body ends first.
BOOL DecodeByte(const BYTE *body, DWORD end, DWORD *pos, KeyCursor *key, BYTE *out) {
    if (*pos >= end)
        return FALSE;
    *out = (BYTE) ~(body[*pos] ^ key->next());
    (*pos)++;
    return TRUE;
}

// Reads a check byte and a padded string field: the characters and their terminator, then
// padding up to the next multiple of 8 (1 to 8 bytes), skipped up to the end of the body at most.
// The text must fit maxChars.
BOOL DecodeStringField(const BYTE *body, DWORD end, DWORD *pos, KeyCursor *checkKey, KeyCursor *textKey,
                       CHAR *text, DWORD maxChars) {
    BYTE check;
    if (!DecodeByte(body, end, pos, checkKey, &check))
        return FALSE;
    DWORD k = 0;
    BYTE sum = 0;
    for (;;) {
        BYTE c;
        if (!DecodeByte(body, end, pos, textKey, &c))
            return FALSE;
        k++;
        if (c == 0)
            break;
        if (k > maxChars)
            return FALSE; // longer than the record can hold: the table is damaged
        text[k - 1] = (CHAR)c;
        sum = (BYTE)(sum + c);
    }
    text[k - 1] = 0;
    if (sum != check)
        return FALSE;
    // Padding that runs past the body is no damage: only the characters and their check must lie
    // inside it. A field after such padding finds the body ended and is refused.
    DWORD padding = (k / 8 + 1) * 8 - k;
    *pos = end - *pos < padding ? end : *pos + padding;
    return TRUE;
}

} // namespace

BOOL DescramblePrinterTable(BYTE *payload, DWORD n, PrinterIdentity *records, DWORD capacity, DWORD *count) {
    *count = 0;
    if (payload == NULL || n < PRT_MIN_PAYLOAD) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const DWORD end = n - 9; // first byte after the body: the check byte

    KeyCursor payloadKey = MakeKey(PRT_PAYLOAD_KEY, sizeof(PRT_PAYLOAD_KEY) - 1);
    BYTE inner[8];
    for (DWORD j = 0; j < 8; j++)
        inner[j] = (BYTE)(payload[n - 8 + j] ^ payloadKey.next());

    payloadKey.pos = 0;
    BYTE sum = 0;
    for (DWORD i = 0; i < end; i++) {
        payload[i] = (BYTE)(payload[i] ^ inner[i % 8] ^ payloadKey.next());
        sum = (BYTE)(sum + payload[i]);
    }
    if (payload[end] != sum) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }

    KeyCursor makerKey = MakeKey(PRT_MAKER_KEY, sizeof(PRT_MAKER_KEY) - 1);
    KeyCursor modelKey = MakeKey(PRT_MODEL_KEY, sizeof(PRT_MODEL_KEY) - 1);
    KeyCursor modeKey = MakeKey(PRT_MODE_KEY, sizeof(PRT_MODE_KEY) - 1);
    KeyCursor checkKey = MakeKey(PRT_CHECK_KEY, sizeof(PRT_CHECK_KEY) - 1);

    DWORD pos = 0;
    DWORD found = 0;
    while (pos < end) {
        if (found >= capacity) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        PrinterIdentity *rec = &records[found];
        BYTE mode;
        if (!DecodeStringField(payload, end, &pos, &checkKey, &modelKey, rec->model, PRT_MAX_MODEL) ||
            !DecodeByte(payload, end, &pos, &modeKey, &mode) ||
            !DecodeStringField(payload, end, &pos, &checkKey, &makerKey, rec->maker, PRT_MAX_MAKER)) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        rec->mode = mode != 0 ? 8 : 1;
        found++;
    }
    *count = found;
    return TRUE;
}
