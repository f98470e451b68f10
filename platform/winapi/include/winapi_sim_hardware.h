// The machine's hardware description for tests: the read-only tree under
// HKEY_LOCAL_MACHINE\HARDWARE, and builders for the binary layouts found there (resource
// descriptors, resource lists, the PnP BIOS image) written field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

// ---- Resource descriptors ----
// One 16-byte partial descriptor: type, share disposition, flags, then three 32-bit words.
struct PartialResource {
    BYTE type = 0;
    BYTE share = 1; // device exclusive
    WORD flags = 0;
    DWORD data[3] = {0, 0, 0};
};
PartialResource PortResource(DWORD start, DWORD length);                              // type 1
PartialResource InterruptResource(DWORD level, DWORD vector = 0, DWORD affinity = 1); // type 2
PartialResource DmaResource(DWORD channel);                                           // type 4
PartialResource DeviceSpecificResource(DWORD dataSize);                               // type 5

// A full resource descriptor: interface type, bus number, version, revision, the partial
// descriptors, and device-specific data placed after them.
struct FullResourceDescriptor {
    DWORD interfaceType = 1; // ISA
    DWORD busNumber = 0;
    WORD version = 0;
    WORD revision = 0;
    std::vector<PartialResource> partials;
    std::vector<BYTE> deviceSpecific;
};
std::vector<BYTE> DescriptorBytes(const FullResourceDescriptor &descriptor);
// A resource list: the count, then each full descriptor.
std::vector<BYTE> ResourceListBytes(const std::vector<FullResourceDescriptor> &descriptors);

// ---- PnP BIOS ----
// The compressed EISA form of a PnP id such as "PNP0401" (0x0104D041).
DWORD EisaId(const char *id);

// PnP resource data, item by item.
class PnpItems {
  public:
    PnpItems &Irq(WORD mask);                                              // IRQ format, 2 bytes
    PnpItems &Dma(BYTE mask);                                              // DMA format
    PnpItems &IoPort(WORD minBase, WORD maxBase, BYTE align, BYTE length); // I/O port descriptor
    PnpItems &FixedIo(WORD base, BYTE length);                             // fixed I/O port descriptor
    PnpItems &StartDependent();
    PnpItems &EndDependent();
    PnpItems &Vendor(const std::vector<BYTE> &data);
    PnpItems &Small(BYTE tag, const std::vector<BYTE> &data); // any small item, length from data
    PnpItems &Large(BYTE tag, const std::vector<BYTE> &data);
    PnpItems &End(); // end tag with its checksum byte
    PnpItems &Raw(const std::vector<BYTE> &data);
    std::vector<BYTE> bytes;
};

struct PnpNode {
    DWORD productId = 0;
    std::vector<BYTE> resources; // allocated, possible and compatible blocks, each ended
    BYTE handle = 0;
    BYTE typeCode[3] = {7, 1, 1}; // parallel port
    WORD attributes = 0x0180;
};
// The installation check structure ("$PnP", 33 bytes) followed by the nodes.
std::vector<BYTE> PnpBiosImage(const std::vector<PnpNode> &nodes);
// The "Configuration Data" of the PNP BIOS adapter: the image as device-specific data.
FullResourceDescriptor PnpBiosConfiguration(const std::vector<BYTE> &image);

// ---- The HARDWARE tree ----
// Paths are below HKEY_LOCAL_MACHINE and begin with "HARDWARE\".
void PutHardwareKey(const std::u16string &path);
void PutHardwareValue(const std::u16string &path, const std::u16string &name, DWORD type,
                      const std::vector<BYTE> &data);
void PutHardwareString(const std::u16string &path, const std::u16string &name, const std::u16string &text);

inline constexpr char16_t kMultifunctionAdapterKey[] = u"HARDWARE\\DESCRIPTION\\System\\MultifunctionAdapter";
inline constexpr char16_t kResourceMapKey[] = u"HARDWARE\\RESOURCEMAP";

// MultifunctionAdapter\<adapter>\ParallelController\<index> with the port's base address as
// hardware detection records it.
void PutParallelController(int adapter, const std::u16string &index, DWORD base);
// MultifunctionAdapter\<adapter> named "PNP BIOS" with the image as its configuration data.
void PutPnpBios(int adapter, const std::vector<BYTE> &image);
// A resource list under HARDWARE\RESOURCEMAP\<key> (a relative path such as
// "Loader\Parallel"), as REG_RESOURCE_LIST.
void PutResourceMap(const std::u16string &key, const std::u16string &valueName,
                    const std::vector<FullResourceDescriptor> &descriptors);

} // namespace winapi_sim
