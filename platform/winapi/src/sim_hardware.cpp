// The hardware description of the simulated machine (winapi_sim_hardware.h).
#include <winapi_sim_hardware.h>

#include <stdexcept>
#include <string>

#include "registry_internal.h"
#include "text.h"

namespace winapi_sim {

namespace {

// Serializes descriptions of hardware into the byte layouts Windows keeps in the registry, and
// stores them below the machine's HARDWARE key. The small builders produce resources, PnP items
// and node images; DescriptorBytes and ResourceListBytes flatten them with Put16 and Put32, low
// byte first whatever the host's byte order. The writers at the end combine these steps, and each
// passes through PutHardwareValue, which checks the path and creates the key before it stores the
// data.
void Put16(std::vector<BYTE> &out, WORD v) {
    out.push_back((BYTE)v);
    out.push_back((BYTE)(v >> 8));
}
void Put32(std::vector<BYTE> &out, DWORD v) {
    for (int i = 0; i < 4; i++)
        out.push_back((BYTE)(v >> (8 * i)));
}

// Digits are plain ASCII, so widening them one by one is a correct conversion to UTF-16.
std::u16string Number(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

} // namespace

PartialResource PortResource(DWORD start, DWORD length) {
    PartialResource r;
    r.type = 1;
    r.flags = 0x0001; // I/O space
    r.data[0] = start;
    r.data[1] = 0; // high half of the 64-bit start
    r.data[2] = length;
    return r;
}

PartialResource InterruptResource(DWORD level, DWORD vector, DWORD affinity) {
    PartialResource r;
    r.type = 2;
    r.data[0] = level;
    r.data[1] = vector;
    r.data[2] = affinity;
    return r;
}

PartialResource DmaResource(DWORD channel) {
    PartialResource r;
    r.type = 4;
    r.data[0] = channel;
    return r;
}

// The resource carries only the size. The bytes themselves go into deviceSpecific of the
// descriptor, and dataSize has to match their number.
PartialResource DeviceSpecificResource(DWORD dataSize) {
    PartialResource r;
    r.type = 5;
    r.data[0] = dataSize;
    return r;
}

// Fields are written one at a time, so no compiler padding gets in. The fixed head takes 16 bytes:
// 4 + 4 + 2 + 2 and 4 for the number of partials.
std::vector<BYTE> DescriptorBytes(const FullResourceDescriptor &d) {
    std::vector<BYTE> out;
    Put32(out, d.interfaceType);
    Put32(out, d.busNumber);
    Put16(out, d.version);
    Put16(out, d.revision);
    Put32(out, (DWORD)d.partials.size());
    for (const PartialResource &p : d.partials) {
        out.push_back(p.type);
        out.push_back(p.share);
        Put16(out, p.flags);
        for (DWORD w : p.data)
            Put32(out, w);
    }
    // The device-specific bytes follow the last partial directly, so the partial that gives their
    // size belongs at the end of the list.
    out.insert(out.end(), d.deviceSpecific.begin(), d.deviceSpecific.end());
    return out;
}

std::vector<BYTE> ResourceListBytes(const std::vector<FullResourceDescriptor> &descriptors) {
    std::vector<BYTE> out;
    Put32(out, (DWORD)descriptors.size());
    for (const FullResourceDescriptor &d : descriptors) {
        std::vector<BYTE> one = DescriptorBytes(d);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

DWORD EisaId(const char *id) {
    std::string s(id);
    if (s.size() != 7)
        throw std::invalid_argument("a PnP id has three letters and four hex digits: " + s);
    // Each letter takes five bits, A as 1 to Z as 26, so the letters must be upper case. "PNP" is
    // 16, 14, 16, which packs to 0x41D0.
    WORD letters = (WORD)(((s[0] - 'A' + 1) << 10) | ((s[1] - 'A' + 1) << 5) | (s[2] - 'A' + 1));
    unsigned product = (unsigned)std::stoul(s.substr(3), nullptr, 16);
    // Stored as the bytes: letters (big-endian), then the product number (big-endian).
    return (DWORD)(letters >> 8) | ((DWORD)(letters & 0xFF) << 8) | ((DWORD)(product >> 8) << 16) |
           ((DWORD)(product & 0xFF) << 24);
}

PnpItems &PnpItems::Small(BYTE tag, const std::vector<BYTE> &data) {
    // The tag sits above a three-bit length, so the data may have at most seven bytes. Irq, with
    // tag 4 and two bytes, gets the header 0x22.
    bytes.push_back((BYTE)((tag << 3) | (data.size() & 7)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}
PnpItems &PnpItems::Large(BYTE tag, const std::vector<BYTE> &data) {
    // The top bit marks a large item, whose length follows as 16 bits instead of being packed into
    // the header byte.
    bytes.push_back((BYTE)(0x80 | tag));
    Put16(bytes, (WORD)data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}
PnpItems &PnpItems::Irq(WORD mask) {
    return Small(4, {(BYTE)mask, (BYTE)(mask >> 8)});
}
PnpItems &PnpItems::Dma(BYTE mask) {
    return Small(5, {mask, 0});
}
// Seven data bytes, the most a small item can hold, give the header 0x47. Both bases are stored
// low byte first.
PnpItems &PnpItems::IoPort(WORD minBase, WORD maxBase, BYTE align, BYTE length) {
    return Small(
        8, {1, (BYTE)minBase, (BYTE)(minBase >> 8), (BYTE)maxBase, (BYTE)(maxBase >> 8), align, length});
}
PnpItems &PnpItems::FixedIo(WORD base, BYTE length) {
    return Small(9, {(BYTE)base, (BYTE)(base >> 8), length});
}
PnpItems &PnpItems::StartDependent() {
    return Small(6, {});
}
PnpItems &PnpItems::EndDependent() {
    return Small(7, {});
}
PnpItems &PnpItems::Vendor(const std::vector<BYTE> &data) {
    return Small(14, data);
}
PnpItems &PnpItems::End() {
    return Small(15, {0});
}
// Appends the bytes with no header or length, so the caller must supply complete items.
PnpItems &PnpItems::Raw(const std::vector<BYTE> &data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

std::vector<BYTE> PnpBiosImage(const std::vector<PnpNode> &nodes) {
    std::vector<BYTE> out = {'$', 'P', 'n', 'P', 0x10, 0x21};
    // The header is padded with zeros to 33 bytes, the value 0x21 in its sixth byte, and the nodes
    // start right after it.
    out.resize(33, 0);
    for (const PnpNode &n : nodes) {
        // The size counts the whole node, itself included: 2 + 1 + 4 + 3 + 2 = 12 fixed bytes, so
        // 10 bytes of resources give 22.
        Put16(out, (WORD)(12 + n.resources.size()));
        out.push_back(n.handle);
        Put32(out, n.productId);
        out.insert(out.end(), n.typeCode, n.typeCode + 3);
        Put16(out, n.attributes);
        out.insert(out.end(), n.resources.begin(), n.resources.end());
    }
    return out;
}

FullResourceDescriptor PnpBiosConfiguration(const std::vector<BYTE> &image) {
    FullResourceDescriptor d;
    d.interfaceType = 0; // internal
    // The size resource and the data come from the same image, which keeps the two in step.
    d.partials.push_back(DeviceSpecificResource((DWORD)image.size()));
    d.deviceSpecific = image;
    return d;
}

void PutHardwareKey(const std::u16string &path) {
    // The trailing backslash is part of the test, so "HARDWARE" alone is refused along with paths
    // outside the tree. Case does not matter.
    if (!winapi_internal::EqualNoCase(path.substr(0, 9), u"HARDWARE\\"))
        throw std::invalid_argument("not a key of the hardware tree: " + winapi_internal::Utf8FromWide(path));
    winapi_internal::CreateMachineKey(path);
}

void PutHardwareValue(const std::u16string &path, const std::u16string &name, DWORD type,
                      const std::vector<BYTE> &data) {
    PutHardwareKey(path);
    if (!winapi_internal::StoreMachineValue(winapi_internal::CreateMachineKey(path), name, type, data.data(),
                                            (DWORD)data.size()))
        throw std::runtime_error("cannot write the hardware value " + winapi_internal::Utf8FromWide(name));
}

// The zero-filled buffer has room for one more character, so the stored string includes its
// terminator: "PNP BIOS" takes 18 bytes.
void PutHardwareString(const std::u16string &path, const std::u16string &name, const std::u16string &text) {
    std::vector<BYTE> data((text.size() + 1) * 2, 0);
    std::memcpy(data.data(), text.data(), text.size() * 2);
    PutHardwareValue(path, name, REG_SZ, data);
}

void PutParallelController(int adapter, const std::u16string &index, DWORD base) {
    FullResourceDescriptor d;
    // Three ports from base on: 0x378 covers 0x378 to 0x37A.
    d.partials.push_back(PortResource(base, 3));
    PutHardwareValue(std::u16string(kMultifunctionAdapterKey) + u"\\" + Number(adapter) +
                         u"\\ParallelController\\" + index,
                     u"Configuration Data", REG_FULL_RESOURCE_DESCRIPTOR, DescriptorBytes(d));
}

void PutPnpBios(int adapter, const std::vector<BYTE> &image) {
    std::u16string key = std::u16string(kMultifunctionAdapterKey) + u"\\" + Number(adapter);
    PutHardwareString(key, u"Identifier", u"PNP BIOS");
    PutHardwareValue(key, u"Configuration Data", REG_FULL_RESOURCE_DESCRIPTOR,
                     DescriptorBytes(PnpBiosConfiguration(image)));
}

// Unlike the single descriptors above, a resource list begins with a count, so an empty vector
// still stores four zero bytes.
void PutResourceMap(const std::u16string &key, const std::u16string &valueName,
                    const std::vector<FullResourceDescriptor> &descriptors) {
    PutHardwareValue(std::u16string(kResourceMapKey) + u"\\" + key, valueName, REG_RESOURCE_LIST,
                     ResourceListBytes(descriptors));
}

} // namespace winapi_sim
