// The printer tables: records of maker and model prefixes with a transfer mode, unscrambled
// from the registry values PrtConf (general table) and PrtConfYV (product-line table).
#pragma once

#include <windows.h>
#include <wstr.h>

#define PRT_MAX_MAKER 50    // characters of a maker prefix, terminator not counted
#define PRT_MAX_MODEL 52    // characters of a model prefix, terminator not counted
#define PRT_MAX_RECORDS 255 // records of one table
#define PRT_CONFIG_HEADER 8 // the FILETIME in front of the scrambled payload
#define PRT_MIN_PAYLOAD 9   // check byte and inner key

typedef struct PrinterIdentity {
    INT mode; // transfer mode 8 or 1
    CHAR maker[PRT_MAX_MAKER + 1];
    CHAR model[PRT_MAX_MODEL + 1];
} PrinterIdentity;

typedef struct PrinterTable {
    PrinterIdentity *records; // process heap; null when the table is empty or not loaded
    DWORD count;
} PrinterTable;

// Unscrambles a table payload of n bytes in place and stores its records, in stored order, into
// records[0..capacity). FALSE with ERROR_INVALID_DATA when the payload is shorter than 9 bytes,
// its check byte or a record's check byte does not match, a check byte, character or mode byte
// lies past the body (padding may), a maker or model is longer than the record can hold, or there
// are more than capacity records.
BOOL DescramblePrinterTable(BYTE *payload, DWORD n, PrinterIdentity *records, DWORD capacity, DWORD *count);

// Reads PrtConf and PrtConfYV from the product key into the two tables of the shared data.
// FALSE (the monitor then refuses to load) when the key or a value is missing or damaged.
BOOL LoadPrinterTables(void);

// Frees both tables.
void FreePrinterTables(void);

// Reads PortAllocTOut and GetPrtIDTime, keeping the defaults for what cannot be read.
void LoadPortTimingSettings(DWORD *portAllocTimeout, DWORD *idTime);
