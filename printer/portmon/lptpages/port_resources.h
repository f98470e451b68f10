// The parallel ports' resource records: what the hardware has (currentPorts), what the product
// key holds (storedPorts), the flags and conflict bits, and the fixed IRQ and DMA choices.
#pragma once

#include <windows.h>
#include <wstr.h>

#define LPT_PORT_COUNT 3

// PortResourceRecord.flags
#define LPTF_PNP_FIXED 0x20        // resources given by the PnP BIOS; the only flag kept in the registry
#define LPTF_CHANGED 0x40          // the port's page holds edits not yet applied
#define LPTF_PNP_DMA_UNUSABLE 0x80 // the PnP BIOS gave a DMA channel above 3

// PortResourceRecord.conflicts
#define CONFLICT_IRQ 0x1
#define CONFLICT_DMA 0x2

// dmaOn bits: 608 "use DMA"; 612, the settings program's second DMA option.
#define DMAON_USE_DMA 0x1
#define DMAON_SECOND_OPTION 0x2

#define LPT_NONE (-1)

typedef struct PortResourceRecord {
    DWORD flags;
    INT ioAddr; // -1: no such port
    INT irq;    // -1: none
    INT dma;    // -1: none
    DWORD dmaOn;
    INT savedIoAddr;
    INT savedIrq;
    INT savedDma;
    INT savedDmaOn;
    WORD conflicts;
} PortResourceRecord;

// A conflict query key: (IRQ << 8) | DMA channel, 0xFF in a byte that is not searched.
#define CONFLICT_KEY(irq, dma) ((WORD)((((irq)&0xFF) << 8) | ((dma)&0xFF)))
#define CONFLICT_KEY_NONE 0xFF

// The choices of the IRQ and DMA dialogs; entry 0 is "none".
#define IRQ_CHOICES 5
#define DMA_CHOICES 4
extern const INT kIrqChoices[IRQ_CHOICES]; // none, 5, 7, 12, 15
extern const INT kDmaChoices[DMA_CHOICES]; // none, 0, 1, 3
