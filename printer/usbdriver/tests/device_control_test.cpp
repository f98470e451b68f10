// Every device-control code with good and bad input.
#include "test_util.h"

using ntsim::UsbLogEntry;

namespace {
// One device-control result. Since out is cut to the bytes the driver reported, comparing it with
// an expected vector checks the reported count along with the contents.
struct Answer {
    NTSTATUS status;
    size_t information;
    std::vector<uint8_t> out;
};
} // namespace

// Opens \JX before each test, and calls without an explicit handle go through it. Tests that need
// another pipe pair, or a handle with no pair, open their own file on the same machine and pass it
// to the static overload.
class DeviceControlTest : public DriverTest {
  protected:
    ntsim::File *jx = nullptr;
    void SetUp() override { jx = startAndOpen(u"\\JX"); }
    static Answer call(ntsim::File *f, uint32_t code, std::vector<uint8_t> in, uint32_t outLength) {
        Answer a{};
        // The 0xAA fill makes stale bytes visible: a driver that reports more than it wrote
        // returns 0xAA where the tests expect data or 0.
        a.out.assign(outLength, 0xAA);
        a.status = f->ioctl(code, in.data(), (uint32_t)in.size(), a.out.data(), outLength, &a.information);
        // The smaller of the two lengths keeps resize from growing the buffer with made-up zeros.
        // The count in information stays as reported, so a test can still see one that is too
        // large.
        a.out.resize(std::min<size_t>(a.information, outLength));
        return a;
    }
    Answer call(uint32_t code, std::vector<uint8_t> in, uint32_t outLength) {
        return call(jx, code, in, outLength);
    }
};

// The version is little-endian 0x0175. An output of 2 bytes gets the 16-bit form and one of 8
// bytes gets 4 bytes with a zero upper half, while 0 or 1 byte is refused with nothing returned.
TEST_F(DeviceControlTest, VersionIs0x175In16Or32Bits) {
    auto a = call(IOCTL_USBPRN_GET_VERSION, {}, 2);
    EXPECT_EQ(STATUS_SUCCESS, a.status);
    EXPECT_EQ((std::vector<uint8_t>{0x75, 0x01}), a.out);
    a = call(IOCTL_USBPRN_GET_VERSION, {}, 8);
    EXPECT_EQ((std::vector<uint8_t>{0x75, 0x01, 0, 0}), a.out);
    for (uint32_t out : {0u, 1u}) {
        a = call(IOCTL_USBPRN_GET_VERSION, {}, out);
        EXPECT_EQ(STATUS_INVALID_PARAMETER, a.status);
        EXPECT_EQ(0u, a.information);
    }
}

// The record is eight little-endian 32-bit words. The first four hold milliseconds, read before
// write and per-byte before constant within each, and the last four hold the microsecond parts in
// the same order. Pipes[1] is the read side and Pipes[0] the write side.
TEST_F(DeviceControlTest, TimeoutsReadBackAndAreClampedWhenSet) {
    auto a = call(IOCTL_USBPRN_GET_TIMEOUTS, {}, 32);
    ASSERT_EQ(32u, a.information);
    EXPECT_EQ(
        (std::vector<uint32_t>{1, 1000, 1, 1000, 0, 0, 0, 0}),
        (std::vector<uint32_t>{le32(&a.out[0]), le32(&a.out[4]), le32(&a.out[8]), le32(&a.out[12]),
                               le32(&a.out[16]), le32(&a.out[20]), le32(&a.out[24]), le32(&a.out[28])}));
    // The copy is cut at the output length even in the middle of a word, so 5 bytes is a valid
    // size here.
    EXPECT_EQ(5u, call(IOCTL_USBPRN_GET_TIMEOUTS, {}, 5).information);

    // Mode 2 is set first because the values expected below are those of that mode: a read
    // constant of 5000 ms is raised to 60000, and the 3 ms per byte for reads becomes 0.
    uint8_t mode = 2;
    ASSERT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_MODE, {mode}, 0).status);
    // Eight bytes: read per-byte 3 ms, read constant 5000 ms; all the rest becomes 0.
    EXPECT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_TIMEOUTS, {3, 0, 0, 0, 0x88, 0x13, 0, 0}, 0).status);
    PDEVICE_EXTENSION ext = m->ext();
    EXPECT_EQ(60000u, ext->Pipes[1].ConstantMs);
    EXPECT_EQ(0u, ext->Pipes[1].PerByteMs);
    EXPECT_EQ(0u, ext->Pipes[0].ConstantMs);
    EXPECT_EQ(0u, ext->Pipes[0].PerByteMs);

    // Starts from zeros so that the fields set below are the sole non-zero input. Word 1 begins at
    // byte 4, word 4 at byte 16 and word 7 at byte 28.
    std::vector<uint8_t> record(32, 0);
    record[4] = 0x10; // read constant 0x27100 ms (above 60000: kept)
    record[5] = 0x71;
    record[6] = 0x02;
    record[16] = 0x88, record[17] = 0x13; // 5000 us -> 999
    record[28] = 0xE6, record[29] = 0x03; // 998 us stays
    EXPECT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_TIMEOUTS, record, 0).status);
    // Bytes 0x10, 0x71, 0x02 read little-endian are 0x27110, or 160016 ms. That is already above
    // the 60000 floor, so it comes through unchanged.
    EXPECT_EQ(0x27110u, ext->Pipes[1].ConstantMs);
    EXPECT_EQ(999u, ext->Pipes[1].PerByteUs);
    EXPECT_EQ(998u, ext->Pipes[0].ConstantUs);
}

// Uses two handles that belong to no pipe pair, so each call has a bad handle and some also have a
// bad length. The length error must win: GET_LAST_WRITE with 3 bytes gives
// STATUS_INVALID_PARAMETER, and with 4 bytes STATUS_INVALID_HANDLE. SET_TIMEOUTS passes the length
// check with a single byte.
TEST_F(DeviceControlTest, LengthsAreCheckedBeforeThePipe) {
    ntsim::File *device = m->open(u"");
    ntsim::File *pipe4 = m->open(u"\\PIPE4");
    struct {
        uint32_t code;
        size_t in;
        uint32_t out;
        NTSTATUS expected;
    } cases[] = {
        {IOCTL_USBPRN_SET_TIMEOUTS, 0, 0, STATUS_INVALID_PARAMETER},
        {IOCTL_USBPRN_SET_TIMEOUTS, 1, 0, STATUS_INVALID_HANDLE},
        {IOCTL_USBPRN_GET_TIMEOUTS, 0, 0, STATUS_INVALID_PARAMETER},
        {IOCTL_USBPRN_GET_TIMEOUTS, 0, 32, STATUS_INVALID_HANDLE},
        {IOCTL_USBPRN_GET_LAST_WRITE, 0, 3, STATUS_INVALID_PARAMETER},
        {IOCTL_USBPRN_GET_LAST_WRITE, 0, 4, STATUS_INVALID_HANDLE},
        {IOCTL_USBPRN_GET_PAIR_STATUS, 0, 2, STATUS_INVALID_HANDLE},
        {IOCTL_USBPRN_GET_PAIR_COUNTER, 0, 2, STATUS_INVALID_HANDLE},
        {IOCTL_USBPRN_SET_PAIR_VALUE, 1, 0, STATUS_INVALID_PARAMETER},
        {IOCTL_USBPRN_SET_PAIR_VALUE, 2, 0, STATUS_INVALID_HANDLE},
        {IOCTL_USBPRN_RESET_PAIR_COUNTER, 0, 0, STATUS_INVALID_HANDLE},
    };
    for (ntsim::File *f : {device, pipe4}) {
        for (auto c : cases) {
            auto a = call(f, c.code, std::vector<uint8_t>(c.in, 0), c.out);
            EXPECT_EQ(c.expected, a.status) << std::hex << c.code;
            EXPECT_EQ(0u, a.information);
        }
    }
    // A refused call must not reach the printer. On a \JX handle, for example, the status and
    // counter codes would have sent requests 0x01 and 0x12.
    EXPECT_TRUE(vendor(0x01).empty());
    EXPECT_TRUE(vendor(0x11).empty());
    EXPECT_TRUE(vendor(0x12).empty());
    EXPECT_TRUE(vendor(0x02).empty());
}

// The output length picks the form of the answer: 2 or 3 bytes get the 16-bit value, 4 or more get
// it widened to 32 bits with a zero upper half. One byte is an error, but that is found after the
// printer has been asked.
TEST_F(DeviceControlTest, SixteenBitAnswersDependOnTheOutputLength) {
    m->printer.pairCounter[0] = 0x1234;
    m->printer.deviceFlags = 0xBEEF;
    m->printer.deviceStatus = 0x0003;
    m->printer.pairStatus[0] = 0x0042;
    struct {
        uint32_t code;
        uint8_t request; // vendor request sent, 0xFF: GET_STATUS
        uint16_t value;
    } codes[] = {{IOCTL_USBPRN_GET_PAIR_COUNTER, 0x12, 0x1234},
                 {IOCTL_USBPRN_GET_DEVICE_FLAGS, 0x00, 0xBEEF},
                 {IOCTL_USBPRN_GET_DEVICE_STATUS, 0xFF, 0x0003},
                 {IOCTL_USBPRN_GET_PAIR_STATUS, 0x01, 0x0042}};
    for (auto c : codes) {
        for (uint32_t out : {1u, 2u, 3u, 4u, 16u}) {
            // The log keeps growing through both loops, so each call is measured by the
            // difference. GET_STATUS is a standard USB request with its own kind of log entry,
            // which is why it is not counted through vendor().
            size_t before = c.request == 0xFF ? m->printer.entries(UsbLogEntry::GetStatus).size()
                                              : vendor(c.request).size();
            auto a = call(c.code, {}, out);
            size_t after = c.request == 0xFF ? m->printer.entries(UsbLogEntry::GetStatus).size()
                                             : vendor(c.request).size();
            EXPECT_EQ(before + 1, after) << "the printer is asked even for a 1-byte output";
            // Must leave the iteration here, because a 1-byte output cannot hold the 16-bit value
            // that le16 reads below.
            if (out == 1) {
                EXPECT_EQ(STATUS_INVALID_PARAMETER, a.status);
                continue;
            }
            EXPECT_EQ(STATUS_SUCCESS, a.status);
            EXPECT_EQ(out >= 4 ? 4u : 2u, a.information);
            EXPECT_EQ(c.value, le16(a.out.data()));
            if (out >= 4) {
                EXPECT_EQ(0, le16(a.out.data() + 2));
            }
        }
    }
    // A failure from the printer is passed on as the status of the call, with no bytes reported
    // even though the output was large enough.
    m->printer.vendorFailures[0x12] = {STATUS_UNSUCCESSFUL};
    auto a = call(IOCTL_USBPRN_GET_PAIR_COUNTER, {}, 4);
    EXPECT_EQ(STATUS_UNSUCCESSFUL, a.status);
    EXPECT_EQ(0u, a.information);
}

// The same code turns into a different vendor request for each pair: the status code sends 0x01
// for \JX but 0x03 for \PV, and the counter code 0x12 or 0x14. Values set through one handle must
// land in that handle's pair.
TEST_F(DeviceControlTest, PairRequestsFollowTheHandlesPair) {
    ntsim::File *pv = m->open(u"\\PV");
    ASSERT_EQ(STATUS_SUCCESS, call(pv, IOCTL_USBPRN_GET_PAIR_STATUS, {}, 2).status);
    EXPECT_EQ(1u, vendor(0x03).size());
    ASSERT_EQ(STATUS_SUCCESS, call(pv, IOCTL_USBPRN_SET_PAIR_VALUE, {0x34, 0x12}, 0).status);
    EXPECT_EQ(0x1234, m->printer.pairValue[1]);
    // The value is the first two bytes, little-endian, so 0x78, 0x56 gives 0x5678 and the third
    // byte is ignored.
    ASSERT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_PAIR_VALUE, {0x78, 0x56, 0x99}, 0).status);
    EXPECT_EQ(0x5678, m->printer.pairValue[0]);
    ASSERT_EQ(STATUS_SUCCESS, call(pv, IOCTL_USBPRN_RESET_PAIR_COUNTER, {}, 0).status);
    EXPECT_EQ(1u, vendor(0x13).size());
    ASSERT_EQ(STATUS_SUCCESS, call(pv, IOCTL_USBPRN_GET_PAIR_COUNTER, {}, 2).status);
    EXPECT_EQ(1u, vendor(0x14).size());
}

// The pool count sits in the low half and the MDL count is added above it, so 2 MDLs and 9 pool
// blocks would read 0x00020009. There is no 16-bit form, hence the refusal of 3 bytes.
TEST_F(DeviceControlTest, AllocationReportsPackMdlCountsAboveBit16) {
    auto alloc = call(IOCTL_USBPRN_GET_ALLOC_COUNTS, {}, 4);
    ASSERT_EQ(4u, alloc.information);
    // The driver's counters are read after the call has returned, so this also needs them not to
    // have moved since the answer was built.
    EXPECT_EQ((JxMdlAllocations << 16) + JxPoolAllocations, le32(alloc.out.data()));
    EXPECT_GE(m->poolAllocationsSinceStart(), 8u); // URBs and descriptor copies of the start
    auto frees = call(IOCTL_USBPRN_GET_FREE_COUNTS, {}, 4);
    EXPECT_EQ((JxMdlFrees << 16) + JxPoolFrees, le32(frees.out.data()));
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_GET_ALLOC_COUNTS, {}, 3).status);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_GET_FREE_COUNTS, {}, 0).status);
}

TEST_F(DeviceControlTest, ModeAndTimeoutStatusSettings) {
    struct {
        // Values other than 1 and 2 select mode 0. The 7 comes right after mode 2, which shows
        // that an unknown value really sets 0 and does not just leave the old mode in place.
        uint8_t in;
        UCHAR mode;
    } modes[] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}, {0xFF, 0}};
    for (auto c : modes) {
        ASSERT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_MODE, {c.in}, 0).status);
        EXPECT_EQ(c.mode, m->ext()->TransferMode);
        auto a = call(IOCTL_USBPRN_GET_MODE, {}, 2);
        EXPECT_EQ(2u, a.information);
        EXPECT_EQ(c.mode, le16(a.out.data()));
    }
    EXPECT_EQ(4u, call(IOCTL_USBPRN_GET_MODE, {}, 4).information);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_SET_MODE, {}, 0).status);

    // Chooses the status that a timed-out write will report. Values 1 and 2 pick a special one,
    // and the 0 after them shows that the default STATUS_TIMEOUT can be restored.
    struct {
        uint8_t in;
        NTSTATUS status;
    } statuses[] = {
        {1, STATUS_IO_TIMEOUT}, {2, STATUS_DEVICE_BUSY}, {0, STATUS_TIMEOUT}, {9, STATUS_TIMEOUT}};
    for (auto c : statuses) {
        ASSERT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_TIMEOUT_STATUS, {c.in}, 0).status);
        EXPECT_EQ(c.status, m->ext()->WriteTimeoutStatus);
    }
    EXPECT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_SET_FLAG, {1}, 0).status);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_SET_FLAG, {}, 0).status);
}

// The printer's failure is swallowed, and the single new log entry shows that the reset was not
// retried. A handle opened on the bare device name, without a pipe, resets pipe 0.
TEST_F(DeviceControlTest, ResetPipeAlwaysSucceeds) {
    // Counted beforehand so that resets already in the log do not disturb the check.
    size_t before = m->printer.entries(UsbLogEntry::ResetPipe).size();
    m->printer.resetPipeFailures = {STATUS_UNSUCCESSFUL};
    EXPECT_EQ(STATUS_SUCCESS, call(m->open(u""), IOCTL_USBPRN_RESET_PIPE, {}, 0).status);
    auto resets = m->printer.entries(UsbLogEntry::ResetPipe);
    ASSERT_EQ(before + 1, resets.size());
    EXPECT_EQ(0, resets.back().pipe);
}

TEST_F(DeviceControlTest, DescriptorsAreCopiedAsFarAsTheOutputGoes) {
    auto a = call(IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR, {}, 64);
    EXPECT_EQ(m->printer.deviceDescriptor, a.out);
    EXPECT_EQ(4u, call(IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR, {}, 4).information);
    a = call(IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR, {}, 9);
    EXPECT_EQ(
        std::vector<uint8_t>(m->printer.configDescriptor.begin(), m->printer.configDescriptor.begin() + 9),
        a.out);
    // An output larger than the descriptor yields the whole configuration descriptor and no
    // padding, so information is the descriptor's own length.
    a = call(IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR, {}, 1000);
    EXPECT_EQ(m->printer.configDescriptor, a.out);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR, {}, 0).status);
}

TEST_F(DeviceControlTest, StringDescriptorsComeInIndexOrderWithTheFirstLanguage) {
    // Manufacturer 1, product 2, no serial number: descriptors 0, 1 and 2.
    auto a = call(IOCTL_USBPRN_GET_STRING_DESCRIPTORS, {}, 1024);
    std::vector<uint8_t> expected = m->printer.strings[0];
    expected.insert(expected.end(), m->printer.strings[1].begin(), m->printer.strings[1].end());
    expected.insert(expected.end(), m->printer.strings[2].begin(), m->printer.strings[2].end());
    EXPECT_EQ(expected, a.out);
    auto reads = m->printer.entries(UsbLogEntry::GetDescriptor);
    // Earlier descriptor reads may be in the log too, so just the last three are examined. Index 0
    // is read with language 0, and the language it lists first, 0x0409, is then used for index 2.
    ASSERT_GE(reads.size(), 3u);
    auto last3 = std::vector<UsbLogEntry>(reads.end() - 3, reads.end());
    EXPECT_EQ(0, last3[0].descriptorIndex);
    EXPECT_EQ(0, last3[0].languageId);
    EXPECT_EQ(2, last3[2].descriptorIndex);
    EXPECT_EQ(0x0409, last3[2].languageId);
    EXPECT_EQ(1024u, last3[1].length);
    EXPECT_EQ(5u, call(IOCTL_USBPRN_GET_STRING_DESCRIPTORS, {}, 5).information);

    // Descriptor 0 is read successfully and descriptor 1 fails. The whole call then fails with 0
    // bytes, so the part already gathered is not reported.
    m->printer.descriptorFailures = {STATUS_SUCCESS, STATUS_UNSUCCESSFUL};
    a = call(IOCTL_USBPRN_GET_STRING_DESCRIPTORS, {}, 1024);
    EXPECT_EQ(STATUS_UNSUCCESSFUL, a.status);
    EXPECT_EQ(0u, a.information);
}

TEST_F(DeviceControlTest, StringDescriptorsStopAtTheOutputSizeAndAtTheBytesTransferred) {
    // The device descriptor has to be in place before the device starts, so the machine from SetUp
    // is shut down and replaced. That also ends the use of the old jx, which is opened again
    // below.
    m->shutdown();
    m = std::make_unique<Machine>();
    // Index 255 is used: 256 descriptors. Each claims 255 bytes but the printer sends only 6 for odd ones.
    m->printer.deviceDescriptor = ntsim::UsbPrinter::defaultDeviceDescriptor(1, 2, 255);
    for (int i = 1; i < 256; i++) {
        std::vector<uint8_t> s(i % 2 ? 6 : 255, (uint8_t)i);
        // Byte 0 claims 255 bytes whatever is really sent, and byte 1 is the USB descriptor type
        // for strings. Advancing by the claimed length would leave gaps after the odd descriptors.
        s[0] = 255;
        s[1] = 3;
        m->printer.strings[(uint8_t)i] = s;
    }
    jx = startAndOpen(u"\\JX");
    auto a = call(IOCTL_USBPRN_GET_STRING_DESCRIPTORS, {}, 2000);
    EXPECT_EQ(STATUS_SUCCESS, a.status);
    // 4 (languages) + 6 + 255 + 6 + 255 + 6 + 255 + 6 = 793; the next 255 would pass 1024.
    EXPECT_EQ(793u, a.information);
    // Descriptor 1 follows the 4 language bytes directly and takes up just the 6 bytes that were
    // transferred.
    EXPECT_EQ(std::vector<uint8_t>({255, 3, 1, 1, 1, 1}),
              std::vector<uint8_t>(a.out.begin() + 4, a.out.begin() + 10));

    // Now 256 descriptors of 4 bytes fill the 1024-byte limit exactly. The strings are replaced
    // after the start, so they must be fetched again on each call.
    m->printer.strings.clear();
    for (int i = 0; i < 256; i++)
        m->printer.strings[(uint8_t)i] = {4, 3, (uint8_t)i, 0};
    a = call(IOCTL_USBPRN_GET_STRING_DESCRIPTORS, {}, 2000);
    EXPECT_EQ(STATUS_SUCCESS, a.status);
    EXPECT_EQ(1024u, a.information); // all 256 of them, counted in 16 bits
}

// The first byte of a block announces its length, itself included, and the result is the smaller
// of that and what arrived: 0x10 of 64 bytes gives 16, 0x40 with 5 bytes gives 5, and an empty
// answer gives 0 with success.
TEST_F(DeviceControlTest, ReadBlockReturnsTheAnnouncedLengthAsFarAsItArrived) {
    struct {
        std::vector<uint8_t> block;
        uint32_t out;
        size_t expected;
    } cases[] = {
        {std::vector<uint8_t>(64, 0x80), 64, 64},
        {std::vector<uint8_t>(64, 0x10), 64, 16},
        {{0x40, 1, 2, 3, 4}, 64, 5},
        {{0x05, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 16, 5},
        {{}, 16, 0},
    };
    for (auto &c : cases) {
        m->printer.vendorInAnswers[0x05] = c.block;
        auto a = call(IOCTL_USBPRN_READ_BLOCK, {}, c.out);
        EXPECT_EQ(STATUS_SUCCESS, a.status);
        EXPECT_EQ(c.expected, a.information);
        EXPECT_EQ(std::vector<uint8_t>(c.block.begin(), c.block.begin() + c.expected), a.out);
        EXPECT_EQ(c.out, vendor(0x05).back().length);
    }
    m->printer.vendorInAnswers[0x05] = {3, 1, 2};
    // The length field of a USB control request has 16 bits. An output of 70000 bytes is therefore
    // capped at 0xFFFF; plain truncation would have asked for 4464.
    auto a = call(IOCTL_USBPRN_READ_BLOCK, {}, 70000);
    EXPECT_EQ(0xFFFFu, vendor(0x05).back().length);
    EXPECT_EQ(3u, a.information);
}

// Codes that send a value put it in the request itself, little-endian from the first input bytes,
// with no data stage: {0x01, 0x02} becomes 0x0201. Extra input is ignored, and VENDOR_72 takes one
// byte, so 0xAB becomes 0x00AB.
TEST_F(DeviceControlTest, VendorRequestsCarryTheirValues) {
    struct {
        uint32_t code;
        std::vector<uint8_t> in;
        uint8_t request;
        uint16_t value;
    } outs[] = {{IOCTL_USBPRN_VENDOR_60, {0x01, 0x02}, 0x60, 0x0201},
                {IOCTL_USBPRN_VENDOR_61, {0x03, 0x04, 5}, 0x61, 0x0403},
                {IOCTL_USBPRN_VENDOR_63, {0xFF, 0xFF}, 0x63, 0xFFFF},
                {IOCTL_USBPRN_VENDOR_70, {0x10, 0x00}, 0x70, 0x0010},
                {IOCTL_USBPRN_VENDOR_72, {0xAB}, 0x72, 0x00AB},
                {IOCTL_USBPRN_VENDOR_65, {}, 0x65, 0}};
    for (auto &c : outs) {
        auto a = call(c.code, c.in, 0);
        EXPECT_EQ(STATUS_SUCCESS, a.status) << std::hex << c.code;
        ASSERT_EQ(1u, vendor(c.request).size());
        EXPECT_EQ(c.value, vendor(c.request)[0].value);
        EXPECT_EQ(0x41, vendor(c.request)[0].requestType);
        EXPECT_EQ(0u, vendor(c.request)[0].length);
    }
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_VENDOR_60, {1}, 0).status);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, call(IOCTL_USBPRN_VENDOR_72, {}, 0).status);
    // The count is still 1 from the loop above, so the short input was refused before anything was
    // sent. The reading codes below differ: they ask the printer first and check the output length
    // afterwards.
    EXPECT_EQ(1u, vendor(0x60).size());

    m->printer.vendorInAnswers[0x62] = {0x34, 0x12};
    m->printer.vendorInAnswers[0x64] = {0x77}; // one byte only: the other stays 0
    m->printer.vendorInAnswers[0x71] = {0x5A};
    auto a = call(IOCTL_USBPRN_VENDOR_62, {}, 8);
    EXPECT_EQ((std::vector<uint8_t>{0x34, 0x12}), a.out);
    a = call(IOCTL_USBPRN_VENDOR_64, {}, 2);
    // The byte that did not arrive must be 0 and not the 0xAA fill, and both bytes count as
    // returned.
    EXPECT_EQ((std::vector<uint8_t>{0x77, 0x00}), a.out);
    a = call(IOCTL_USBPRN_VENDOR_62, {}, 1);
    EXPECT_EQ(STATUS_INVALID_PARAMETER, a.status);
    EXPECT_EQ(2u, vendor(0x62).size()); // asked anyway
    a = call(IOCTL_USBPRN_VENDOR_71, {}, 4);
    EXPECT_EQ((std::vector<uint8_t>{0x5A}), a.out);
    EXPECT_EQ(0xC1, vendor(0x71)[0].requestType);
    EXPECT_EQ(1u, vendor(0x71)[0].length);

    m->printer.vendorFailures[0x64] = {STATUS_UNSUCCESSFUL};
    a = call(IOCTL_USBPRN_VENDOR_64, {}, 2);
    EXPECT_EQ(STATUS_UNSUCCESSFUL, a.status);
    EXPECT_EQ(0u, a.information);
}

// Unlike VENDOR_64 above, this code hides the printer's failure from the caller. One log entry
// means that it was sent once and not repeated.
TEST_F(DeviceControlTest, Vendor7FSucceedsEvenWhenThePrinterStalls) {
    m->printer.vendorFailures[0x7F] = {STATUS_UNSUCCESSFUL};
    EXPECT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_VENDOR_7F, {}, 0).status);
    EXPECT_EQ(1u, vendor(0x7F).size());
}

TEST_F(DeviceControlTest, UnknownCodesAndMissingBuffersAreInvalidParameters) {
    for (uint32_t code : {0x222004u, 0x222034u, 0x2221F8u, 0x220000u, 0x22200Du}) {
        // Input and output are both 4 bytes long, so the refusal comes from the code and not from
        // an empty buffer.
        auto a = call(code, {1, 2, 3, 4}, 4);
        EXPECT_EQ(STATUS_INVALID_PARAMETER, a.status) << std::hex << code;
        EXPECT_EQ(0u, a.information);
    }
}

// From the stop query on, even GET_VERSION is refused and the printer's log must not grow.
// Cancelling the stop brings service back on the same handle, without a new start or open.
TEST_F(DeviceControlTest, NothingIsSentWhileTheDeviceIsLeaving) {
    ASSERT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    size_t logged = m->printer.log.size();
    EXPECT_EQ(STATUS_DELETE_PENDING, call(IOCTL_USBPRN_VENDOR_65, {}, 0).status);
    EXPECT_EQ(STATUS_DELETE_PENDING, call(IOCTL_USBPRN_GET_VERSION, {}, 4).status);
    EXPECT_EQ(logged, m->printer.log.size());
    ASSERT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_CANCEL_STOP_DEVICE));
    EXPECT_EQ(STATUS_SUCCESS, call(IOCTL_USBPRN_VENDOR_65, {}, 0).status);
}
