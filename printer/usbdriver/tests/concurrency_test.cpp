// Requests racing each other, the time-out and plug and play, each forced through one of the kernel
// stand-in's hooks: at that exact moment a second thread or processor does what the test says.
#include "test_util.h"

using ntsim::At;
using ntsim::BulkStep;
using ntsim::UsbLogEntry;

class ConcurrencyTest : public DriverTest {
  protected:
    // The hooks choose the moment; the seeded interleavings stay off so that nothing else moves.
    void SetUp() override { ntsim::setInterleavingSeed(0); }
    std::u16string link() const { return ntsim::interfaces(GUID_CLASS_JXUSB9X).front(); }
};

TEST_F(ConcurrencyTest, WriteStartingAsAReadTakesResidualBytesLeavesTheReadThoseBytes) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    m->printer.queueRead(1, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t first[5] = {};
    ASSERT_EQ(STATUS_SUCCESS, jx->read(first, 5, nullptr)); // keeps 6, 7, 8
    m->printer.queueRead(1, {9, 10, 11, 12, 13, 14, 15});
    // A write on the same handle starts the moment the read has taken the kept bytes and let go of the lock.
    uint8_t out[4] = {0xA, 0xB, 0xC, 0xD};
    ntsim::RequestPtr write;
    ntsim::onSpinLockReleased(&m->ext()->ResidualLock, [&] { write = jx->writeAsync(out, 4); });
    uint8_t in[10] = {};
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, jx->read(in, 10, &got));
    EXPECT_EQ(10u, got);
    EXPECT_EQ((std::vector<uint8_t>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), std::vector<uint8_t>(in, in + 10));
    ASSERT_TRUE(write);
    ntsim::wait(write);
    EXPECT_EQ(STATUS_SUCCESS, write->status);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), m->printer.received[0]);
}

TEST_F(ConcurrencyTest, ReadKeepsToTheInPipeWhenAWriteSwitchesTheHandleMeanwhile) {
    ntsim::File *pv = startAndOpen(u"\\PV");
    m->printer.queueRead(3, {42});
    uint8_t out = 7, in = 0;
    ntsim::RequestPtr write;
    ntsim::onSpinLockReleased(&m->ext()->ResidualLock, [&] { write = pv->writeAsync(&out, 1); });
    size_t got = 0;
    EXPECT_EQ(STATUS_SUCCESS, pv->read(&in, 1, &got));
    EXPECT_EQ(1u, got);
    EXPECT_EQ(42, in);
    ASSERT_TRUE(write);
    ntsim::wait(write);
    EXPECT_EQ(STATUS_SUCCESS, write->status);
    EXPECT_EQ(std::vector<uint8_t>{7}, m->printer.received[2]);
    EXPECT_EQ(1u, bulkCount(2));
    EXPECT_EQ(1u, bulkCount(3));
}

TEST_F(ConcurrencyTest, TimeoutFiringBetweenTwoChunksEndsTheRequest) {
    // The first chunk is answered just before the time-out falls due; its DPC runs on another processor
    // while the completion routine builds the second chunk, which the printer never answers.
    struct {
        bool read;
        uint64_t timeoutMs; // mode 0 defaults: 1000 ms + 1 ms per byte
        NTSTATUS status;
        size_t done;
    } cases[] = {{false, 1000 + 10000, STATUS_TIMEOUT, 4096}, {true, 1000 + 8192, STATUS_IO_TIMEOUT, 0}};
    for (auto c : cases) {
        m = std::make_unique<Machine>();
        ntsim::setInterleavingSeed(0);
        ntsim::File *jx = startAndOpen(u"\\JX");
        int pipe = c.read ? 1 : 0;
        BulkStep first, silent;
        first.delay = c.timeoutMs * ntsim::kMs - 1;
        if (c.read)
            first.data = pattern(4096);
        silent.hang = true;
        silent.acceptBytes = 0;
        m->printer.steps[pipe] = {first, silent};
        ntsim::onKernelCall(
            "IoBuildPartialMdl", At::Return, [] { ntsim::advance(1); }, 2);
        PageBuffer buffer(c.read ? 8192 : 10000, 0);
        auto request = c.read ? jx->readAsync(buffer.data(), 8192) : jx->writeAsync(buffer.data(), 10000);
        ntsim::wait(request);
        EXPECT_TRUE(request->done) << c.read;
        EXPECT_EQ(c.status, request->status) << c.read;
        EXPECT_EQ(c.done, request->information) << c.read;
        EXPECT_EQ(2u, bulkCount(pipe));
        EXPECT_EQ(1u, m->printer.entries(UsbLogEntry::CancelledBulk).size());
        EXPECT_EQ(pipe, m->printer.entries(UsbLogEntry::ResetPipe).back().pipe); // recovered
        m->shutdown(); // while the buffer is still there
        EXPECT_EQ("", m->problems());
    }
}

TEST_F(ConcurrencyTest, RequestsArrivingWhileTheDeviceStopsAreRefused) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    ASSERT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    // A program's request arrives while the stop takes the configuration away.
    NTSTATUS during = STATUS_PENDING;
    ntsim::onKernelCall("IoBuildDeviceIoControlRequest", At::Entry,
                        [&] { during = jx->ioctl(IOCTL_USBPRN_VENDOR_65, nullptr, 0, nullptr, 0, nullptr); });
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_STOP_DEVICE));
    EXPECT_EQ(STATUS_DELETE_PENDING, during);
    EXPECT_TRUE(vendor(0x65).empty());
    EXPECT_EQ(STATUS_SUCCESS, m->start());
    EXPECT_EQ(STATUS_SUCCESS,
              m->open(u"\\PV")->ioctl(IOCTL_USBPRN_VENDOR_65, nullptr, 0, nullptr, 0, nullptr));
}

TEST_F(ConcurrencyTest, DeviceWhoseDeconfigurationFailedTakesNoRequestsUntilItStartsAgain) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    m->printer.unconfigureStatus = STATUS_UNSUCCESSFUL;
    ASSERT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_STOP_DEVICE));
    uint8_t byte = 1;
    EXPECT_EQ(STATUS_DELETE_PENDING, jx->write(&byte, 1, nullptr));
    EXPECT_EQ(STATUS_DELETE_PENDING, jx->ioctl(IOCTL_USBPRN_VENDOR_65, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(0u, bulkCount(0));
    m->printer.unconfigureStatus = STATUS_SUCCESS;
    EXPECT_EQ(STATUS_SUCCESS, m->start());
    EXPECT_EQ(STATUS_SUCCESS, m->open(u"\\PV")->write(&byte, 1, nullptr));
}

TEST_F(ConcurrencyTest, ResidualBytesAreReportedWhenTheRestOfTheReadCannotStart) {
    // The rest cannot start because the printer was pulled out the moment the read had taken the kept
    // bytes, or because there is no memory for the transfer.
    for (bool unplug : {true, false}) {
        m->shutdown();
        EXPECT_EQ("", m->problems());
        m = std::make_unique<Machine>();
        ntsim::setInterleavingSeed(0);
        ntsim::File *jx = startAndOpen(u"\\JX");
        m->printer.queueRead(1, {1, 2, 3, 4, 5});
        uint8_t buffer[10] = {};
        ASSERT_EQ(STATUS_SUCCESS, jx->read(buffer, 2, nullptr)); // keeps 3, 4, 5
        if (unplug) {
            ntsim::onSpinLockReleased(&m->ext()->ResidualLock, [&] {
                m->printer.surpriseRemove();
                EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_SURPRISE_REMOVAL));
            });
        } else {
            ntsim::setPoolFailure([](size_t size) { return size == sizeof(TRANSFER_CONTEXT); });
        }
        size_t got = 0;
        EXPECT_EQ(STATUS_SUCCESS, jx->read(buffer, 10, &got)) << unplug;
        EXPECT_EQ(3u, got) << unplug;
        EXPECT_EQ((std::vector<uint8_t>{3, 4, 5}), std::vector<uint8_t>(buffer, buffer + 3));
        ntsim::setPoolFailure(nullptr);
    }
}

TEST_F(ConcurrencyTest, BytesKeptFromATimedOutReadComeWithSuccess) {
    // 32-byte packets: one packet of the 64-byte tail transfer arrives, then the printer falls silent.
    m->printer.configDescriptor = ntsim::UsbPrinter::makeConfigDescriptor(5, {}, 32);
    ntsim::File *jx = startAndOpen(u"\\JX");
    BulkStep partial;
    partial.data = pattern(32);
    partial.hang = true;
    m->printer.steps[1].push_back(partial);
    uint8_t buffer[32] = {};
    size_t got = 99;
    EXPECT_EQ(STATUS_IO_TIMEOUT, jx->read(buffer, 10, &got));
    EXPECT_EQ(0u, got);
    auto cancelled = m->printer.entries(UsbLogEntry::CancelledBulk);
    ASSERT_EQ(1u, cancelled.size());
    EXPECT_EQ(32u, cancelled[0].actual); // the cancelled transfer reports what had arrived
    EXPECT_EQ(32u, GetResidualCount(m->fdo(), 1));
    // The next read takes exactly the kept bytes: good data, so a success.
    EXPECT_EQ(STATUS_SUCCESS, jx->read(buffer, 32, &got));
    EXPECT_EQ(32u, got);
    EXPECT_EQ(pattern(32), std::vector<uint8_t>(buffer, buffer + 32));
}

TEST_F(ConcurrencyTest, PipeNamesAreOpenedUnderTheDevicesSecurity) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    // The installation lets users only read from the printer.
    m->printer.openAccess[ntsim::Account::User] = ntsim::kFileGenericRead;
    const ACCESS_MASK readWrite = ntsim::kGenericRead | ntsim::kGenericWrite;
    ntsim::File user;
    EXPECT_EQ(STATUS_ACCESS_DENIED, user.open(link() + u"\\JX", readWrite, ntsim::Account::User));
    EXPECT_EQ(STATUS_ACCESS_DENIED, user.open(link(), readWrite, ntsim::Account::User));
    ASSERT_EQ(STATUS_SUCCESS, user.open(link() + u"\\JX", ntsim::kGenericRead, ntsim::Account::User));
    uint8_t byte = 1;
    EXPECT_EQ(STATUS_ACCESS_DENIED, user.write(&byte, 1, nullptr)); // refused before the driver
    user.close();
    ntsim::File admin;
    EXPECT_EQ(STATUS_SUCCESS, admin.open(link() + u"\\JX", readWrite, ntsim::Account::Administrator));
    EXPECT_EQ(STATUS_SUCCESS, admin.write(&byte, 1, nullptr));
}

TEST_F(ConcurrencyTest, CodesThatChangeStateNeedAHandleOpenedForWriting) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    m->printer.vendorInAnswers[0x62] = {1, 2};
    m->printer.vendorInAnswers[0x64] = {1, 2};
    m->printer.vendorInAnswers[0x71] = {1};
    m->printer.vendorInAnswers[0x05] = {2, 9};
    struct {
        uint32_t code;
        uint32_t in, out;
        bool changes;
    } codes[] = {
        {IOCTL_USBPRN_GET_VERSION, 0, 4, false},
        {IOCTL_USBPRN_GET_TIMEOUTS, 0, 32, false},
        {IOCTL_USBPRN_SET_TIMEOUTS, 32, 0, true},
        {IOCTL_USBPRN_GET_PAIR_COUNTER, 0, 4, false},
        {IOCTL_USBPRN_GET_ALLOC_COUNTS, 0, 4, false},
        {IOCTL_USBPRN_GET_FREE_COUNTS, 0, 4, false},
        {IOCTL_USBPRN_GET_MODE, 0, 4, false},
        {IOCTL_USBPRN_SET_MODE, 1, 0, true},
        {IOCTL_USBPRN_SET_TIMEOUT_STATUS, 1, 0, true},
        {IOCTL_USBPRN_SET_FLAG, 1, 0, false},
        {IOCTL_USBPRN_RESET_PIPE, 0, 0, true},
        {IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR, 0, 18, false},
        {IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR, 0, 9, false},
        {IOCTL_USBPRN_GET_STRING_DESCRIPTORS, 0, 64, false},
        {IOCTL_USBPRN_GET_DEVICE_STATUS, 0, 4, false},
        {IOCTL_USBPRN_GET_DEVICE_FLAGS, 0, 4, false},
        {IOCTL_USBPRN_GET_PAIR_STATUS, 0, 4, false},
        {IOCTL_USBPRN_SET_PAIR_VALUE, 2, 0, true},
        {IOCTL_USBPRN_READ_BLOCK, 0, 8, false},
        {IOCTL_USBPRN_GET_LAST_WRITE, 0, 4, false},
        {IOCTL_USBPRN_RESET_PAIR_COUNTER, 0, 0, true},
        {IOCTL_USBPRN_VENDOR_60, 2, 0, true},
        {IOCTL_USBPRN_VENDOR_61, 2, 0, true},
        {IOCTL_USBPRN_VENDOR_62, 0, 2, false},
        {IOCTL_USBPRN_VENDOR_63, 2, 0, true},
        {IOCTL_USBPRN_VENDOR_64, 0, 2, false},
        {IOCTL_USBPRN_VENDOR_65, 0, 0, true},
        {IOCTL_USBPRN_VENDOR_70, 2, 0, true},
        {IOCTL_USBPRN_VENDOR_71, 0, 1, false},
        {IOCTL_USBPRN_VENDOR_72, 1, 0, true},
        {IOCTL_USBPRN_VENDOR_7F, 0, 0, true},
    };
    for (ACCESS_MASK access : {ntsim::kGenericRead, ntsim::kGenericRead | ntsim::kGenericWrite}) {
        bool writer = (access & ntsim::kGenericWrite) != 0;
        ntsim::File f;
        ASSERT_EQ(STATUS_SUCCESS, f.open(link() + u"\\JX", access, ntsim::Account::User));
        for (auto c : codes) {
            std::vector<uint8_t> in(c.in, 0), out(c.out);
            size_t logged = m->printer.log.size();
            NTSTATUS status = f.ioctl(c.code, in.data(), c.in, out.data(), c.out, nullptr);
            if (c.changes && !writer) {
                EXPECT_EQ(STATUS_ACCESS_DENIED, status) << std::hex << c.code;
                EXPECT_EQ(logged, m->printer.log.size()) << "nothing sent for " << std::hex << c.code;
            } else {
                EXPECT_EQ(STATUS_SUCCESS, status) << std::hex << c.code << " writer " << writer;
            }
        }
    }
}

TEST_F(ConcurrencyTest, RecoveryWorkItemKeepsTheDeviceWhileARemovalItLetsGoOnFinishes) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    m->printer.stalled[0] = true; // the write fails and goes into recovery
    // The printer is removed the moment the recovery work item is queued: the removal waits for the work
    // item, whose completion of the write lets the removal go on and delete the device.
    ntsim::onWorkItemQueued([&] { EXPECT_EQ(STATUS_SUCCESS, m->remove()); });
    uint8_t byte = 1;
    auto write = jx->writeAsync(&byte, 1);
    ntsim::wait(write);
    EXPECT_EQ(STATUS_DATA_ERROR, write->status);
    EXPECT_FALSE(m->present());
    EXPECT_EQ(std::vector<std::string>{}, ntsim::violations());
}
