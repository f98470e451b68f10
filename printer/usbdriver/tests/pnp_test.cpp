// Device creation, start and configuration, stop and start, removal with I/O in flight.
#include "test_util.h"

using ntsim::UsbLogEntry;

class PnpTest : public DriverTest {};

TEST_F(PnpTest, StartReadsDescriptorsConfiguresAndNamesThePipes) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    PDEVICE_EXTENSION ext = m->ext();
    auto reads = m->printer.entries(UsbLogEntry::GetDescriptor);
    // The device descriptor is read once and the configuration descriptor twice: first with a
    // fixed 521 bytes, then with the length the first answer declares.
    ASSERT_EQ(3u, reads.size());
    EXPECT_EQ(1, reads[0].descriptorType);
    EXPECT_EQ(18u, reads[0].length);
    EXPECT_EQ(2, reads[1].descriptorType);
    EXPECT_EQ(521u, reads[1].length);
    EXPECT_EQ(m->printer.configDescriptor.size(), reads[2].length); // re-read with wTotalLength
    ASSERT_EQ(1u, m->printer.entries(UsbLogEntry::SelectConfiguration).size());

    EXPECT_TRUE(ext->Started);
    EXPECT_EQ(PowerDeviceD0, ext->DevicePowerState);
    EXPECT_EQ(PowerDeviceD0, ntsim::reportedPowerState(m->fdo()));
    EXPECT_EQ(STATUS_TIMEOUT, ext->WriteTimeoutStatus);
    // The remaining reference is the device's own; a higher count would mean that a request made
    // during the start never gave its reference back.
    EXPECT_EQ(1, ext->IoCount);
    EXPECT_TRUE(ext->InterfaceEnabled);
    EXPECT_EQ(1u, ntsim::interfaces(GUID_CLASS_JXUSB9X).size());
    ASSERT_NE(nullptr, ext->InterfaceInfo);
    for (ULONG i = 0; i < 5; i++) {
        // The records point into InterfaceInfo rather than at copies, so code that replaces that
        // block must set these pointers again.
        EXPECT_EQ(&ext->InterfaceInfo->Pipes[i], ext->Pipes[i].PipeInfo);
        EXPECT_EQ(0x10000u, ext->InterfaceInfo->Pipes[i].MaximumTransferSize);
    }
    EXPECT_EQ(std::u16string(u"\\JX"), std::u16string(ext->Pipes[0].PipeName));
    EXPECT_EQ(std::u16string(u"\\JX"), std::u16string(ext->Pipes[1].PipeName));
    EXPECT_EQ(std::u16string(u"\\PV"), std::u16string(ext->Pipes[2].PipeName));
    EXPECT_EQ(std::u16string(u"\\PV"), std::u16string(ext->Pipes[3].PipeName));
    EXPECT_EQ(std::u16string(u"\\PIPE4"), std::u16string(ext->Pipes[4].PipeName));
    EXPECT_NE(nullptr, m->open(u"\\JX"));
    EXPECT_NE(nullptr, m->open(u"\\PV"));
    EXPECT_NE(nullptr, m->open(u"\\PIPE4"));
    // The first two names open two pipes each and the last opens one: 2 + 2 + 1 = 5.
    EXPECT_EQ(5u, ext->OpenPipeCount);
}

TEST_F(PnpTest, DeviceFlagsSetModeAndStatusOverride) {
    // Bit 0x0004 alone gives mode 1 and 0x0008 alone gives mode 2, while both or neither give 0.
    // Bit 0x0002 sets the override independently. 0xFF06 holds 0x0004 and 0x0002, and its high
    // byte changes nothing.
    struct {
        uint16_t flags;
        UCHAR mode;
        BOOLEAN override_;
    } cases[] = {{0x0004, 1, 0}, {0x0008, 2, 0}, {0x000C, 0, 0},
                 {0x0000, 0, 0}, {0x0002, 0, 1}, {0xFF06, 1, 1}};
    for (auto c : cases) {
        // The old machine must be shut down before the new one is built. make_unique runs the new
        // constructor, which resets the simulator, before the assignment destroys the old machine,
        // whose shutdown would then act on the new machine's state.
        m->shutdown();
        m = std::make_unique<Machine>();
        m->printer.deviceFlags = c.flags;
        ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
        EXPECT_EQ(c.mode, m->ext()->TransferMode) << c.flags;
        EXPECT_EQ(c.override_, m->ext()->StatusOverride) << c.flags;
    }
}

TEST_F(PnpTest, PrinterRefusingTheFlagsRequestFailsTheStart) {
    m->printer.vendorFailures[0x00] = {STATUS_UNSUCCESSFUL};
    ASSERT_EQ(STATUS_SUCCESS, m->add());
    // The printer's status comes back unchanged as the result of the start; the driver does not go
    // on with default flags.
    EXPECT_EQ(STATUS_UNSUCCESSFUL, m->start());
}

TEST_F(PnpTest, PipeCountDecidesWhichPipesHaveRecords) {
    m->printer.configDescriptor = ntsim::UsbPrinter::makeConfigDescriptor(2);
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    EXPECT_NE(nullptr, m->ext()->Pipes[1].PipeInfo);
    // With two endpoints just the first pair is backed by the interface. The other records keep a
    // null PipeInfo, and that is what makes opening \PV fail below.
    EXPECT_EQ(nullptr, m->ext()->Pipes[2].PipeInfo);
    EXPECT_NE(nullptr, m->open(u"\\JX"));
    NTSTATUS status;
    EXPECT_EQ(nullptr, m->open(u"\\PV", &status));
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, status);

    m->shutdown();
    m = std::make_unique<Machine>();
    // More endpoints than there are named pipes: the interface block keeps all seven, and the
    // record for pipe 4 still points at its own entry.
    m->printer.configDescriptor = ntsim::UsbPrinter::makeConfigDescriptor(7);
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    EXPECT_EQ(7u, m->ext()->InterfaceInfo->NumberOfPipes);
    EXPECT_EQ(&m->ext()->InterfaceInfo->Pipes[4], m->ext()->Pipes[4].PipeInfo);
}

TEST_F(PnpTest, ConfigurationDescriptorIsReadTwiceAtMostAndMustBeLongEnough) {
    auto config = ntsim::UsbPrinter::makeConfigDescriptor(5);
    // Changes the declared total and leaves the real bytes alone. The field is little-endian: 521
    // is 0x0209, stored as 0x09 and then 0x02.
    auto withTotal = [&](uint16_t total) {
        auto c = config;
        c[2] = (uint8_t)total;
        c[3] = (uint8_t)(total >> 8);
        return c;
    };
    // A declared total other than 521 leads to a second read of that length. With 60, 70 and 80,
    // the second answer disagrees with the 60 asked for, so the start fails and the third is never
    // fetched. A total of 8 is less than the 9-byte header, and a 4-byte answer cannot hold one,
    // so both fail after one read. A total of 521 equals the first request and needs no second.
    struct {
        std::deque<std::vector<uint8_t>> answers;
        NTSTATUS status;
        size_t reads;
    } cases[] = {
        {{ntsim::UsbPrinter::makeConfigDescriptor(2), ntsim::UsbPrinter::makeConfigDescriptor(2)},
         STATUS_SUCCESS,
         2},
        {{withTotal(32), withTotal(32)}, STATUS_UNSUCCESSFUL, 2}, // 32 bytes cannot hold five endpoints
        {{withTotal(60), withTotal(70), withTotal(80)}, STATUS_DEVICE_DATA_ERROR, 2},
        {{withTotal(8)}, STATUS_DEVICE_DATA_ERROR, 1},
        {{std::vector<uint8_t>(config.begin(), config.begin() + 4)}, STATUS_DEVICE_DATA_ERROR, 1},
        {{withTotal(521)}, STATUS_SUCCESS, 1},
    };
    for (auto &c : cases) {
        m->shutdown();
        m = std::make_unique<Machine>();
        m->printer.configAnswers = c.answers;
        ASSERT_EQ(STATUS_SUCCESS, m->add());
        EXPECT_EQ(c.status, m->start());
        size_t reads = 0;
        // The start also reads the device descriptor, so just type 2 is counted; the comparison
        // adds 1 or 0.
        for (auto &e : m->printer.entries(UsbLogEntry::GetDescriptor))
            reads += e.descriptorType == 2;
        EXPECT_EQ(c.reads, reads);
    }
}

TEST_F(PnpTest, StopAndStartAgainReplacesTheConfiguration) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    ASSERT_NE(nullptr, jx);
    // Sampled with the device started and \JX open. That handle stays open across the restart, so
    // the two counts can be compared directly.
    size_t blocks = ntsim::pool().liveBlocks;
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    EXPECT_TRUE(m->ext()->StopPending);
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_STOP_DEVICE));
    EXPECT_FALSE(m->ext()->Started);
    // The stop ends the pending state, so the write below is refused because the device is not
    // started.
    EXPECT_FALSE(m->ext()->StopPending);
    EXPECT_EQ(1u, m->printer.entries(UsbLogEntry::Unconfigure).size());
    uint8_t byte = 1;
    size_t done = 0;
    EXPECT_EQ(STATUS_DELETE_PENDING, jx->write(&byte, 1, &done));

    EXPECT_EQ(STATUS_SUCCESS, m->start());
    EXPECT_EQ(blocks, ntsim::pool().liveBlocks); // the first start's copies were freed
    EXPECT_NE(nullptr, m->open(u"\\JX"));
    EXPECT_EQ(STATUS_SUCCESS, m->open(u"\\PV")->write(&byte, 1, &done));
    EXPECT_EQ(1u, done);
}

TEST_F(PnpTest, CancelStopLetsRequestsInAgain) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_CANCEL_STOP_DEVICE));
    uint8_t byte = 1;
    // The handle was opened before the query, so this also shows that a cancelled stop leaves open
    // handles usable.
    EXPECT_EQ(STATUS_SUCCESS, jx->write(&byte, 1, nullptr));
}

TEST_F(PnpTest, QueryRemoveWaitsForRequestsInProgressAndCancelRemoveEnablesAgain) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    ntsim::BulkStep slow;
    slow.data = {1, 2, 3};
    slow.delay = 300 * ntsim::kMs;
    // Pipe 1 is the read side of \JX; its answer takes 300 ms of simulated time, so the query
    // arrives while the read is still in progress.
    m->printer.steps[1].push_back(slow);
    uint8_t buffer[3];
    auto read = jx->readAsync(buffer, 3);
    EXPECT_FALSE(read->done);
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_REMOVE_DEVICE));
    // The query returned after the read had finished, with its data intact: the driver waits for
    // running requests here and does not cancel them.
    EXPECT_TRUE(read->done);
    EXPECT_EQ(STATUS_SUCCESS, read->status);
    EXPECT_EQ(3u, read->information);
    EXPECT_GE(ntsim::now(), 300 * ntsim::kMs);
    EXPECT_TRUE(ntsim::interfaces(GUID_CLASS_JXUSB9X).empty());
    EXPECT_TRUE(m->ext()->RemovePending);
    uint8_t byte = 0;
    // New requests are turned away while the removal is pending, even on a handle that was already
    // open.
    EXPECT_EQ(STATUS_DELETE_PENDING, jx->write(&byte, 1, nullptr));

    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_CANCEL_REMOVE_DEVICE));
    EXPECT_EQ(1u, ntsim::interfaces(GUID_CLASS_JXUSB9X).size());
    EXPECT_EQ(STATUS_SUCCESS, jx->write(&byte, 1, nullptr));
    EXPECT_EQ(1, m->ext()->IoCount);
}

TEST_F(PnpTest, QueryRemoveAndQueryStopGiveUpAfterTenSecondsAndRestoreTheirState) {
    ntsim::File *pipe4 = startAndOpen(u"\\PIPE4"); // pipe 4 has no time-out
    uint8_t buffer[64];
    // Nothing is queued for this pipe, so the read stays in progress and holds its reference for
    // as long as the queries wait.
    auto read = pipe4->readAsync(buffer, sizeof(buffer));
    uint64_t t0 = ntsim::now();
    EXPECT_EQ(STATUS_DEVICE_BUSY, ntsim::pnp(m->printer, IRP_MN_QUERY_REMOVE_DEVICE));
    // The clock is simulated, so the wait can be checked exactly: ten seconds from the query to
    // its refusal.
    EXPECT_EQ(10000 * ntsim::kMs, ntsim::now() - t0);
    EXPECT_FALSE(m->ext()->RemovePending);
    EXPECT_EQ(1u, ntsim::interfaces(GUID_CLASS_JXUSB9X).size());
    // The second query finds the same read in progress. It has to fail in the same way and clear
    // its own mark, or the device would go on refusing requests.
    EXPECT_EQ(STATUS_DEVICE_BUSY, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    EXPECT_FALSE(m->ext()->StopPending);
    EXPECT_EQ(2, m->ext()->IoCount); // the device's own reference and the read
    EXPECT_FALSE(read->done);

    // Removal aborts the open pipes, which ends the read.
    EXPECT_EQ(STATUS_SUCCESS, m->remove());
    // The read that outlasted both queries ends here because removal aborts its pipe; waiting
    // alone would not have finished it.
    EXPECT_TRUE(read->done);
    EXPECT_EQ(STATUS_CANCELLED, read->status);
}

TEST_F(PnpTest, RemoveWithWritesAndReadsInFlightEndsThemAndFreesEverything) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    ntsim::File *pv = m->open(u"\\PV");
    ntsim::BulkStep hang;
    hang.hang = true;
    // Pipe 0 is the write side of \JX. Its first transfer never completes by itself, so the write
    // can end only through the abort.
    m->printer.steps[0].push_back(hang);
    auto data = pattern(9000);
    uint8_t in[100];
    auto write = jx->writeAsync(data.data(), (uint32_t)data.size());
    auto read = pv->readAsync(in, sizeof(in));
    ntsim::runUntilIdle();
    // One transfer of the write and one of the read must be outstanding before the removal, or the
    // test would not cover requests in flight.
    EXPECT_EQ(2u, m->printer.pendingTransfers());
    EXPECT_EQ(STATUS_SUCCESS, m->remove());
    EXPECT_TRUE(write->done);
    EXPECT_TRUE(read->done);
    // Two names are open with two pipes each, which makes four aborts; pipe 4 was never opened and
    // gets none.
    EXPECT_EQ(4u, m->printer.entries(UsbLogEntry::AbortPipe).size());
    EXPECT_TRUE(ntsim::interfaces(GUID_CLASS_JXUSB9X).empty());
    uint8_t byte = 0;
    // remove() has cleared the machine's device pointer, so the checks go through the old handle
    // and the printer's log and not through ext().
    EXPECT_EQ(STATUS_DELETE_PENDING, jx->write(&byte, 1, nullptr));
}

TEST_F(PnpTest, SurpriseRemovalAbortsPipesAndRefusesNewWork) {
    ntsim::File *jx = startAndOpen(u"\\JX");
    uint8_t in[64];
    auto read = jx->readAsync(in, sizeof(in));
    // The printer goes away before the driver is told, so the driver handles the notice with a
    // device that no longer answers.
    m->printer.surpriseRemove();
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_SURPRISE_REMOVAL));
    EXPECT_TRUE(read->done);
    EXPECT_TRUE(ntsim::interfaces(GUID_CLASS_JXUSB9X).empty());
    // The extension can still be read here: surprise removal does not delete the device, and the
    // final removal request is sent at shutdown.
    EXPECT_EQ(0u, m->ext()->OpenPipeCount);
    EXPECT_EQ(STATUS_DELETE_PENDING, jx->read(in, sizeof(in), nullptr));
    NTSTATUS status;
    EXPECT_EQ(nullptr, m->open(u"\\PV", &status));
}

TEST_F(PnpTest, QueryCapabilitiesSetsSurpriseRemovalOkWheneverTheLowerDriverSucceeded) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    // The lower driver answers at once in the first round and later in the second. The driver must
    // set the bit after that answer in both.
    for (bool pending : {false, true}) {
        m->printer.pnpPending = pending;
        // Zeroed for each round, so a bit set in the first cannot make the second pass.
        DEVICE_CAPABILITIES caps{};
        EXPECT_EQ(STATUS_SUCCESS, ntsim::queryCapabilities(m->printer, caps));
        EXPECT_EQ(1u, caps.SurpriseRemovalOK) << pending;
    }
    m->printer.pnpPending = false;
}

TEST_F(PnpTest, FailedDeviceCreationOrAttachLeavesNoInterfaceAndNoLeak) {
    ntsim::setCreateDeviceFailure(STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(STATUS_INSUFFICIENT_RESOURCES, m->add());
    // add() records the device only on success, so after a failure the machine has none and
    // shutdown() sends no removal.
    EXPECT_TRUE(ntsim::interfaces(GUID_CLASS_JXUSB9X).empty());
    EXPECT_EQ(0u, ntsim::pool().liveBlocks);
    ntsim::setCreateDeviceFailure(STATUS_SUCCESS);

    // This failure comes after the device object has been created, so the driver has to delete it
    // again; the block count below would show what was left behind.
    ntsim::setAttachFailure(true);
    EXPECT_EQ(STATUS_NO_SUCH_DEVICE, m->add());
    EXPECT_TRUE(ntsim::interfaces(GUID_CLASS_JXUSB9X).empty());
    EXPECT_EQ(0u, ntsim::pool().liveBlocks);
    ntsim::setAttachFailure(false);
}

TEST_F(PnpTest, UnknownPnpRequestsPassDownUntouched) {
    ASSERT_EQ(STATUS_SUCCESS, m->addAndStart());
    // A plug-and-play request starts out with this status, so getting it back shows that no driver
    // on the way changed it.
    EXPECT_EQ(STATUS_NOT_SUPPORTED, ntsim::pnp(m->printer, 0x07 /* query device relations */));
    // The start logged requests of its own, so the last entry is the one to compare; it proves
    // that the request reached the printer.
    EXPECT_EQ(0x07, m->printer.entries(UsbLogEntry::Pnp).back().request);
}

TEST_F(PnpTest, QueryStopLetsTheChunkInFlightFinishAndCountsIt) {
    ntsim::File *pv = startAndOpen(u"\\PV");
    ntsim::BulkStep slow;
    slow.delay = 500 * ntsim::kMs;
    m->printer.steps[2].push_back(slow);
    // The buffer starts on a page boundary, so the first chunk is a full 4096 bytes and 904 are
    // left for a second.
    PageBuffer buffer(5000, 0);
    auto data = pattern(5000);
    std::copy(data.begin(), data.end(), buffer.data());
    auto write = pv->writeAsync(buffer.data(), 5000);
    EXPECT_FALSE(write->done);
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
    EXPECT_TRUE(write->done);
    EXPECT_GE(ntsim::now(), 500 * ntsim::kMs);
    // No further chunk is sent once the stop is pending; the one that went out is reported.
    EXPECT_EQ(STATUS_SUCCESS, write->status);
    // The caller learns how much went out: 4096 of 5000 with a success status, so it must look at
    // the count to know that 904 bytes are still to be sent.
    EXPECT_EQ(4096u, write->information);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 4096), m->printer.received[2]);
    EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_STOP_DEVICE));
    EXPECT_EQ(STATUS_SUCCESS, m->start());
    EXPECT_EQ(STATUS_SUCCESS, m->open(u"\\PV")->write(data.data(), 10, nullptr));
}

TEST_F(PnpTest, FailedAbortStopsAtThatPipeAndLeavesTheMarksSet) {
    ASSERT_NE(nullptr, startAndOpen(u"\\JX"));
    // One failure is queued, so the first abort is refused and the later ones go through.
    m->printer.abortPipeFailures = {STATUS_UNSUCCESSFUL};
    EXPECT_EQ(STATUS_UNSUCCESSFUL, AbortOpenPipes(m->fdo()));
    EXPECT_EQ(1u, m->printer.entries(UsbLogEntry::AbortPipe).size());
    // Both pipes keep their marks, the failed one and the one not reached, so a second call can
    // find and abort them.
    EXPECT_NE(0u, m->ext()->InterfaceInfo->Pipes[0].PipeFlags);
    EXPECT_NE(0u, m->ext()->InterfaceInfo->Pipes[1].PipeFlags);
    EXPECT_EQ(2u, m->ext()->OpenPipeCount);
    EXPECT_EQ(STATUS_SUCCESS, AbortOpenPipes(m->fdo()));
    // The repeated call aborts both pipes of \JX and takes the count from 2 to 0.
    EXPECT_EQ(0u, m->ext()->OpenPipeCount);
}
