// The stand-in refuses and reports what the real kernel, I/O manager and USB stack would not let a driver
// get away with: each test has the probe driver make the mistake and looks for the report.
#include "probe_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Looks for part as a substring of any violation gathered so far. An older report would satisfy it
// too, so a test that needs a fresh one clears the list first.
bool reported(const std::string &part) {
    for (auto &v : ntsim::violations()) {
        if (v.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Builds the URB by value: the caller keeps it alive until the transfer is done and passes its
// address as a PURB. The data goes through either buffer or mdl, and the other one is null.
struct _URB_BULK_OR_INTERRUPT_TRANSFER bulk(USBD_PIPE_HANDLE pipe, ULONG flags, PVOID buffer, PMDL mdl,
                                            ULONG length) {
    struct _URB_BULK_OR_INTERRUPT_TRANSFER u {};
    u.Hdr.Length = sizeof(u);
    u.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    u.PipeHandle = pipe;
    u.TransferFlags = flags;
    u.TransferBuffer = buffer;
    u.TransferBufferMDL = mdl;
    u.TransferBufferLength = length;
    return u;
}

// Reads toward the host, where an answer shorter than the buffer counts as success.
const ULONG kIn = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
const ULONG kOut = USBD_SHORT_TRANSFER_OK;

} // namespace

class StrictnessTest : public ::testing::Test {
  protected:
    // Each test starts with a new probe. The pointer lets a test drop it and build another with
    // different characteristics.
    std::unique_ptr<ProbeDriver> probe = std::make_unique<ProbeDriver>();
};

TEST_F(StrictnessTest, BulkTransferAgainstItsPipesDirectionIsFlaggedAndTheEndpointDecides) {
    auto pipes = probe->configure();
    // An assertion and not an expectation, because the lines below index into pipes.
    ASSERT_EQ(5u, pipes.size());
    uint8_t data[64] = {1, 2, 3};
    auto out = bulk(pipes[0].PipeHandle, kIn, data, nullptr, 64); // pipe 0 is an OUT endpoint
    EXPECT_EQ(STATUS_SUCCESS, probe->submit(reinterpret_cast<PURB>(&out)));
    EXPECT_TRUE(reported("against the direction of pipe 0"));
    EXPECT_EQ(64u, probe->printer.received[0].size()); // sent, as the endpoint says
    // Without this the earlier report would still be there, and the check for an empty list at the
    // end could not pass.
    ntsim::clearViolations();
    probe->printer.queueRead(1, {9});
    auto in = bulk(pipes[1].PipeHandle, kIn, data, nullptr, 64);
    EXPECT_EQ(STATUS_SUCCESS, probe->submit(reinterpret_cast<PURB>(&in)));
    // The length field is input and output: 64 bytes were asked for, one was queued, so it comes
    // back as 1.
    EXPECT_EQ(1u, in.TransferBufferLength);
    EXPECT_TRUE(ntsim::violations().empty());
}

TEST_F(StrictnessTest, CancelledInTransferReportsTheBytesThatHadArrived) {
    auto pipes = probe->configure();
    ntsim::BulkStep packet;
    // The buffer takes 256 bytes and one packet brings 64, so the transfer stays open for the
    // other 192.
    packet.data.assign(64, 0x5A);
    packet.hang = true; // one whole packet, then nothing
    probe->printer.steps[1].push_back(packet);
    uint8_t buffer[256] = {};
    auto u = bulk(pipes[1].PipeHandle, kIn, buffer, nullptr, sizeof(buffer));
    KEVENT event;
    IO_STATUS_BLOCK iosb{};
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, probe->printer.pdo(), nullptr, 0,
                                             nullptr, 0, TRUE, &event, &iosb);
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &u;
    ASSERT_EQ(STATUS_PENDING, IoCallDriver(probe->printer.pdo(), irp));
    // A long stretch of simulated time alone must not finish the transfer.
    ntsim::advance(1000 * ntsim::kMs);
    EXPECT_EQ(0, KeReadStateEvent(&event));
    IoCancelIrp(irp);
    // The event is read without a wait, so the cancellation must have completed the request inside
    // IoCancelIrp.
    EXPECT_EQ(1, KeReadStateEvent(&event));
    EXPECT_EQ(STATUS_CANCELLED, iosb.Status);
    EXPECT_EQ(64u, u.TransferBufferLength);
    // Byte 63 is the last of the 64 that arrived, so the whole packet is in the buffer although
    // the transfer was cancelled.
    EXPECT_EQ(0x5A, buffer[63]);
    // A short packet ends the transfer at once, waiting or not.
    ntsim::BulkStep shortPacket;
    shortPacket.data.assign(10, 1);
    shortPacket.hang = true;
    probe->printer.steps[1].push_back(shortPacket);
    // The URB is built afresh, since its length field now holds the 64 of the cancelled transfer.
    u = bulk(pipes[1].PipeHandle, kIn, buffer, nullptr, sizeof(buffer));
    EXPECT_EQ(STATUS_SUCCESS, probe->submit(reinterpret_cast<PURB>(&u)));
    EXPECT_EQ(10u, u.TransferBufferLength);
}

TEST_F(StrictnessTest, WriteRequestsBufferIsOnlyReadFrom) {
    auto pipes = probe->configure();
    // An IN transfer into the write's own pages, and a copy into them through a mapping.
    probe->printer.queueRead(1, {7, 7, 7});
    // Makes two separate mistakes on one write request: it lets the USB stack write into the
    // locked pages, then changes a byte itself. Each has its own report, checked below.
    probe->handler[IRP_MJ_WRITE] = [&](PIRP irp) {
        auto u = bulk(pipes[1].PipeHandle, kIn, nullptr, irp->MdlAddress, 64);
        probe->submit(reinterpret_cast<PURB>(&u));
        auto *p = static_cast<uint8_t *>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority));
        // Flipping all bits changes the byte whatever the transfer left there: 7 becomes 0xF8 and
        // 0 becomes 0xFF.
        p[0] ^= 0xFF;
        return ProbeDriver::complete(irp, STATUS_SUCCESS, 64);
    };
    ntsim::File f;
    ASSERT_EQ(STATUS_SUCCESS, f.open(probe->link));
    uint8_t data[64] = {};
    // The write itself succeeds, as the mistakes are reported and not turned into an error for the
    // program.
    EXPECT_EQ(STATUS_SUCCESS, f.write(data, sizeof(data), nullptr));
    EXPECT_TRUE(reported("IN transfer writes into pages locked for read access"));
    EXPECT_TRUE(reported("changed the caller's buffer of a write request"));
}

TEST_F(StrictnessTest, CloseReachesTheDriverOnlyAfterTheHandlesLastRequest) {
    PIRP held = nullptr;
    // Keeps the read pending so that the test can decide when it ends. The IRP is marked before
    // STATUS_PENDING is returned, as the two must go together.
    probe->handler[IRP_MJ_READ] = [&](PIRP irp) {
        held = irp;
        IoMarkIrpPending(irp);
        return STATUS_PENDING;
    };
    int closes = 0;
    probe->handler[IRP_MJ_CLOSE] = [&](PIRP irp) {
        EXPECT_EQ(nullptr, held) << "close while a request is in progress";
        closes++;
        return ProbeDriver::complete(irp, STATUS_SUCCESS);
    };
    auto f = std::make_unique<ntsim::File>();
    ASSERT_EQ(STATUS_SUCCESS, f->open(probe->link + u"\\X"));
    uint8_t buffer[8];
    // The read is an object of its own, so its result can still be looked at after the file is
    // gone.
    auto read = f->readAsync(buffer, sizeof(buffer));
    f.reset(); // the program closes its handle
    ntsim::runUntilIdle();
    EXPECT_EQ(0, closes);
    PIRP irp = held;
    // Cleared before the completion, because the close may follow from it and the close handler
    // expects held to be null by then.
    held = nullptr;
    ProbeDriver::complete(irp, STATUS_SUCCESS, 8);
    ntsim::runUntilIdle();
    EXPECT_TRUE(read->done);
    EXPECT_EQ(1, closes);
}

TEST_F(StrictnessTest, PagedPoolIsOffLimitsAtDispatchLevel) {
    KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
    void *p = ExAllocatePoolWithTag(PagedPool, 16, 0);
    // The IRQL is lowered before the check, and the block is kept, to be freed at PASSIVE_LEVEL at
    // the end.
    KfLowerIrql(old);
    EXPECT_TRUE(reported("paged pool allocated at DISPATCH_LEVEL"));
    ntsim::clearViolations();
    void *q = ExAllocatePoolWithTag(PagedPool, 16, 0);
    std::memset(q, 1, 16); // fine at PASSIVE_LEVEL
    // Only the free happens at the raised level, so after the clearing above the second report can
    // come from nothing else.
    old = KfRaiseIrql(DISPATCH_LEVEL);
    ExFreePool(q);
    KfLowerIrql(old);
    EXPECT_TRUE(reported("paged pool freed at DISPATCH_LEVEL"));
    ExFreePool(p);
}

TEST(StrictnessDeathTest, TouchingPagedPoolAtDispatchLevelStopsTheTest) {
    // The threadsafe style runs the test program anew for the child process instead of going on
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so neither the raised IRQL nor the crash reaches the tests
    // that follow.
    EXPECT_DEATH(
        {
            ntsim::reset();
            auto *p = static_cast<volatile uint8_t *>(ExAllocatePoolWithTag(PagedPool, 16, 0));
            KfRaiseIrql(DISPATCH_LEVEL);
            p[3] = 1;
        },
        "paged pool touched at DISPATCH_LEVEL");
}

TEST_F(StrictnessTest, ControlCodesGetTheBuffersAndAccessTheirCodeAsksFor) {
    // What the handler saw of the latest request. The pointers are compared with the caller's own
    // buffers to tell a copy from direct access.
    struct Seen {
        PVOID system = nullptr, user = nullptr, type3 = nullptr, mdlAddress = nullptr;
        std::vector<uint8_t> input;
    } seen;
    probe->handler[IRP_MJ_DEVICE_CONTROL] = [&](PIRP irp) {
        PIO_STACK_LOCATION sl = IoGetCurrentIrpStackLocation(irp);
        // Starts empty for each request, so nothing from the previous control code can pass for
        // this one.
        seen = Seen{};
        seen.system = irp->AssociatedIrp.SystemBuffer;
        seen.user = irp->UserBuffer;
        seen.type3 = sl->Parameters.DeviceIoControl.Type3InputBuffer;
        if (irp->MdlAddress != nullptr)
            seen.mdlAddress = MmGetMdlVirtualAddress(irp->MdlAddress);
        // The input is copied out first because a buffered request has one system buffer for both
        // directions: writing 0x42 replaces the first input byte.
        if (seen.system != nullptr) {
            auto *b = static_cast<uint8_t *>(seen.system);
            seen.input.assign(b, b + sl->Parameters.DeviceIoControl.InputBufferLength);
            b[0] = 0x42;
        }
        // The information value tells the I/O manager how many output bytes to copy back for a
        // buffered request. It is 1 for the byte just written and 0 where there is no system
        // buffer.
        return ProbeDriver::complete(irp, STATUS_SUCCESS, seen.system != nullptr ? 1 : 0);
    };
    // The method sits in the two lowest bits of the code and the access in bits 14 and 15. With
    // FILE_DEVICE_UNKNOWN (0x22), a buffered code for any access is 0x222400, and asking for write
    // access makes it 0x22A400.
    auto code = [](ULONG method, ULONG access) {
        return CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, method, access);
    };
    ntsim::File f;
    // Read access is enough for the codes that ask for any access or for read access, and too
    // little for the one that asks for write access.
    ASSERT_EQ(STATUS_SUCCESS, f.open(probe->link, ntsim::kGenericRead, ntsim::Account::User));
    uint8_t in[3] = {1, 2, 3}, out[8] = {};
    EXPECT_EQ(STATUS_SUCCESS, f.ioctl(code(METHOD_BUFFERED, FILE_ANY_ACCESS), in, 3, out, 8, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), seen.input);
    EXPECT_EQ(nullptr, seen.mdlAddress);
    EXPECT_EQ(0x42, out[0]); // copied back as far as the driver said
    EXPECT_EQ(STATUS_SUCCESS, f.ioctl(code(METHOD_OUT_DIRECT, FILE_READ_ACCESS), in, 3, out, 8, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), seen.input);
    EXPECT_EQ(out, seen.mdlAddress); // the output buffer itself, through an MDL
    EXPECT_EQ(STATUS_SUCCESS, f.ioctl(code(METHOD_NEITHER, FILE_ANY_ACCESS), in, 3, out, 8, nullptr));
    // With METHOD_NEITHER nothing is copied or locked: the handler gets the caller's own two
    // addresses.
    EXPECT_EQ(nullptr, seen.system);
    EXPECT_EQ(in, seen.type3);
    EXPECT_EQ(out, seen.user);
    // A code that asks for write access is refused on a handle opened for reading, before the driver.
    seen.input = {9};
    EXPECT_EQ(STATUS_ACCESS_DENIED,
              f.ioctl(code(METHOD_BUFFERED, FILE_WRITE_ACCESS), in, 3, out, 8, nullptr));
    // The marker 9 is still there, so the handler did not run; it would have replaced it.
    EXPECT_EQ(std::vector<uint8_t>{9}, seen.input);
    EXPECT_EQ(STATUS_ACCESS_DENIED, f.write(in, 3, nullptr));
}

TEST_F(StrictnessTest, PendingMustBeMarkedAndMarkedMustBePending) {
    // Whether the IRP is marked and what the dispatch routine returns vary independently; the
    // report follows from the two not matching.
    struct {
        bool mark;
        bool returnPending;
        const char *report; // null: nothing wrong
    } cases[] = {{false, true, "returned STATUS_PENDING without marking"},
                 {true, false, "marked pending but its dispatch routine returned a final status"},
                 {true, true, nullptr}};
    for (auto c : cases) {
        // Otherwise the report of one case would still be there when the next is checked, and the
        // last case could not find the list empty.
        ntsim::clearViolations();
        probe->handler[IRP_MJ_READ] = [&](PIRP irp) {
            if (c.mark)
                IoMarkIrpPending(irp);
            // The request is completed before the handler returns in each case, so the read does
            // not hang even when the returned status is wrong.
            ProbeDriver::complete(irp, STATUS_SUCCESS);
            return c.returnPending ? STATUS_PENDING : STATUS_SUCCESS;
        };
        ntsim::File f;
        ASSERT_EQ(STATUS_SUCCESS, f.open(probe->link));
        uint8_t b;
        // The result is left unchecked, as two of the cases give contradictory answers on purpose.
        f.read(&b, 1, nullptr);
        if (c.report)
            EXPECT_TRUE(reported(c.report)) << c.report;
        else
            EXPECT_TRUE(ntsim::violations().empty());
    }
}

TEST_F(StrictnessTest, CallsThatNeedALowerIrqlAreFlagged) {
    KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
    KEVENT event;
    IO_STATUS_BLOCK iosb{};
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    // The call is reported but still yields an IRP, which is sent further down. No handler is set,
    // so the probe would complete it with STATUS_SUCCESS.
    PIRP irp = IoBuildDeviceIoControlRequest(0, probe->device, nullptr, 0, nullptr, 0, FALSE, &event, &iosb);
    EXPECT_TRUE(reported("IoBuildDeviceIoControlRequest above PASSIVE_LEVEL"));
    // Both lengths count bytes, two for each UTF-16 unit of the link.
    UNICODE_STRING name{(USHORT)(probe->link.size() * 2), (USHORT)(probe->link.size() * 2),
                        reinterpret_cast<PWSTR>(probe->link.data())};
    IoSetDeviceInterfaceState(&name, TRUE);
    EXPECT_TRUE(reported("IoSetDeviceInterfaceState above PASSIVE_LEVEL"));
    // IoCallDriver is allowed up to and including DISPATCH_LEVEL, so the mistake needs one level
    // more. The levels are lowered again in reverse order.
    KIRQL device = KfRaiseIrql(DISPATCH_LEVEL + 1);
    IoCallDriver(probe->device, irp);
    EXPECT_TRUE(reported("IoCallDriver above DISPATCH_LEVEL"));
    KfLowerIrql(device);
    KfLowerIrql(old);
}

TEST_F(StrictnessTest, NamesBelowADeviceAreCheckedOnlyWhenItAsksForSecureOpens) {
    for (ULONG characteristics : {0u, (ULONG)FILE_DEVICE_SECURE_OPEN}) {
        // The old probe goes first: its destructor clears the file-wide pointer that the new
        // constructor sets.
        probe = nullptr;
        probe = std::make_unique<ProbeDriver>(characteristics);
        // Users may only read, so asking for read and write shows whether the check was made at
        // all.
        probe->printer.openAccess[ntsim::Account::User] = ntsim::kFileGenericRead;
        const ACCESS_MASK readWrite = ntsim::kGenericRead | ntsim::kGenericWrite;
        ntsim::File f;
        EXPECT_EQ(STATUS_ACCESS_DENIED, f.open(probe->link, readWrite, ntsim::Account::User));
        // Without the flag, access to a name below the device is left to the driver, and the probe
        // accepts every create request. With the flag, the device's own access rules apply to that
        // name as well.
        EXPECT_EQ(characteristics ? STATUS_ACCESS_DENIED : STATUS_SUCCESS,
                  f.open(probe->link + u"\\X", readWrite, ntsim::Account::User));
        f.close();
        EXPECT_EQ(STATUS_SUCCESS, f.open(probe->link + u"\\X", ntsim::kGenericRead, ntsim::Account::User));
        EXPECT_EQ(STATUS_SUCCESS, f.open(probe->link + u"\\X", readWrite, ntsim::Account::Administrator));
    }
}

TEST_F(StrictnessTest, IoWorkItemKeepsItsDeviceWhileExQueueWorkItemKeepsNothing) {
    // A removal woken by a work item deletes the device: fine when the work item holds the device.
    struct Wake {
        // The block is a local that the work item writes to, so the test waits for this event
        // before going on.
        KEVENT done;
        LONG referencesSeen = 0;
        PDEVICE_OBJECT device;
    } wake;
    KeInitializeEvent(&wake.done, NotificationEvent, FALSE);
    wake.device = probe->device;
    PIO_WORKITEM item = IoAllocateWorkItem(probe->device);
    IoQueueWorkItem(
        item,
        [](PDEVICE_OBJECT, PVOID context) {
            auto *w = static_cast<Wake *>(context);
            // Read while the routine runs, to show that the reference lasts through it and is not
            // dropped as the item starts.
            w->referencesSeen = w->device->ReferenceCount;
            KeSetEvent(&w->done, 0, FALSE);
        },
        DelayedWorkQueue, &wake);
    // The reference is taken on queueing, before the routine has had a wait to run in. It is gone
    // again after the wait.
    EXPECT_EQ(1, probe->device->ReferenceCount);
    KeWaitForSingleObject(&wake.done, Executive, KernelMode, FALSE, nullptr);
    IoFreeWorkItem(item);
    EXPECT_EQ(1, wake.referencesSeen);
    EXPECT_EQ(0, probe->device->ReferenceCount);
    probe->remove();
    EXPECT_TRUE(ntsim::violations().empty());

    probe = std::make_unique<ProbeDriver>();
    // A notification event stays signaled after the first half, so without this the second wait
    // would pass at once.
    KeInitializeEvent(&wake.done, NotificationEvent, FALSE);
    WORK_QUEUE_ITEM plain;
    ExInitializeWorkItem(
        &plain, [](PVOID context) { KeSetEvent(&static_cast<Wake *>(context)->done, 0, FALSE); }, &wake);
    // ExQueueWorkItem is given no device to hold, so removing the device after being woken by the
    // routine is what gets reported.
    ExQueueWorkItem(&plain, DelayedWorkQueue);
    KeWaitForSingleObject(&wake.done, Executive, KernelMode, FALSE, nullptr);
    probe->remove();
    EXPECT_TRUE(reported("work item holding no reference"));
}
