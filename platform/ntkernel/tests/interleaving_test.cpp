// The seeded interleavings and the targeted hooks: what runs where, in which order, and what never moves.
#include "probe_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// DPCs that note the order in which they ran.
struct Recorder {
    // Ids in the order the DPCs ran; a full run leaves six entries.
    std::vector<int> order;
    KDPC dpcs[6];
    int ids[6];
    // Each DPC gets the address of its own slot in ids as context, so the recorder must stay where
    // it is until all six have run. They are queued in the order 0 to 5, which is the order to
    // compare against.
    void queueAll() {
        for (int i = 0; i < 6; i++) {
            ids[i] = i;
            KeInitializeDpc(
                &dpcs[i],
                [](PKDPC, PVOID context, PVOID, PVOID) {
                    auto *id = static_cast<int *>(context);
                    // The context carries only the id, so the list is reached through current,
                    // which has to be set before a DPC can run.
                    current->order.push_back(*id);
                },
                &ids[i]);
            KeInsertQueueDpc(&dpcs[i], nullptr, nullptr);
        }
    }
    static Recorder *current;
};
Recorder *Recorder::current = nullptr;

// The seed is set after the reset and before anything is queued. Running until idle drains the
// queue while r is still alive, since the queued DPCs point into it.
std::vector<int> orderUnder(uint64_t seed) {
    ntsim::reset();
    ntsim::setInterleavingSeed(seed);
    Recorder r;
    Recorder::current = &r;
    r.queueAll();
    ntsim::runUntilIdle();
    return r.order;
}

} // namespace

TEST(InterleavingTest, SeedDecidesTheOrderOfWhatIsDue) {
    // Seed 0 keeps the order of queueing.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), orderUnder(0));
    bool reordered = false;
    for (uint64_t seed = 1; seed <= 20; seed++) {
        auto order = orderUnder(seed);
        EXPECT_EQ(6u, order.size());
        EXPECT_EQ(order, orderUnder(seed)) << "seed " << seed << " repeats itself";
        // A single seed may happen to give the queueing order, so one seed out of twenty that
        // differs is enough.
        reordered |= order != std::vector<int>{0, 1, 2, 3, 4, 5};
    }
    EXPECT_TRUE(reordered);
}

TEST(InterleavingTest, DueWorkRunsAtTheDriversKernelCallsButNotUnderASpinLockNorAheadOfTime) {
    ntsim::reset();
    ntsim::setInterleavingSeed(7);
    Recorder r;
    Recorder::current = &r;
    KTIMER later;
    KDPC laterDpc;
    bool laterRan = false;
    KeInitializeTimer(&later);
    KeInitializeDpc(
        &laterDpc, [](PKDPC, PVOID ran, PVOID, PVOID) { *static_cast<bool *>(ran) = true; }, &laterRan);
    LARGE_INTEGER due;
    // A negative due time is relative. The clock does not move in this test, so this timer must
    // not expire.
    due.QuadPart = -10 * (LONGLONG)ntsim::kMs;
    KeSetTimer(&later, due, &laterDpc);
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    KIRQL old;
    KeAcquireSpinLock(&lock, &old);
    r.queueAll();
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    // Fifty kernel calls are fifty chances for the queued DPCs to run, and with the lock held none
    // may be taken.
    for (int i = 0; i < 50; i++)
        KeSetEvent(&event, 0, FALSE);
    EXPECT_TRUE(r.order.empty()) << "nothing runs while a spin lock is held";
    KeReleaseSpinLock(&lock, old);
    // The seed decides at which call a DPC runs, so the loop goes on until six have run. The bound
    // of 200 turns a failure into a failed check instead of an endless loop.
    for (int i = 0; i < 200 && r.order.size() < 6; i++)
        KeSetEvent(&event, 0, FALSE);
    EXPECT_EQ(6u, r.order.size()) << "the DPCs ran at boundaries, without a wait";
    EXPECT_FALSE(laterRan);
    EXPECT_EQ(0u, ntsim::now());
    EXPECT_GT(ntsim::interleavedRuns(), 0u);
    // The timer and its DPC are locals, so the timer is cancelled before they go out of scope.
    KeCancelTimer(&later);
}

TEST(InterleavingTest, AnswersOfOnePipeKeepTheirOrder) {
    for (uint64_t seed = 1; seed <= 30; seed++) {
        ProbeDriver probe;
        // Set after the probe is built, as its constructor resets the simulation.
        ntsim::setInterleavingSeed(seed);
        auto pipes = probe.configure();
        probe.printer.queueRead(1, {1});
        probe.printer.queueRead(1, {2});
        probe.printer.queueRead(3, {3});
        uint8_t a = 0, b = 0, c = 0;
        struct Transfer {
            struct _URB_BULK_OR_INTERRUPT_TRANSFER urb {};
            KEVENT event;
            IO_STATUS_BLOCK iosb{};
        } t[3];
        uint8_t *buffers[3] = {&a, &b, &c};
        // Transfers 0 and 1 share pipe 1, so a must get that pipe's first answer and b its second.
        // Transfer 2 on pipe 3 may finish before, between or after them.
        int pipeOf[3] = {1, 1, 3};
        for (int i = 0; i < 3; i++) {
            auto &u = t[i].urb;
            u.Hdr.Length = sizeof(u);
            u.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
            u.PipeHandle = pipes[pipeOf[i]].PipeHandle;
            u.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
            u.TransferBuffer = buffers[i];
            u.TransferBufferLength = 64;
            KeInitializeEvent(&t[i].event, NotificationEvent, FALSE);
            PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, probe.printer.pdo(),
                                                     nullptr, 0, nullptr, 0, TRUE, &t[i].event, &t[i].iosb);
            IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &u;
            IoCallDriver(probe.printer.pdo(), irp);
        }
        // The waits start once all three transfers are submitted, so that they can be outstanding
        // together. A notification event stays signaled, so one that finished early passes its
        // wait at once.
        for (auto &x : t)
            KeWaitForSingleObject(&x.event, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(1, a) << seed;
        EXPECT_EQ(2, b) << seed;
        EXPECT_EQ(3, c) << seed;
    }
}

TEST(InterleavingTest, TargetedHooksRunOnceAtTheirMomentAsAnotherThread) {
    ntsim::reset();
    std::vector<std::string> seen;
    // PASSIVE_LEVEL is 0, so starting from 0 would hide a hook that never ran.
    KIRQL irqlInHook = 0xFF;
    ntsim::onKernelCall(
        "KeSetEvent", ntsim::At::Entry, [&] { seen.push_back("second entry"); }, 2);
    ntsim::onKernelCall("KeSetEvent", ntsim::At::Return, [&] {
        seen.push_back("first return");
        irqlInHook = KeGetCurrentIrql();
    });
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    // One call at DISPATCH_LEVEL and two after lowering: each hook must still appear once, and the
    // return hook must have seen PASSIVE_LEVEL.
    KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
    KeSetEvent(&event, 0, FALSE);
    KfLowerIrql(old);
    KeSetEvent(&event, 0, FALSE);
    KeSetEvent(&event, 0, FALSE);
    EXPECT_EQ((std::vector<std::string>{"first return", "second entry"}), seen);
    EXPECT_EQ(PASSIVE_LEVEL, irqlInHook);

    KSPIN_LOCK a, b;
    KeInitializeSpinLock(&a);
    KeInitializeSpinLock(&b);
    bool afterA = false;
    ntsim::onSpinLockReleased(&a, [&] {
        afterA = true;
        EXPECT_EQ(0u, a) << "runs once the lock is free";
    });
    // The hook is tied to lock a, so a release of b must leave it waiting.
    KeAcquireSpinLock(&b, &old);
    KeReleaseSpinLock(&b, old);
    EXPECT_FALSE(afterA);
    KeAcquireSpinLock(&a, &old);
    KeReleaseSpinLock(&a, old);
    EXPECT_TRUE(afterA);

    ProbeDriver probe;
    bool queued = false;
    ntsim::onWorkItemQueued([&] { queued = true; });
    PIO_WORKITEM item = IoAllocateWorkItem(probe.device);
    IoQueueWorkItem(
        item, [](PDEVICE_OBJECT, PVOID) {}, DelayedWorkQueue, nullptr);
    // The hook has run by the time IoQueueWorkItem returns, before the simulation is run until
    // idle.
    EXPECT_TRUE(queued);
    // The item has to run before it can be freed.
    ntsim::runUntilIdle();
    IoFreeWorkItem(item);
    EXPECT_TRUE(ntsim::violations().empty());
}
