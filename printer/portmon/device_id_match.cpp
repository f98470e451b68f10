/*
 * Searches a device ID text for its maker and model values and tests them against table records by
 * prefix. FindPrinterMatch locates the maker value once and hands it to FindInTable for each table
 * in turn, so the general table is read only when the product line gives nothing. A null table
 * counts as one without a match.
 */
#include "device_id_match.h"

namespace {

const CHAR *FindText(const CHAR *text, const CHAR *what) {
    for (; *text != 0; text++) {
        DWORD i = 0;
        while (what[i] != 0 && text[i] == what[i])
            i++;
        if (what[i] == 0)
            return text;
    }
    return NULL;
}

BOOL StartsWith(const CHAR *text, const CHAR *prefix) {
    // An empty prefix fits every text; a text shorter than the prefix fails at its terminator, so
    // nothing is read past it.
    while (*prefix != 0) {
        if (*text != *prefix)
            return FALSE;
        text++;
        prefix++;
    }
    return TRUE;
}

const PrinterIdentity *FindInTable(const PrinterTable *table, const CHAR *idText, const CHAR *makerValue) {
    if (table == NULL)
        return NULL;
    for (DWORD i = 0; i < table->count; i++) {
        const PrinterIdentity *rec = &table->records[i];
        if (!StartsWith(makerValue, rec->maker))
            continue;
        const CHAR *mdl = FindText(idText, "MDL:");
        if (mdl != NULL && StartsWith(mdl + 4, rec->model))
            return rec;
    }
    return NULL;
}

} // namespace

PrinterMatch FindPrinterMatch(const PrinterTable *productLine, const PrinterTable *general,
                              const CHAR *idText) {
    PrinterMatch match = {PRINTER_MATCH_NONE, NULL};
    const CHAR *mfg = FindText(idText, "MFG:");
    if (mfg == NULL)
        return match;
    const CHAR *makerValue = mfg + 4;
    if ((match.record = FindInTable(productLine, idText, makerValue)) != NULL) {
        match.kind = PRINTER_MATCH_PRODUCT_LINE;
    } else if ((match.record = FindInTable(general, idText, makerValue)) != NULL) {
        match.kind = PRINTER_MATCH_GENERAL;
    }
    return match;
}
