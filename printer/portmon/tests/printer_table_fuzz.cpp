// Fuzzes the printer-table unscrambler. An input whose first byte is odd is taken as a whole
// payload; otherwise the rest is taken as a body and given a valid check byte and inner key, so
// that the record parser behind the checksum is reached too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printer_table_writer.h"
#include "printer_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> payload;
    if (data[0] & 1)
        payload.assign(data + 1, data + size);
    else
        payload = WrapTableBody(std::vector<uint8_t>(data + 1, data + size));
    static PrinterIdentity records[PRT_MAX_RECORDS];
    DWORD count = 0;
    if (DescramblePrinterTable(payload.data(), (DWORD)payload.size(), records, PRT_MAX_RECORDS, &count)) {
        if (count > PRT_MAX_RECORDS)
            abort();
        for (DWORD i = 0; i < count; i++) {
            if (strlen(records[i].maker) > PRT_MAX_MAKER || strlen(records[i].model) > PRT_MAX_MODEL ||
                (records[i].mode != 1 && records[i].mode != 8))
                abort();
        }
    }
    return 0;
}
