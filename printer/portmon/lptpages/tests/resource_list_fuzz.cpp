// Fuzzes the resource-list matcher: the input is a raw resource list as the registry returned
// it; its first byte chooses the IRQ and its second the DMA channel searched for.
#include <cstdint>
#include <cstdlib>

#include "hardware_data.h"
#include "port_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BYTE irq = size > 0 ? data[0] : 0xFF, dma = size > 1 ? data[1] : 0xFF;
    WORD conflicts = 0;
    BOOL found = MatchResourceList(data, (DWORD)size, CONFLICT_KEY(irq, dma), &conflicts);
    if ((found != FALSE) != (conflicts != 0) || (conflicts & ~(CONFLICT_IRQ | CONFLICT_DMA)) != 0)
        abort();
    return 0;
}
