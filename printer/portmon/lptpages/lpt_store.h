// Below the pages: hardware detection, the settings store of the product key and the conflict
// search of the resource map. Each failure comes back as the id of the language library's
// message that tells the user (IDS_ERR_OPEN .. IDS_ERR_LOCK); 0 is success. The PnP BIOS lookup
// and the conflict search never show anything themselves.
#pragma once

#include "lpt_sheet.h"

// Fills currentPorts from the hardware description and the PnP BIOS.
UINT DetectParallelPorts(LptSettingsState *state);
// The base of one parallel controller key (a path below HKEY_LOCAL_MACHINE); -1 when it has no
// "Configuration Data".
UINT ReadControllerIoAddress(LPCWSTR keyPath, INT *base);
// The PnP BIOS configuration data read whole into a global block the caller frees; FALSE when
// there is none or it cannot be read.
BOOL ReadPnpBiosConfigData(HGLOBAL *block, DWORD *size);
// The PnP BIOS lookup for one base: the base handed back (0xFFFF: the BIOS names other ports
// only), the IRQ byte and the DMA byte. FALSE when no PnP BIOS data can be used (the outputs
// are then untouched).
BOOL ReadPnpParallelResources(WORD *base, BYTE *irq, BYTE *dma);

// Fills storedPorts from the CHG%u_* values (pending) or the LPT%u_* values.
UINT ReadLptSettings(LptSettingsState *state, BOOL pending);
// Brings the CHG%u_* values of one port into line with the record, writing only what differs.
UINT WriteLptSettings(LptSettingsState *state, int portIndex, const PortResourceRecord *record);

// Conflict search errors.
#define SEARCH_NO_BUFFER 2
#define SEARCH_NO_LOCK 3
#define SEARCH_NO_KEY 4
#define SEARCH_NO_KEY_INFO 5
#define SEARCH_EMPTY_RAW_VALUE 6
#define RESOURCE_MAP_KEY WSTR("HARDWARE\\RESOURCEMAP")

// Searches the tree below keyPath, depth first, for other devices' claims on the query key's
// IRQ or DMA channel and ORs the bits into conflicts. FALSE with *error set when it failed.
BOOL FindResourceUser(LPCWSTR keyPath, DWORD *error, WORD *conflicts, WORD queryKey);
// The raw resource lists among the values of one key.
BOOL ScanResourceMapKey(LPCWSTR keyPath, DWORD *error, WORD *conflicts, WORD queryKey);
// The message that tells the user about a failed conflict search.
UINT ConflictSearchMessage(DWORD error);
