// Fuzzes device-ID matching: the input's lines before an empty line become table records
// ("maker|model"), the rest is the device ID text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_id_match.h"

// Checks two rules for any input: a match points at a record inside the tables and no match gives
// null, and nothing matches an ID without "MFG:".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    // Without an empty line there are no records and the whole input is the ID.
    size_t split = input.find("\n\n");
    std::string tableText = split == std::string::npos ? "" : input.substr(0, split);
    std::string id = split == std::string::npos ? input : input.substr(split + 2);

    std::vector<PrinterIdentity> records;
    size_t pos = 0;
    while (pos < tableText.size() && records.size() < PRT_MAX_RECORDS) {
        size_t end = tableText.find('\n', pos);
        std::string line = tableText.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? tableText.size() : end + 1;
        size_t bar = line.find('|');
        PrinterIdentity r = {};
        r.mode = records.size() % 2 ? 8 : 1;
        // A line without a bar is all maker: bar is npos, so substr takes the whole line, and the
        // model stays empty.
        std::string maker = line.substr(0, bar).substr(0, PRT_MAX_MAKER);
        std::string model = bar == std::string::npos ? "" : line.substr(bar + 1).substr(0, PRT_MAX_MODEL);
        // Copies up to the first NUL in the line, terminator included. The cut above keeps the
        // length within the maximum.
        memcpy(r.maker, maker.c_str(), strlen(maker.c_str()) + 1);
        memcpy(r.model, model.c_str(), strlen(model.c_str()) + 1);
        records.push_back(r);
    }
    // Both tables are slices of one vector, so one range check covers them: 5 records give 2
    // product and 3 general ones. The vector must not grow from here on.
    size_t half = records.size() / 2;
    PrinterTable product = {records.data(), (DWORD)half};
    PrinterTable general = {records.data() + half, (DWORD)(records.size() - half)};
    PrinterMatch m = FindPrinterMatch(&product, &general, id.c_str());
    if (m.kind == PRINTER_MATCH_NONE
            ? m.record != nullptr
            : (m.record < records.data() || m.record >= records.data() + records.size()))
        abort();
    if (m.kind != PRINTER_MATCH_NONE && id.find("MFG:") == std::string::npos)
        abort();
    return 0;
}
