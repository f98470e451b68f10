// Fuzzes the printer tables as the monitor reads them from the registry when it is loaded: the
// values PrtConf and PrtConfYV whole (FILETIME header and scrambled payload, any size, either
// one missing) and the timing values beside them, through the library's process attach.
//
// Input: [flags][PrtConf length u16][PrtConf bytes][PrtConfYV bytes]; flags bit 0 and 1 leave
// PrtConf and PrtConfYV out, bits 2-3 give PortAllocTOut a type and size, bits 4-5 GetPrtIDTime.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "monitor_machine.h"
#include "monitor_state.h"

namespace {

void PutOrDelete(const char16_t *name, bool present, DWORD type, const uint8_t *bytes, size_t size) {
    if (present)
        PutProductValue(name, type, bytes, (DWORD)size);
    else
        DeleteProductValue(name);
}

// A timing value: none, a REG_DWORD, a REG_BINARY of 4 bytes, or a REG_DWORD of 2 bytes.
void PutTiming(const char16_t *name, int choice, const uint8_t *bytes) {
    static const DWORD types[] = {0, REG_DWORD, REG_BINARY, REG_DWORD};
    static const DWORD sizes[] = {0, 4, 4, 2};
    PutOrDelete(name, choice != 0, types[choice], bytes, sizes[choice]);
}

bool TableIsSane(const PrinterTable &table) {
    if (table.count > PRT_MAX_RECORDS || (table.count > 0) != (table.records != nullptr))
        return false;
    for (DWORD i = 0; i < table.count; i++) {
        const PrinterIdentity &r = table.records[i];
        if ((r.mode != 1 && r.mode != 8) || !std::memchr(r.maker, 0, sizeof(r.maker)) ||
            !std::memchr(r.model, 0, sizeof(r.model)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzMachine f(false);
    ForgetMachineRecords(f.machine);
    if (size < 11)
        return 0;
    uint8_t flags = data[0];
    const uint8_t *timing = data + 1; // 4 bytes each
    size_t generalSize = data[9] | data[10] << 8;
    const uint8_t *rest = data + 11;
    size_t restSize = size - 11;
    if (generalSize > restSize)
        generalSize = restSize;
    PutOrDelete(u"PrtConf", !(flags & 1), REG_BINARY, rest, generalSize);
    PutOrDelete(u"PrtConfYV", !(flags & 2), REG_BINARY, rest + generalSize, restSize - generalSize);
    PutTiming(u"PortAllocTOut", (flags >> 2) & 3, timing);
    PutTiming(u"GetPrtIDTime", (flags >> 4) & 3, timing + 4);

    if (MonitorProcessAttach(nullptr)) {
        if (!TableIsSane(g_monitor.generalTable) || !TableIsSane(g_monitor.productTable))
            std::abort();
    }
    MonitorProcessDetach();
    return 0;
}
