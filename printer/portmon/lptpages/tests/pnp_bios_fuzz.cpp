// Fuzzes the PnP BIOS lookup: the input is the adapter's configuration data as the registry
// returned it; the first two bytes choose the asked base.
#include <cstdint>
#include <cstdlib>

#include "hardware_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const WORD bases[] = {0x378, 0x278, 0x3BC, 0x3F8};
    WORD base = size > 0 ? bases[data[0] & 3] : 0x378;
    PnpPortResources r;
    if (ParsePnpBiosNodes(data, size, base, &r)) {
        WORD handed;
        BYTE irq, dma;
        PnpResourcesForPort(&r, &handed, &irq, &dma);
        if (handed != base && handed != 0xFFFF)
            abort();
        if ((irq > 15 && irq != 255) || (dma > 3 && dma != 254 && dma != 255))
            abort();
    }
    return 0;
}
