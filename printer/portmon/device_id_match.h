// Looking up a printer's IEEE 1284 device ID ("MFG:" and "MDL:" values) in the printer tables.
#pragma once

#include "printer_tables.h"

typedef enum PrinterMatchKind {
    PRINTER_MATCH_NONE,
    PRINTER_MATCH_PRODUCT_LINE,
    PRINTER_MATCH_GENERAL
} PrinterMatchKind;

typedef struct PrinterMatch {
    PrinterMatchKind kind;
    const PrinterIdentity *record; // the matching record, null for PRINTER_MATCH_NONE
} PrinterMatch;

// Finds the first product-line record, then the first general record, whose maker is a prefix of
// the text after the first "MFG:" and whose model is a prefix of the text after the first "MDL:".
// The comparison is byte-exact. idText is terminated; a text without "MFG:" matches nothing.
PrinterMatch FindPrinterMatch(const PrinterTable *productLine, const PrinterTable *general,
                              const CHAR *idText);
