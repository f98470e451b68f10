/*
 * Decodes two kinds of binary registry data with byte-wise, little-endian reads. For the PnP BIOS
 * image, ParsePnpBiosNodes walks the device nodes, lets ReadNodeItems collect the resources of
 * each parallel port node, and picks the one for the asked base; PnpResourcesForPort then turns
 * its masks into single numbers. For resource lists, MatchResourceList splits the query key and
 * has ListClaims search once for the IRQ and once for the DMA channel. No state is kept between
 * calls. Positions are 64 bits wide, so a 32-bit length taken from the data cannot wrap around and
 * pass a bounds check.
 */
#include "hardware_data.h"

#include <stdint.h>

#include "port_resources.h"

// Offsets in a full resource descriptor: the 16-byte header, then 16-byte partial descriptors.
#define DESCRIPTOR_HEADER 16
#define PARTIAL_SIZE 16
#define PARTIAL_COUNT_OFFSET 12
// The 16-byte header plus 4 bytes into the first partial descriptor. For a device-specific
// descriptor the same place holds the data size, hence the equal offset below.
#define FIRST_PARTIAL_START 20
#define DEVICE_DATA_SIZE_OFFSET 20
#define DEVICE_DATA_OFFSET 32
#define PARTIAL_DEVICE_SPECIFIC 5 // its data size at offset 4, the data after the descriptor

// The PnP BIOS image: the 33-byte installation check structure, then the device nodes.
#define PNP_CHECK_SIZE 33
#define PNP_NODE_HEADER 12
#define PNP_NODE_ID_OFFSET 3

// Built from single bytes because the fields may lie at odd addresses. The bytes 78 03 give 0x378.
static WORD Read16(const BYTE *p) {
    return (WORD)(p[0] | (p[1] << 8));
}
static DWORD Read32(const BYTE *p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

static BOOL IsParallelBase(WORD base) {
    return base == 0x378 || base == 0x278 || base == 0x3BC;
}

enum NodeRead { NODE_READ, NODE_UNKNOWN_ITEM };

// Reads the items of one node (the three blocks: allocated, possible, compatible); only the
// first, the resources the BIOS allocated, is taken. A field past the node's end ends the node.
static enum NodeRead ReadNodeItems(const BYTE *p, uint64_t len, PnpPortResources *r, BOOL *names) {
    // Counts down at each end tag: 3 is the allocated block, and 0 ends the loop.
    int block = 3;
    uint64_t pos = 0;
    *names = FALSE;
    while (block > 0 && pos < len) {
        BYTE item = p[pos];
        // Bit 7 marks a large item: a tag byte, a 16-bit length and then the data. None of these
        // is decoded, only stepped over.
        if (item & 0x80) {
            if (pos + 3 > len)
                break;
            pos += 3 + (uint64_t)Read16(p + pos + 1);
            continue;
        }
        // A small item keeps its type in bits 3 to 6 and its data length in bits 0 to 2. The tag
        // 0x22 is type 4 with length 2, an IRQ item that takes 3 bytes with its tag.
        BYTE length = item & 7;
        BOOL first = block == 3;
        uint64_t skip;
        switch ((item >> 3) & 0xF) {
        case 1: // PnP version
            skip = 3;
            break;
        case 2: // logical device ID
            skip = 7;
            break;
        case 3: // compatible device ID
            skip = 5;
            break;
        case 4: // IRQ format
            skip = (uint64_t)length + 1;
            if (first) {
                // The tag and both mask bytes must lie inside the node. If they do not, whatever
                // was read before still counts.
                if (pos + 3 > len)
                    return NODE_READ;
                r->irqMask = Read16(p + pos + 1);
                *names = TRUE;
            }
            break;
        case 5: // DMA format
            skip = (uint64_t)length + 1;
            if (first) {
                if (pos + 2 > len)
                    return NODE_READ;
                r->dmaMask = p[pos + 1];
                *names = TRUE;
            }
            break;
        case 6: // start dependent functions
            // The one data byte of this item is optional.
            skip = length == 0 ? 1 : 2;
            break;
        case 7: // end dependent functions
            skip = 1;
            break;
        case 8: // I/O port descriptor: the minimum base
            skip = 8;
            if (first) {
                if (pos + 4 > len)
                    return NODE_READ;
                // Another base still counts as a named resource but leaves ioBase alone. A node
                // with ranges at 0x378 and 0x778 keeps 0x378.
                if (IsParallelBase(Read16(p + pos + 2)))
                    r->ioBase = Read16(p + pos + 2);
                *names = TRUE;
            }
            break;
        case 9: // fixed I/O port descriptor
            skip = 4;
            if (first) {
                if (pos + 3 > len)
                    return NODE_READ;
                if (IsParallelBase(Read16(p + pos + 1)))
                    r->ioBase = Read16(p + pos + 1);
                *names = TRUE;
            }
            break;
        case 14: // vendor defined
            skip = (uint64_t)length + 1;
            break;
        case 15: // end tag
            block--;
            skip = 2;
            break;
        default:
            // The size of an unknown item is not known, so the position of the next one cannot be
            // found.
            return NODE_UNKNOWN_ITEM;
        }
        pos += skip;
    }
    return NODE_READ;
}

BOOL ParsePnpBiosNodes(const BYTE *block, SIZE_T size, WORD askedBase, PnpPortResources *result) {
    static const BYTE signature[4] = {'$', 'P', 'n', 'P'};
    // 36 bytes reach from the descriptor header to the end of the signature, so the reads below
    // need no further check.
    if (block == NULL || size < DEVICE_DATA_OFFSET + 4)
        return FALSE;
    uint64_t dataSize = Read32(block + DEVICE_DATA_SIZE_OFFSET);
    uint64_t end = DEVICE_DATA_OFFSET + dataSize;
    if (end > size || dataSize < 4)
        return FALSE;
    for (int i = 0; i < 4; i++) {
        if (block[DEVICE_DATA_OFFSET + i] != signature[i])
            return FALSE;
    }
    BOOL anyNames = FALSE, found = FALSE;
    PnpPortResources match = {0, 0, 0};
    uint64_t node = DEVICE_DATA_OFFSET + PNP_CHECK_SIZE;
    while (node + 2 <= end) {
        WORD nodeSize = Read16(block + node);
        // Ends the walk but keeps the match found so far. The lower limit also guarantees
        // progress: a node size of 0 would otherwise loop forever.
        if (nodeSize < PNP_NODE_HEADER || node + nodeSize > end)
            break;
        DWORD id = Read32(block + node + PNP_NODE_ID_OFFSET);
        const BYTE *resources = block + node + PNP_NODE_HEADER;
        uint64_t length = nodeSize - PNP_NODE_HEADER;
        // A node whose first item is a large one is passed over completely, so it does not count
        // as naming resources either.
        if ((id == PNP_ID_PARALLEL || id == PNP_ID_ECP_PARALLEL) && !(length > 0 && (resources[0] & 0x80))) {
            PnpPortResources r = {0, 0, 0};
            BOOL names;
            // One undecodable parallel port node rejects the whole image, even if an earlier node
            // matched.
            if (ReadNodeItems(resources, length, &r, &names) == NODE_UNKNOWN_ITEM)
                return FALSE;
            if (names) {
                anyNames = TRUE;
                // The first match wins. When only 0x378 is named and 0x278 is asked for, found
                // stays FALSE while anyNames is TRUE, which gives 0xFFFF below.
                if (!found && r.ioBase == askedBase) {
                    match = r;
                    found = TRUE;
                }
            }
        }
        node += nodeSize;
    }
    if (found) {
        *result = match;
    } else {
        result->ioBase = anyNames ? 0xFFFF : askedBase;
        result->irqMask = 0;
        result->dmaMask = 0;
    }
    return TRUE;
}

void PnpResourcesForPort(const PnpPortResources *resources, WORD *base, BYTE *irq, BYTE *dma) {
    *base = resources->ioBase;
    *irq = 255;
    // The lowest set bit wins: the mask 0x00A0 has bits 5 and 7 and gives IRQ 5.
    for (int bit = 0; bit < 16; bit++) {
        if (resources->irqMask & (1u << bit)) {
            *irq = (BYTE)bit;
            break;
        }
    }
    *dma = 255;
    // The mask 0x0A gives channel 1. The mask 0x20 gives 254, since its lowest bit is 5.
    for (int bit = 0; bit < 8; bit++) {
        if (resources->dmaMask & (1u << bit)) {
            *dma = bit > 3 ? 254 : (BYTE)bit;
            break;
        }
    }
}

INT ControllerBaseFromConfigData(const BYTE *data, DWORD size) {
    if (data == NULL || size < FIRST_PARTIAL_START + 2)
        return LPT_NONE;
    return Read16(data + FIRST_PARTIAL_START);
}

// Whether a partial descriptor of the type claims the value (the low byte of its first word).
static BOOL ListClaims(const BYTE *list, DWORD size, BYTE type, BYTE value) {
    if (list == NULL || size < 4)
        return FALSE;
    DWORD count = Read32(list);
    uint64_t pos = 4;
    for (DWORD i = 0; i < count; i++) {
        // Both counts come from the data and may be far too large. These checks, not the counts,
        // keep the reads inside the list.
        if (pos + DESCRIPTOR_HEADER > size)
            return FALSE;
        DWORD partials = Read32(list + pos + PARTIAL_COUNT_OFFSET);
        pos += DESCRIPTOR_HEADER;
        for (DWORD j = 0; j < partials; j++) {
            if (pos + PARTIAL_SIZE > size)
                return FALSE;
            if (list[pos] == type && list[pos + 4] == value)
                return TRUE;
            // Device-specific data follows its descriptor; the next descriptor comes after it.
            uint64_t data = list[pos] == PARTIAL_DEVICE_SPECIFIC ? Read32(list + pos + 4) : 0;
            // Without adding the data size, the bytes of the device data would be read as
            // descriptors.
            pos += PARTIAL_SIZE + data;
        }
    }
    return FALSE;
}

BOOL MatchResourceList(const BYTE *list, DWORD size, WORD queryKey, WORD *conflicts) {
    // The key 0x07FF asks for IRQ 7 and no DMA channel.
    BYTE irq = HIBYTE(queryKey), dma = LOBYTE(queryKey);
    BOOL found = FALSE;
    // Type 2 is an interrupt descriptor and type 4 a DMA descriptor. Both searches run, so one
    // list can set both flags.
    if (irq != CONFLICT_KEY_NONE && ListClaims(list, size, 2, irq)) {
        *conflicts |= CONFLICT_IRQ;
        found = TRUE;
    }
    if (dma != CONFLICT_KEY_NONE && ListClaims(list, size, 4, dma)) {
        *conflicts |= CONFLICT_DMA;
        found = TRUE;
    }
    return found;
}

BOOL IsRawResourceListName(LPCWSTR name) {
    int n = lstrlenW(name);
    // The length test comes first because name[n - 3] would lie before the start of a shorter
    // name. The comparison is case-sensitive.
    return n > 2 && name[n - 3] == 'R' && name[n - 2] == 'a' && name[n - 1] == 'w';
}
