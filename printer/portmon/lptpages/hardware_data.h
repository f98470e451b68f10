// Reading the binary data of the hardware description: the PnP BIOS image, the base address of
// a parallel controller, and the resource lists of the resource map. Pure functions over the
// bytes a registry read returned; every read stays inside that length, and data that does not
// hold together is no data (or no match).
#pragma once

#include <windows.h>

// The PnP BIOS lookup's result for one base address.
typedef struct PnpPortResources {
    WORD ioBase;  // 0x378, 0x278 or 0x3BC from the node's I/O items; 0 when none
    WORD irqMask; // bit n: IRQ n
    BYTE dmaMask; // bit n: DMA channel n
} PnpPortResources;

#define PNP_ID_PARALLEL 0x0004D041     // PNP0400
#define PNP_ID_ECP_PARALLEL 0x0104D041 // PNP0401

// Walks the parallel-port nodes of the PnP BIOS configuration data (a full resource descriptor
// whose device-specific data is the PnP BIOS image) for the node of askedBase. FALSE when the
// data is not a PnP BIOS image or a node holds an item the lookup does not know. Otherwise:
// the first node that names resources and has askedBase; askedBase with empty masks when no
// node names resources; base 0xFFFF with empty masks when nodes name resources but none has
// askedBase.
BOOL ParsePnpBiosNodes(const BYTE *block, SIZE_T size, WORD askedBase, PnpPortResources *result);

// The lookup's answer: the base, the lowest IRQ of the mask (255: none) and the lowest DMA
// channel (255: none, 254: a channel above 3).
void PnpResourcesForPort(const PnpPortResources *resources, WORD *base, BYTE *irq, BYTE *dma);

// The base address in a parallel controller's "Configuration Data": the low 16 bits of the
// first partial descriptor's start; -1 when the data is too short to hold it.
INT ControllerBaseFromConfigData(const BYTE *data, DWORD size);

// Whether another device's resource list claims the IRQ or DMA channel of the conflict query
// key (a byte 0xFF is not searched); ORs CONFLICT_IRQ / CONFLICT_DMA into conflicts and tells
// whether this list matched. The data size of a device-specific descriptor (type 5) is skipped
// with it.
BOOL MatchResourceList(const BYTE *list, DWORD size, WORD queryKey, WORD *conflicts);

// Value names of the resource map that hold raw resource lists: longer than 2 characters and
// ending in "Raw" (".Raw", "Raw"); ".Translated" lists are not searched.
BOOL IsRawResourceListName(LPCWSTR name);
