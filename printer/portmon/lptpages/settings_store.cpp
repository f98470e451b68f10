// The LPT%u_* (in use) and CHG%u_* (pending) values of the product key.
#include <language_resource_ids.h>

#include "lpt_store.h"
#include "product_key.h"

// The longest name, such as CHG1_IOADDR, takes 11 characters and the terminating null.
#define VALUE_NAME_CHARS 32

// Indexes kFieldNames, so both must keep the same order.
enum SettingField { FIELD_IOADDR, FIELD_IRQ, FIELD_DMA, FIELD_DMAON, FIELD_FLAGS, FIELD_COUNT };
static LPCWSTR const kFieldNames[FIELD_COUNT] = {WSTR("IOADDR"), WSTR("IRQ"), WSTR("DMA"), WSTR("DMAON"),
                                                 WSTR("FLAGS")};

// portIndex counts from 0 and the names from 1: prefix CHG, index 0 and FIELD_IRQ give CHG1_IRQ.
static void ValueName(LPWSTR name, LPCWSTR prefix, int portIndex, int field) {
    wsprintfW(name, WSTR("%s%u_%s"), prefix, (unsigned)(portIndex + 1), kFieldNames[field]);
}

// The INT fields are handed out as DWORDs, so LPT_NONE is stored as 0xFFFFFFFF and reads back as
// -1. The default case serves FIELD_FLAGS.
static DWORD *FieldOf(PortResourceRecord *record, int field) {
    switch (field) {
    case FIELD_IOADDR:
        return (DWORD *)&record->ioAddr;
    case FIELD_IRQ:
        return (DWORD *)&record->irq;
    case FIELD_DMA:
        return (DWORD *)&record->dma;
    case FIELD_DMAON:
        return &record->dmaOn;
    default:
        return &record->flags;
    }
}

// One 4-byte value. A value that is not a 4-byte REG_DWORD counts as missing, also one too long
// for the buffer: a stray value must not keep both programs from ever showing the sheet, and
// the next write replaces it with a REG_DWORD.
static LSTATUS ReadDword(HKEY key, LPCWSTR name, DWORD *value, DWORD *type) {
    DWORD data = 0, size = sizeof(data);
    LSTATUS r = RegQueryValueExW(key, name, NULL, type, (LPBYTE)&data, &size);
    if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && (*type != REG_DWORD || size != sizeof(data))))
        return ERROR_FILE_NOT_FOUND;
    // Set only on success, so a caller's starting value survives a missing one.
    if (r == ERROR_SUCCESS)
        *value = data;
    return r;
}

// Fills storedPorts from either set of values and returns 0 or the id of an error text. The
// defaults go in first, so they also stand when the key cannot be opened; a read error leaves the
// records partly filled.
UINT ReadLptSettings(LptSettingsState *state, BOOL pending) {
    for (int i = 0; i < LPT_PORT_COUNT; i++) {
        PortResourceRecord *port = &state->storedPorts[i];
        port->flags = 0;
        port->ioAddr = LPT_NONE;
        port->irq = LPT_NONE;
        port->dma = LPT_NONE;
        // The default for a missing DMAON depends on which program shows the sheet.
        port->dmaOn = state->variant->missingDmaOn;
    }
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return IDS_ERR_OPEN;
    LPCWSTR prefix = pending ? WSTR("CHG") : WSTR("LPT");
    for (int i = 0; i < LPT_PORT_COUNT; i++) {
        for (int field = 0; field < FIELD_COUNT; field++) {
            WCHAR name[VALUE_NAME_CHARS];
            ValueName(name, prefix, i, field);
            DWORD value, type;
            LSTATUS r = ReadDword(key, name, &value, &type);
            // The field keeps its default; a port without an IOADDR value therefore stays "no such
            // port".
            if (r == ERROR_FILE_NOT_FOUND)
                continue;
            if (r != ERROR_SUCCESS) {
                RegCloseKey(key);
                return IDS_ERR_READ;
            }
            *FieldOf(&state->storedPorts[i], field) = field == FIELD_FLAGS ? value & LPTF_PNP_FIXED : value;
        }
    }
    RegCloseKey(key);
    return 0;
}

// Brings one port's CHG values in line with the record, writing only what differs. The first
// failure ends the loop, and fields written before it stay written.
UINT WriteLptSettings(LptSettingsState *state, int portIndex, const PortResourceRecord *record) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return IDS_ERR_OPEN;
    // Works on a copy, so the caller's record keeps the flags that are not stored.
    PortResourceRecord wanted = *record;
    wanted.flags &= LPTF_PNP_FIXED;
    BOOL touched = FALSE;
    UINT id = 0;
    for (int field = 0; field < FIELD_COUNT && id == 0; field++) {
        WCHAR name[VALUE_NAME_CHARS];
        ValueName(name, WSTR("CHG"), portIndex, field);
        DWORD present = 0, type = REG_DWORD;
        LSTATUS r = ReadDword(key, name, &present, &type);
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) {
            id = IDS_ERR_READ;
            break;
        }
        BOOL exists = r == ERROR_SUCCESS;
        if (record->ioAddr == LPT_NONE) {
            // No such port: its pending values go.
            if (exists) {
                if (RegDeleteValueW(key, name) != ERROR_SUCCESS)
                    id = IDS_ERR_READ;
                else
                    touched = TRUE;
            }
            continue;
        }
        DWORD datum = *FieldOf(&wanted, field);
        if (field == FIELD_DMAON) {
            // The option bits this program does not own keep what the settings program reads,
            // its default when the value is missing.
            DWORD kept = exists ? present : kSettingsProgramSheet.missingDmaOn;
            DWORD owned = state->variant->ownedDmaOnBits;
            // For a program that owns only bit 0x1, "use DMA" set and no value present, with a
            // default of 2: (1 & 1) | (2 & ~1) = 3.
            datum = (datum & owned) | (kept & ~owned);
        }
        BOOL differs = field == FIELD_FLAGS ? ((present ^ datum) & LPTF_PNP_FIXED) != 0 : present != datum;
        // A missing value is written even if it equals the 0 in present, as FLAGS 0 does.
        if (exists && !differs)
            continue;
        // When exists is FALSE, type may hold the type of a stray value, so REG_DWORD is named
        // outright.
        if (RegSetValueExW(key, name, 0, exists ? type : REG_DWORD, (const BYTE *)&datum, sizeof(datum)) !=
            ERROR_SUCCESS)
            id = IDS_ERR_READ;
        else
            touched = TRUE;
    }
    // Also reached after a failure, so that fields already changed get flushed; an unchanged port
    // causes no flush.
    if (touched)
        RegFlushKey(key);
    RegCloseKey(key);
    return id;
}
