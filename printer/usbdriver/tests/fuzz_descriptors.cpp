// Fuzzes what the driver reads from a printer while it starts: the configuration descriptor (parsed by
// the driver and the USBD helpers), the string indexes of the device descriptor and the string
// descriptors. Input: 3 string indexes, a 16-bit length and that many configuration bytes, then string
// descriptors each preceded by its byte count.
#include "driver_fixture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5)
        return 0;
    Machine m;
    m.printer.deviceDescriptor = ntsim::UsbPrinter::defaultDeviceDescriptor(data[0], data[1], data[2]);
    size_t configLength = std::min<size_t>(le16(data + 3), size - 5);
    m.printer.configDescriptor.assign(data + 5, data + 5 + configLength);
    size_t pos = 5 + configLength;
    m.printer.strings.clear();
    for (uint8_t index = 0; pos < size; index++) {
        size_t n = std::min<size_t>(data[pos], size - pos - 1);
        m.printer.strings[index].assign(data + pos + 1, data + pos + 1 + n);
        pos += 1 + n;
    }
    m.printer.emptyReadHangs = false;

    if (NT_SUCCESS(m.addAndStart())) {
        std::vector<uint8_t> out(2048);
        size_t got = 0;
        for (const char16_t *name : {u"", u"\\JX", u"\\PV", u"\\PIPE4"}) {
            ntsim::File *f = m.open(name);
            if (f == nullptr)
                continue;
            f->ioctl(IOCTL_USBPRN_GET_STRING_DESCRIPTORS, nullptr, 0, out.data(), (uint32_t)out.size(), &got);
            f->ioctl(IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR, nullptr, 0, out.data(), (uint32_t)out.size(), &got);
            f->write(out.data(), 70, &got);
            f->read(out.data(), 70, &got);
        }
    }
    m.shutdownOrAbort();
    return 0;
}
