// The parallel ports the hardware description lists, with the resources the PnP BIOS gave them.
#include <language_resource_ids.h>

#include "hardware_data.h"
#include "key_paths.h"
#include "lpt_store.h"

#define MULTIFUNCTION_ADAPTER_KEY WSTR("HARDWARE\\DESCRIPTION\\SYSTEM\\MultifunctionAdapter")
#define SUBKEY_NAME_CHARS 260
#define IDENTIFIER_BYTES 260
#define PNP_BIOS_IDENTIFIER WSTR("PNP BIOS")
#define CONFIGURATION_DATA WSTR("Configuration Data")

static void ResetPortRecord(PortResourceRecord *port) {
    port->flags = 0;
    port->ioAddr = LPT_NONE;
    port->irq = LPT_NONE;
    port->dma = LPT_NONE;
    port->dmaOn = 0;
}

// Reads a whole binary value of the size asked before into a new global block. 0, or the
// message id of the failure.
static UINT ReadWholeValue(HKEY key, LPCWSTR name, DWORD needed, HGLOBAL *block, BYTE **data, DWORD *size) {
    *block = NULL;
    *data = NULL;
    *block = GlobalAlloc(GHND, needed != 0 ? needed : 1);
    if (*block == NULL)
        return IDS_ERR_NO_MEMORY;
    *data = (BYTE *)GlobalLock(*block);
    if (*data == NULL) {
        GlobalFree(*block);
        *block = NULL;
        return IDS_ERR_LOCK;
    }
    *size = needed;
    if (RegQueryValueExW(key, name, NULL, NULL, *data, size) != ERROR_SUCCESS) {
        GlobalUnlock(*block);
        GlobalFree(*block);
        *block = NULL;
        *data = NULL;
        return IDS_ERR_READ;
    }
    return 0;
}

UINT ReadControllerIoAddress(LPCWSTR keyPath, INT *base) {
    *base = LPT_NONE;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return IDS_ERR_OPEN;
    DWORD needed = 0;
    LSTATUS r = RegQueryValueExW(key, CONFIGURATION_DATA, NULL, NULL, NULL, &needed);
    if (r == ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return 0;
    }
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) {
        RegCloseKey(key);
        return IDS_ERR_READ;
    }
    HGLOBAL block;
    BYTE *data;
    DWORD size;
    UINT id = ReadWholeValue(key, CONFIGURATION_DATA, needed, &block, &data, &size);
    RegCloseKey(key);
    if (id != 0)
        return id;
    *base = ControllerBaseFromConfigData(data, size);
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
}

// Whether an adapter's Identifier (as read, maybe without its terminator) is "PNP BIOS".
static BOOL IsPnpBiosIdentifier(const BYTE *data, DWORD size) {
    WCHAR text[IDENTIFIER_BYTES / sizeof(WCHAR) + 1];
    DWORD chars = size / sizeof(WCHAR);
    if (chars > IDENTIFIER_BYTES / sizeof(WCHAR))
        chars = IDENTIFIER_BYTES / sizeof(WCHAR);
    CopyMemory(text, data, chars * sizeof(WCHAR));
    text[chars] = 0;
    return lstrcmpiW(text, PNP_BIOS_IDENTIFIER) == 0;
}

BOOL ReadPnpBiosConfigData(HGLOBAL *block, DWORD *size) {
    *block = NULL;
    HKEY adapters;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MULTIFUNCTION_ADAPTER_KEY, 0, KEY_ENUMERATE_SUB_KEYS, &adapters) !=
        ERROR_SUCCESS)
        return FALSE;
    BOOL found = FALSE;
    for (DWORD i = 0;; i++) {
        WCHAR name[SUBKEY_NAME_CHARS];
        DWORD nameChars = SUBKEY_NAME_CHARS;
        LSTATUS r = RegEnumKeyExW(adapters, i, name, &nameChars, NULL, NULL, NULL, NULL);
        if (r == ERROR_NO_MORE_ITEMS) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            break;
        }
        HKEY adapter;
        if (r != ERROR_SUCCESS ||
            RegOpenKeyExW(adapters, name, 0, KEY_QUERY_VALUE, &adapter) != ERROR_SUCCESS)
            break;
        BYTE identifier[IDENTIFIER_BYTES];
        DWORD idSize = IDENTIFIER_BYTES;
        r = RegQueryValueExW(adapter, WSTR("Identifier"), NULL, NULL, identifier, &idSize);
        if (r == ERROR_FILE_NOT_FOUND) {
            RegCloseKey(adapter);
            continue;
        }
        if (r != ERROR_SUCCESS) {
            RegCloseKey(adapter);
            break;
        }
        if (IsPnpBiosIdentifier(identifier, idSize)) {
            BYTE *data;
            DWORD needed = 0;
            r = RegQueryValueExW(adapter, CONFIGURATION_DATA, NULL, NULL, NULL, &needed);
            found = (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) &&
                    ReadWholeValue(adapter, CONFIGURATION_DATA, needed, block, &data, size) == 0;
            if (found)
                GlobalUnlock(*block);
            RegCloseKey(adapter);
            break;
        }
        RegCloseKey(adapter);
    }
    RegCloseKey(adapters);
    return found;
}

BOOL ReadPnpParallelResources(WORD *base, BYTE *irq, BYTE *dma) {
    HGLOBAL block;
    DWORD size;
    if (!ReadPnpBiosConfigData(&block, &size))
        return FALSE;
    BOOL ok = FALSE;
    const BYTE *data = (const BYTE *)GlobalLock(block);
    PnpPortResources resources;
    if (data != NULL && ParsePnpBiosNodes(data, size, *base, &resources)) {
        PnpResourcesForPort(&resources, base, irq, dma);
        ok = TRUE;
    }
    if (data != NULL)
        GlobalUnlock(block);
    GlobalFree(block);
    return ok;
}

// The detected port at one controller subkey: its base and what the PnP BIOS says of it.
static UINT DetectPort(LPCWSTR controllerPath, LPCWSTR name, PortResourceRecord *port) {
    WCHAR path[KEY_PATH_CHARS * 2];
    INT base = LPT_NONE;
    UINT id = IDS_ERR_OPEN;
    if (JoinKeyPath(path, KEY_PATH_CHARS * 2, controllerPath, name))
        id = ReadControllerIoAddress(path, &base);
    if (id != 0)
        return id;
    // A later adapter with the same port number replaces what an earlier one gave.
    ResetPortRecord(port);
    port->ioAddr = base;
    if (base == LPT_NONE)
        return 0;
    WORD pnpBase = LOWORD(base);
    BYTE irq, dma;
    BOOL known = ReadPnpParallelResources(&pnpBase, &irq, &dma);
    // Without PnP BIOS data the base comes back unchanged: the port is taken as fixed too.
    if (pnpBase != 0xFFFF)
        port->flags |= LPTF_PNP_FIXED;
    if (known) {
        port->irq = irq == 255 ? LPT_NONE : irq;
        if (dma == 254) {
            port->dma = LPT_NONE;
            port->flags |= LPTF_PNP_DMA_UNUSABLE;
        } else {
            port->dma = dma == 255 ? LPT_NONE : dma;
        }
        if (irq != 255 && dma != 255)
            port->dmaOn = DMAON_USE_DMA;
    }
    return 0;
}

// The port number of a controller subkey: "0", "1" or "2"; -1 for any other name.
static int ControllerPortIndex(LPCWSTR name) {
    if (name[0] >= '0' && name[0] <= '2' && name[1] == 0)
        return name[0] - '0';
    return -1;
}

// Visits the subkeys of an open key in enumeration order until a visit returns a message id;
// an enumeration that ends in error is IDS_ERR_READ.
typedef UINT (*SubkeyVisit)(LptSettingsState *state, LPCWSTR parent, LPCWSTR name);
static UINT ForEachSubkey(HKEY key, LptSettingsState *state, LPCWSTR parent, SubkeyVisit visit) {
    UINT id = 0;
    for (DWORD i = 0; id == 0; i++) {
        WCHAR name[SUBKEY_NAME_CHARS];
        DWORD nameChars = SUBKEY_NAME_CHARS;
        LSTATUS r = RegEnumKeyExW(key, i, name, &nameChars, NULL, NULL, NULL, NULL);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        id = r == ERROR_SUCCESS ? visit(state, parent, name) : IDS_ERR_READ;
    }
    return id;
}

// One subkey of a ParallelController key: "0", "1" and "2" are the ports LPT1 to LPT3.
static UINT VisitController(LptSettingsState *state, LPCWSTR controllerPath, LPCWSTR name) {
    int index = ControllerPortIndex(name);
    return index >= 0 ? DetectPort(controllerPath, name, &state->currentPorts[index]) : 0;
}

// The ports of one adapter's ParallelController key.
static UINT VisitAdapter(LptSettingsState *state, LPCWSTR, LPCWSTR adapter) {
    WCHAR adapterPath[KEY_PATH_CHARS * 2], controllerPath[KEY_PATH_CHARS * 2];
    HKEY controller;
    if (!JoinKeyPath(adapterPath, KEY_PATH_CHARS * 2, MULTIFUNCTION_ADAPTER_KEY, adapter) ||
        !JoinKeyPath(controllerPath, KEY_PATH_CHARS * 2, adapterPath, WSTR("ParallelController")) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, controllerPath, 0, KEY_ENUMERATE_SUB_KEYS, &controller) !=
            ERROR_SUCCESS)
        return 0; // an adapter without parallel controllers
    UINT id = ForEachSubkey(controller, state, controllerPath, VisitController);
    RegCloseKey(controller);
    return id;
}

UINT DetectParallelPorts(LptSettingsState *state) {
    for (int i = 0; i < LPT_PORT_COUNT; i++)
        ResetPortRecord(&state->currentPorts[i]);
    HKEY adapters;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MULTIFUNCTION_ADAPTER_KEY, 0, KEY_ENUMERATE_SUB_KEYS, &adapters) !=
        ERROR_SUCCESS)
        return IDS_ERR_OPEN;
    UINT id = ForEachSubkey(adapters, state, MULTIFUNCTION_ADAPTER_KEY, VisitAdapter);
    RegCloseKey(adapters);
    return id;
}
