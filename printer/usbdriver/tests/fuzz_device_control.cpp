// Fuzzes device-control requests from a program: which handle, which code, the input bytes and the
// output length, and the printer's answers to the requests that read from it. Input: handle choice,
// device flags, answer bytes, then requests of [code index][input length][output length (2)][input].
#include "driver_fixture.h"

#include <cstdlib>

// The fuzz input picks a code by its position here, so inserting or reordering entries changes
// what saved inputs do; new codes belong at the end.
static const uint32_t kCodes[] = {IOCTL_USBPRN_GET_VERSION,
                                  IOCTL_USBPRN_GET_TIMEOUTS,
                                  IOCTL_USBPRN_SET_TIMEOUTS,
                                  IOCTL_USBPRN_GET_PAIR_COUNTER,
                                  IOCTL_USBPRN_GET_ALLOC_COUNTS,
                                  IOCTL_USBPRN_GET_FREE_COUNTS,
                                  IOCTL_USBPRN_GET_MODE,
                                  IOCTL_USBPRN_SET_MODE,
                                  IOCTL_USBPRN_SET_TIMEOUT_STATUS,
                                  IOCTL_USBPRN_SET_FLAG,
                                  IOCTL_USBPRN_RESET_PIPE,
                                  IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR,
                                  IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR,
                                  IOCTL_USBPRN_GET_STRING_DESCRIPTORS,
                                  IOCTL_USBPRN_GET_DEVICE_STATUS,
                                  IOCTL_USBPRN_GET_DEVICE_FLAGS,
                                  IOCTL_USBPRN_GET_PAIR_STATUS,
                                  IOCTL_USBPRN_SET_PAIR_VALUE,
                                  IOCTL_USBPRN_READ_BLOCK,
                                  IOCTL_USBPRN_GET_LAST_WRITE,
                                  IOCTL_USBPRN_RESET_PAIR_COUNTER,
                                  IOCTL_USBPRN_VENDOR_60,
                                  IOCTL_USBPRN_VENDOR_61,
                                  IOCTL_USBPRN_VENDOR_62,
                                  IOCTL_USBPRN_VENDOR_63,
                                  IOCTL_USBPRN_VENDOR_64,
                                  IOCTL_USBPRN_VENDOR_65,
                                  IOCTL_USBPRN_VENDOR_70,
                                  IOCTL_USBPRN_VENDOR_71,
                                  IOCTL_USBPRN_VENDOR_72,
                                  IOCTL_USBPRN_VENDOR_7F};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Byte 0 picks the handle, byte 1 gives the device flags and bytes 2 to 5 the answer. Six
    // bytes alone are valid input: no request is sent, but the closing write and read still run.
    if (size < 6)
        return 0;
    Machine m;
    m.printer.deviceFlags = data[1];
    std::vector<uint8_t> answer(data + 2, data + 6);
    for (uint8_t request : {0x05, 0x62, 0x64, 0x71})
        m.printer.vendorInAnswers[request] = answer;
    m.printer.emptyReadHangs = false;
    if (NT_SUCCESS(m.addAndStart())) {
        static const char16_t *names[] = {u"", u"\\JX", u"\\PV", u"\\PIPE4"};
        ntsim::File *f = m.open(names[data[0] % 4]);
        size_t pos = 6;
        // Requiring four bytes for the request header also keeps the subtraction size - pos - 4
        // below from wrapping around.
        while (f != nullptr && pos + 4 <= size) {
            uint8_t pick = data[pos];
            // An index past the table makes up a code instead, so unlisted codes are tried too:
            // 0x40 gives 0x220000 | 0x100 = 0x220100.
            uint32_t code =
                pick < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[pick] : 0x220000u | (uint32_t)pick << 2;
            // A request cut off by the end of the input is sent with the bytes that are left.
            size_t inLength = std::min<size_t>(data[pos + 1], size - pos - 4);
            uint32_t outLength = le16(data + pos + 2) % 1200;
            // The extra byte keeps out.data() pointing at real storage when the output length is
            // 0.
            std::vector<uint8_t> out(outLength + 1);
            size_t got = 0;
            f->ioctl(code, data + pos + 4, (uint32_t)inLength, out.data(), outLength, &got);
            // A count above the output length would make the caller read past its buffer, so it
            // ends the run as a failure.
            if (got > outLength)
                std::abort();
            // Each round moves on by at least the four header bytes, so the loop ends even when
            // the input length is 0.
            pos += 4 + inLength;
        }
        if (f != nullptr) {
            uint8_t bytes[100] = {};
            size_t got = 0;
            // Data waits on the read pipe of both pairs, so the read finds some whether the handle
            // is for \JX or \PV. The transfers come last so that they run under whatever modes and
            // time-outs the requests above have set.
            m.printer.queueRead(1, {1, 2, 3});
            m.printer.queueRead(3, {1, 2, 3});
            f->write(bytes, sizeof(bytes), &got);
            f->read(bytes, sizeof(bytes), &got);
        }
    }
    // Reached after a failed start as well, so the clean-up of a start that gave up halfway is
    // checked too.
    m.shutdownOrAbort();
    return 0;
}
