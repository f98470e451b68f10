// The virtual clock, IRQL, spin locks, events and waits, timers, DPCs and work items. Whatever a wait is
// waiting for is run by the wait itself, in due order; in the seeded mode what is due also runs at the
// boundaries of the driver's kernel calls, as the other processors of the machine would run it.
#include "kernel.h"

#include <algorithm>
#include <limits>

namespace ntsim {

Kernel &K() {
    static Kernel kernel;
    return kernel;
}

// Records the breach and returns, so the simulated call carries on afterwards. A caller that must
// stop there has to return by itself.
void violation(const std::string &what) {
    K().violations.push_back(what);
}
const std::vector<std::string> &violations() {
    return K().violations;
}
void clearViolations() {
    K().violations.clear();
}
uint64_t now() {
    return K().now;
}
uint64_t stalledMicroseconds() {
    return K().stalledUs;
}
void setTimerDpcLatency(uint64_t units) {
    K().timerDpcLatency = units;
}

// The running sequence number makes the keys unique and keeps events of equal due time in the
// order they were scheduled: (500, 7) comes before (500, 8). Channel 0 promises no order in the
// seeded mode, other channels keep theirs.
void schedule(uint64_t due, std::function<void()> fn, int channel) {
    K().deviceEvents.emplace(std::make_pair(due, K().sequence++),
                             Kernel::DeviceEvent{channel, std::move(fn)});
}

// Change the level through this function and not by writing the field, or the protection of paged
// memory no longer matches the IRQL.
void setIrql(KIRQL irql) {
    K().irql = irql;
    updatePagedProtection();
}

// Raises the level for the length of the callback and puts the caller's level back, even when the
// callback left a different one and was reported for it.
void runAtDispatch(const std::function<void()> &fn) {
    KIRQL old = K().irql;
    setIrql(DISPATCH_LEVEL);
    fn();
    if (K().irql != DISPATCH_LEVEL)
        violation("IRQL changed across a DPC-level callback");
    setIrql(old);
}

// Lends the single simulated processor to another thread: the interrupted code's IRQL, lock count
// and call depth are set aside, the work starts with a clean state, and the saved values return
// afterwards whatever the work left behind.
void asOtherThread(const std::function<void()> &fn) {
    Kernel &k = K();
    KIRQL irql = k.irql;
    int locks = k.locksHeld;
    int depth = k.kernelDepth;
    setIrql(PASSIVE_LEVEL);
    k.locksHeld = 0;
    // With the depth at zero the kernel calls made by fn count as outermost, so they are
    // boundaries with hooks of their own.
    k.kernelDepth = 0;
    fn();
    if (k.locksHeld != 0)
        violation("another thread's work ended with a spin lock held");
    if (k.irql != PASSIVE_LEVEL)
        violation("another thread's work ended above PASSIVE_LEVEL");
    k.kernelDepth = depth;
    k.locksHeld = locks;
    setIrql(irql);
}

static void fireTimer(PKTIMER timer) {
    auto &timers = K().timers;
    // Off the list before the DPC is queued, so the timer counts as expired from here on:
    // cancelTimer finds nothing and returns FALSE although the DPC may still be to come.
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    timer->Header.Inserted = 0;
    timer->Header.SignalState = 1;
    PKDPC dpc = timer->Dpc;
    if (dpc == nullptr)
        return;
    // With a latency the DPC is queued by a later event: at time 1000 and latency 50 that happens
    // at 1050. The event holds the DPC and not the timer, so cancelling the timer in between does
    // not stop it.
    if (K().timerDpcLatency == 0)
        KeInsertQueueDpc(dpc, nullptr, nullptr);
    else
        schedule(K().now + K().timerDpcLatency, [dpc] { KeInsertQueueDpc(dpc, nullptr, nullptr); });
}

static void runDpc(size_t index) {
    Kernel &k = K();
    PKDPC dpc = k.dpcs[index];
    k.dpcs.erase(k.dpcs.begin() + (long)index);
    // Cleared before the routine runs, so that the routine can queue its own DPC again;
    // KeInsertQueueDpc refuses one that is still marked.
    dpc->Inserted = 0;
    runAtDispatch([&] {
        DriverCode driver;
        dpc->DeferredRoutine(dpc, dpc->DeferredContext, dpc->SystemArgument1, dpc->SystemArgument2);
    });
}

static void ioWorkItemRoutine(PVOID parameter);

// Work items and the power manager's calls run on threads of their own, at PASSIVE_LEVEL.
static void runWorkItem(size_t index) {
    Kernel &k = K();
    PWORK_QUEUE_ITEM item = k.workItems[index];
    k.workItems.erase(k.workItems.begin() + (long)index);
    // Both values are read now, because the item may no longer exist once the routine has started.
    PWORKER_THREAD_ROUTINE routine = item->WorkerRoutine;
    PVOID parameter = item->Parameter;
    // Items queued through IoQueueWorkItem hold a reference to their device while they run; those
    // queued directly through ExQueueWorkItem do not.
    bool unreferenced = routine != ioWorkItemRoutine;
    // The run numbers form a stack, since a work item that waits can have other work items run
    // inside its wait. The last entry is the run that is executing now, and KeSetEvent notes it
    // with the event.
    if (unreferenced)
        k.unreferencedWorkItems.push_back(++k.workItemRuns);
    {
        DriverCode driver;
        routine(parameter); // the routine may free its own item
    }
    if (unreferenced)
        k.unreferencedWorkItems.pop_back();
    if (k.irql != PASSIVE_LEVEL)
        violation("work item returned above PASSIVE_LEVEL");
}

static void runPassiveCall() {
    // Moved out and removed before the call, because the call may queue more work or run the queue
    // again from a nested wait.
    auto fn = std::move(K().passiveCalls.front());
    K().passiveCalls.pop_front();
    StandInCode standIn;
    fn();
}

static void runDeviceEvent(std::map<std::pair<uint64_t, uint64_t>, Kernel::DeviceEvent>::iterator it) {
    // The event leaves the map before it runs: its function may schedule new events or complete a
    // request whose driver code does so, and must not meet itself again.
    auto fn = std::move(it->second.fn);
    K().deviceEvents.erase(it);
    runAtDispatch([&] {
        StandInCode standIn;
        fn();
    });
}

// Something that is due now.
struct Due {
    enum Kind { Dpc, Passive, WorkItem, Timer, Event } kind;
    // Position in dpcs or workItems. Like the iterator below, it holds only until the queues
    // change, so a list of due things serves for one run and is then made anew.
    size_t index = 0;
    PKTIMER timer = nullptr;
    std::map<std::pair<uint64_t, uint64_t>, Kernel::DeviceEvent>::iterator event;
};

// Without `threads` the passive calls and work items are left out, because they need PASSIVE_LEVEL
// and the current code may be above it.
static std::vector<Due> dueNow(bool threads) {
    Kernel &k = K();
    std::vector<Due> out;
    for (size_t i = 0; i < k.dpcs.size(); i++)
        out.push_back(Due{Due::Dpc, i});
    if (threads) {
        // Only the front call is offered, which keeps these calls in their order. Work items are
        // all offered and may overtake one another.
        if (!k.passiveCalls.empty())
            out.push_back(Due{Due::Passive, 0});
        for (size_t i = 0; i < k.workItems.size(); i++)
            out.push_back(Due{Due::WorkItem, i});
    }
    for (PKTIMER t : k.timers) {
        if (t->DueTime <= k.now)
            out.push_back(Due{Due::Timer, 0, t});
    }
    // Of each ordered channel only the earliest due event is offered. With events at 100 and 120
    // on channel 2 and the clock at 150, only the one at 100 can be picked; on channel 0 both
    // could.
    std::set<int> channels;
    for (auto it = k.deviceEvents.begin(); it != k.deviceEvents.end() && it->first.first <= k.now; ++it) {
        int channel = it->second.channel;
        if (channel == 0 || channels.insert(channel).second) {
            Due d{Due::Event};
            d.event = it;
            out.push_back(d);
        }
    }
    return out;
}

static void runDue(const Due &d) {
    switch (d.kind) {
    case Due::Dpc:
        runDpc(d.index);
        break;
    case Due::Passive:
        runPassiveCall();
        break;
    case Due::WorkItem:
        runWorkItem(d.index);
        break;
    case Due::Timer:
        fireTimer(d.timer);
        break;
    case Due::Event:
        runDeviceEvent(d.event);
        break;
    }
}

// The list must not be empty, as size() - 1 would wrap round. The draw comes from the seeded
// generator, so the same seed repeats the same choices.
static const Due &pick(const std::vector<Due> &due) {
    return due[std::uniform_int_distribution<size_t>(0, due.size() - 1)(K().random)];
}

// The earliest timer or device answer, when it falls due by `deadline` (or now).
static bool moveClockToNext(uint64_t deadline) {
    Kernel &k = K();
    uint64_t due = std::numeric_limits<uint64_t>::max();
    for (PKTIMER t : k.timers)
        due = std::min<uint64_t>(due, t->DueTime);
    if (!k.deviceEvents.empty())
        due = std::min(due, k.deviceEvents.begin()->first.first);
    // The maximum means that nothing is pending. Something overdue passes even with an earlier
    // deadline: at time 150 with deadline 100, a timer due at 120 is accepted and the clock stays
    // at 150.
    if (due == std::numeric_limits<uint64_t>::max() || due > std::max(deadline, k.now))
        return false;
    k.now = std::max(k.now, due);
    return true;
}

// Runs the next thing that is due; the clock moves forward, up to `deadline`, when nothing is due now.
bool runOne(uint64_t deadline) {
    Kernel &k = K();
    if (k.seed != 0) {
        // Threads get a turn only when the caller itself is at PASSIVE_LEVEL; a caller above it
        // would keep them from running.
        auto due = dueNow(k.irql == PASSIVE_LEVEL);
        if (due.empty()) {
            if (!moveClockToNext(deadline))
                return false;
            // Not empty now: the clock has reached the due time of at least one timer or event.
            due = dueNow(k.irql == PASSIVE_LEVEL);
        }
        runDue(pick(due));
        return true;
    }
    // Without a seed the order is fixed: DPCs, passive calls, work items, then the earliest timer
    // or event. One thing runs per call, so a DPC queued by it comes before the remaining work
    // items.
    if (!k.dpcs.empty()) {
        runDpc(0);
        return true;
    }
    if (k.irql == PASSIVE_LEVEL && !k.passiveCalls.empty()) {
        runPassiveCall();
        return true;
    }
    if (k.irql == PASSIVE_LEVEL && !k.workItems.empty()) {
        runWorkItem(0);
        return true;
    }
    PKTIMER timer = nullptr;
    for (PKTIMER t : k.timers) {
        // Strictly earlier, so that of timers with the same due time the one set first wins.
        if (timer == nullptr || t->DueTime < timer->DueTime)
            timer = t;
    }
    uint64_t eventDue =
        k.deviceEvents.empty() ? std::numeric_limits<uint64_t>::max() : k.deviceEvents.begin()->first.first;
    uint64_t timerDue = timer == nullptr ? std::numeric_limits<uint64_t>::max() : timer->DueTime;
    uint64_t due = std::min(eventDue, timerDue);
    if (due == std::numeric_limits<uint64_t>::max() || due > std::max(deadline, k.now))
        return false;
    if (due > k.now)
        k.now = due;
    // A tie goes to the timer: with both due at 1000 the timer fires first and the event waits for
    // the next call. The timer cannot be null here, since a missing one counts as the maximum and
    // has returned above.
    if (timerDue <= eventDue)
        fireTimer(timer);
    else
        runDeviceEvent(k.deviceEvents.begin());
    return true;
}

void advance(uint64_t units) {
    // Fixed before the loop, so work that moves the clock itself does not stretch the period.
    uint64_t deadline = K().now + units;
    while (runOne(deadline)) {
    }
    // Reached early when nothing more is due; the clock may also have passed the deadline through
    // a stall, and is then left alone.
    K().now = std::max(K().now, deadline);
}

void runUntilIdle() {
    // The deadline is the present moment, so timers and events of the future stay pending. It is
    // read anew each round because what runs may move the clock.
    while (runOne(K().now)) {
    }
}

// ---- interleavings ----

void setInterleavingSeed(uint64_t seed) {
    // Seed 0 switches the random choice off and gives the fixed order of runOne.
    K().seed = seed;
    // Restarted here, so that setting the same seed again repeats the same sequence of draws.
    K().random.seed(seed);
}
uint64_t interleavingSeed() {
    return K().seed;
}
uint64_t interleavedRuns() {
    return K().interleavedRuns;
}

// Fires once, at the nth matching boundary from now: with nth 3 the counter goes 2, 1, 0 and the
// third call fires. Values of 1 and below fire at the first. Calls nested in another kernel call
// are not counted.
void onKernelCall(const std::string &routine, At at, std::function<void()> fn, int nth) {
    K().callHooks.push_back(Kernel::CallHook{routine, at, nth, std::move(fn)});
}
// Fires once, after the next outermost release of this very lock; releases of other locks leave it
// in place.
void onSpinLockReleased(PKSPIN_LOCK lock, std::function<void()> fn) {
    K().lockHooks.emplace_back(lock, std::move(fn));
}
// Waits for the next outermost ExQueueWorkItem or IoQueueWorkItem to return, whichever comes
// first, and is then gone.
void onWorkItemQueued(std::function<void()> fn) {
    K().workItemHooks.push_back(std::move(fn));
}

// What the other processors do at this boundary: some of what is due, in an order drawn from the seed.
static void interleave() {
    Kernel &k = K();
    // Keeps kernel calls made by the injected work from starting another round of interleaving
    // inside this one; their hooks still fire.
    k.injecting = true;
    // A coin toss before each item: half of the boundaries run nothing, and three or more items
    // get their turn at no more than one in eight.
    while (std::bernoulli_distribution(0.5)(k.random)) {
        // Made anew for every item, because the previous one may have changed the queues and the
        // indexes with them.
        auto due = dueNow(true);
        if (due.empty())
            break;
        const Due &d = pick(due);
        k.interleavedRuns++;
        // These need PASSIVE_LEVEL whatever the interrupted code runs at, so they get a thread
        // state of their own. DPCs and device events raise the level themselves.
        if (d.kind == Due::Passive || d.kind == Due::WorkItem)
            asOtherThread([&] { runDue(d); });
        else
            runDue(d);
    }
    k.injecting = false;
}

static void boundary(const char *routine, At at, const void *subject) {
    Kernel &k = K();
    // Hooks are first collected and taken off their lists and only then run, since a hook may make
    // kernel calls that come back here, or register further hooks, while a list is being walked.
    std::vector<std::function<void()>> fire;
    for (size_t i = 0; i < k.callHooks.size();) {
        auto &h = k.callHooks[i];
        // The counter is reached only when the side of the call and the routine name match, so
        // other calls do not use it up.
        if (h.at == at && h.routine == routine && --h.remaining <= 0) {
            fire.push_back(std::move(h.fn));
            k.callHooks.erase(k.callHooks.begin() + (long)i);
        } else {
            i++;
        }
    }
    // On return the lock is already free, so the hook can acquire it as another processor would.
    if (at == At::Return && std::string(routine) == "KfReleaseSpinLock") {
        for (size_t i = 0; i < k.lockHooks.size();) {
            if (k.lockHooks[i].first == subject) {
                fire.push_back(std::move(k.lockHooks[i].second));
                k.lockHooks.erase(k.lockHooks.begin() + (long)i);
            } else {
                i++;
            }
        }
    }
    if (at == At::Return &&
        (std::string(routine) == "ExQueueWorkItem" || std::string(routine) == "IoQueueWorkItem")) {
        for (auto &fn : k.workItemHooks)
            fire.push_back(std::move(fn));
        k.workItemHooks.clear();
    }
    // Hooks fire without regard to the seed, the injecting flag or held locks; the random work
    // below depends on all three.
    for (auto &fn : fire)
        asOtherThread(fn);
    // Random work waits while a spin lock is held, because it might want that same lock and
    // nothing here could release it meanwhile.
    if (k.seed != 0 && !k.injecting && k.locksHeld == 0)
        interleave();
}

// Declared first in the routines that use it, so it is destroyed last and the Return boundary sees
// the finished effect of the call. Only the outermost object makes boundaries, which hides kernel
// routines calling each other.
KernelCall::KernelCall(const char *routine, const void *subject)
    : routine_(routine), subject_(subject), outermost_(K().kernelDepth == 0) {
    if (outermost_)
        boundary(routine_, At::Entry, subject_);
    // Raised after the Entry boundary, so that a DPC run there still makes outermost calls of its
    // own.
    K().kernelDepth++;
}

KernelCall::~KernelCall() {
    // Lowered before the Return boundary for the same reason as it is raised after the other one.
    K().kernelDepth--;
    if (outermost_)
        boundary(routine_, At::Return, subject_);
}

// ---- the I/O manager's work items ----

PIO_WORKITEM ioWorkItemOf(PWORK_QUEUE_ITEM item) {
    // Items of IoQueueWorkItem are known by the common routine they share, and their parameter is
    // the PIO_WORKITEM. Any other item gives nullptr.
    return item->WorkerRoutine == ioWorkItemRoutine ? static_cast<PIO_WORKITEM>(item->Parameter) : nullptr;
}

static void ioWorkItemRoutine(PVOID parameter) {
    auto *item = static_cast<PIO_WORKITEM>(parameter);
    // Copied out first, because the driver's routine may free the item.
    PDEVICE_OBJECT device = item->device;
    PIO_WORKITEM_ROUTINE routine = item->routine;
    PVOID context = item->context;
    // Cleared before the routine is called, so that the routine can free the item or queue it
    // again without a violation.
    item->queued = false;
    routine(device, context); // may free the item
    // Gives back the reference taken in IoQueueWorkItem, after the routine has returned, so that
    // the device outlasts the driver code that uses it.
    dereferenceDevice(device);
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

KIRQL NTAPI KeGetCurrentIrql(void) {
    return K().irql;
}

KIRQL FASTCALL KfRaiseIrql(KIRQL NewIrql) {
    KernelCall call("KfRaiseIrql");
    // The caller keeps this level and passes it to KfLowerIrql later.
    KIRQL old = K().irql;
    if (NewIrql < old)
        violation("KeRaiseIrql to a lower IRQL");
    setIrql(NewIrql);
    return old;
}

VOID FASTCALL KfLowerIrql(KIRQL NewIrql) {
    KernelCall call("KfLowerIrql");
    if (NewIrql > K().irql)
        violation("KeLowerIrql to a higher IRQL");
    setIrql(NewIrql);
}

VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock) {
    *SpinLock = 0;
}

KIRQL FASTCALL KfAcquireSpinLock(PKSPIN_LOCK SpinLock) {
    KernelCall call("KfAcquireSpinLock", SpinLock);
    // There is one simulated processor, so a lock found held has no one left to release it. The
    // breach is recorded and the lock then taken as if it had been free.
    if (*SpinLock != 0)
        violation("spin lock acquired while already held: the processor would spin for ever");
    if (K().irql > DISPATCH_LEVEL)
        violation("spin lock acquired above DISPATCH_LEVEL");
    *SpinLock = 1;
    // Counts the locks held by the current thread. It holds back interleave, and asOtherThread
    // uses it to report work that ends with a lock held.
    K().locksHeld++;
    KIRQL old = K().irql;
    setIrql(DISPATCH_LEVEL);
    return old;
}

VOID FASTCALL KfReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
    KernelCall call("KfReleaseSpinLock", SpinLock);
    // A release without a lock leaves the count alone, or it would no longer match the locks that
    // are really held.
    if (*SpinLock == 0)
        violation("spin lock released while not held");
    else
        K().locksHeld--;
    *SpinLock = 0;
    // The caller passes the level that KfAcquireSpinLock returned. With two nested locks the inner
    // release therefore stays at DISPATCH_LEVEL.
    setIrql(NewIrql);
}

VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
    Event->Header.Type = (UCHAR)Type;
    Event->Header.Inserted = 0;
    Event->Header.SignalState = State ? 1 : 0;
    // An event may be set up in memory that held another one, whose record must not be taken for
    // this one's.
    K().eventsSetByUnreferencedWorkItem.erase(Event);
}

LONG NTAPI KeSetEvent(PRKEVENT Event, LONG Increment, BOOLEAN Wait) {
    KernelCall call("KeSetEvent");
    (void)Increment;
    if (Wait)
        violation("KeSetEvent with Wait TRUE is not used by these drivers");
    LONG old = Event->Header.SignalState;
    Event->Header.SignalState = 1;
    // Notes which unreferenced work item set the event. A wait that this wakes can then tell that
    // the item may still be in driver code.
    if (!K().unreferencedWorkItems.empty())
        K().eventsSetByUnreferencedWorkItem[Event] = K().unreferencedWorkItems.back();
    return old;
}

VOID NTAPI KeClearEvent(PRKEVENT Event) {
    KernelCall call("KeClearEvent");
    Event->Header.SignalState = 0;
    K().eventsSetByUnreferencedWorkItem.erase(Event);
}

LONG NTAPI KeResetEvent(PRKEVENT Event) {
    KernelCall call("KeResetEvent");
    LONG old = Event->Header.SignalState;
    Event->Header.SignalState = 0;
    K().eventsSetByUnreferencedWorkItem.erase(Event);
    return old;
}

LONG NTAPI KeReadStateEvent(PRKEVENT Event) {
    KernelCall call("KeReadStateEvent");
    return Event->Header.SignalState;
}

NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                     BOOLEAN Alertable, PLARGE_INTEGER Timeout) {
    // No thread really blocks here: the loop runs due work through runOne until the object is
    // signalled, the deadline is reached or nothing is left to run.
    KernelCall call("KeWaitForSingleObject");
    (void)WaitReason;
    (void)WaitMode;
    (void)Alertable;
    auto *header = static_cast<DISPATCHER_HEADER *>(Object);
    // A zero time-out only polls the object and is therefore allowed at DISPATCH_LEVEL.
    bool zeroTimeout = Timeout != nullptr && Timeout->QuadPart == 0;
    if (K().irql > APC_LEVEL && !zeroTimeout)
        violation("KeWaitForSingleObject at IRQL " + std::to_string(K().irql) +
                  " (waits need PASSIVE_LEVEL)");
    uint64_t deadline = std::numeric_limits<uint64_t>::max();
    // A negative time-out is relative and a positive one is a point on the clock: -10000 at time
    // 5000 gives the deadline 15000. Without a time-out the deadline stays at the maximum.
    if (Timeout != nullptr)
        deadline =
            Timeout->QuadPart < 0 ? K().now + (uint64_t)(-Timeout->QuadPart) : (uint64_t)Timeout->QuadPart;
    // Drops what was noted before the wait, so only a set that happens during this wait can count
    // as a hazard.
    K().eventsSetByUnreferencedWorkItem.erase(Object);
    // The work item this wait runs in, or 0 outside of one. An item that set the event itself is
    // no hazard to its own wait.
    uint64_t ownRun = K().unreferencedWorkItems.empty() ? 0 : K().unreferencedWorkItems.back();
    for (;;) {
        // Tested before the deadline, so that a poll with time-out zero succeeds on an object that
        // is already signalled.
        if (header->SignalState != 0) {
            // A synchronization event lets one wait through and resets itself; a notification
            // event or a timer stays signalled.
            if (header->Type == SynchronizationEvent)
                header->SignalState = 0;
            // Another work item that holds no reference woke this thread: it may still be running.
            auto setter = K().eventsSetByUnreferencedWorkItem.find(Object);
            if (setter != K().eventsSetByUnreferencedWorkItem.end()) {
                if (setter->second != ownRun)
                    K().deletionHazard = true;
                K().eventsSetByUnreferencedWorkItem.erase(setter);
            }
            return STATUS_SUCCESS;
        }
        if (K().now >= deadline)
            return STATUS_TIMEOUT;
        // Nothing can happen by the deadline. A wait with a time-out moves the clock there and
        // expires; one without would last for ever, so it is reported and ended.
        if (!runOne(deadline)) {
            if (Timeout == nullptr) {
                violation("a wait without time-out that nothing can ever satisfy");
                return STATUS_TIMEOUT;
            }
            K().now = std::max(K().now, deadline);
            return STATUS_TIMEOUT;
        }
    }
}

VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds) {
    KernelCall call("KeStallExecutionProcessor");
    K().stalledUs += MicroSeconds;
    // The clock counts units of 100 ns, so 5 microseconds add 50. The stall itself runs nothing
    // that becomes due meanwhile.
    K().now += (uint64_t)MicroSeconds * 10;
}

VOID NTAPI KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine, PVOID DeferredContext) {
    Dpc->Type = 0x13;
    Dpc->Inserted = 0;
    Dpc->DeferredRoutine = DeferredRoutine;
    Dpc->DeferredContext = DeferredContext;
    Dpc->SystemArgument1 = nullptr;
    Dpc->SystemArgument2 = nullptr;
}

BOOLEAN NTAPI KeInsertQueueDpc(PRKDPC Dpc, PVOID SystemArgument1, PVOID SystemArgument2) {
    KernelCall call("KeInsertQueueDpc");
    // A DPC is queued once at most. While it waits it keeps the arguments of the first call, and
    // the caller learns from FALSE that these were dropped.
    if (Dpc->Inserted)
        return FALSE;
    Dpc->Inserted = 1;
    Dpc->SystemArgument1 = SystemArgument1;
    Dpc->SystemArgument2 = SystemArgument2;
    K().dpcs.push_back(Dpc);
    return TRUE;
}

VOID NTAPI KeInitializeTimer(PKTIMER Timer) {
    Timer->Header.Type = 8;
    Timer->Header.Inserted = 0;
    Timer->Header.SignalState = 0;
    Timer->DueTime = 0;
    Timer->Dpc = nullptr;
    Timer->Period = 0;
}

// Being in the list decides whether a timer is pending. KeSetTimer and KeCancelTimer share this,
// and both return TRUE for a timer that had not yet fired.
static BOOLEAN cancelTimer(PKTIMER Timer) {
    auto &timers = K().timers;
    auto it = std::find(timers.begin(), timers.end(), Timer);
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    Timer->Header.Inserted = 0;
    return TRUE;
}

BOOLEAN NTAPI KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc) {
    KernelCall call("KeSetTimer");
    // Taken out first, so that setting a pending timer again moves it and does not enter it twice.
    BOOLEAN was = cancelTimer(Timer);
    // Negative values are relative: -20000 at time 1000 is due at 21000.
    Timer->DueTime =
        DueTime.QuadPart < 0 ? K().now + (uint64_t)(-DueTime.QuadPart) : (uint64_t)DueTime.QuadPart;
    Timer->Dpc = Dpc;
    Timer->Header.Inserted = 1;
    Timer->Header.SignalState = 0;
    K().timers.push_back(Timer);
    return was;
}

BOOLEAN NTAPI KeCancelTimer(PKTIMER Timer) {
    KernelCall call("KeCancelTimer");
    return cancelTimer(Timer);
}

VOID NTAPI ExQueueWorkItem(PWORK_QUEUE_ITEM WorkItem, WORK_QUEUE_TYPE QueueType) {
    KernelCall call("ExQueueWorkItem");
    (void)QueueType;
    if (K().irql > DISPATCH_LEVEL)
        violation("ExQueueWorkItem above DISPATCH_LEVEL");
    // No device is referenced for the item, which is why runWorkItem treats its run as
    // unreferenced.
    K().workItems.push_back(WorkItem);
}

PIO_WORKITEM NTAPI IoAllocateWorkItem(PDEVICE_OBJECT DeviceObject) {
    KernelCall call("IoAllocateWorkItem");
    if (K().irql > DISPATCH_LEVEL)
        violation("IoAllocateWorkItem above DISPATCH_LEVEL");
    auto *item =
        static_cast<PIO_WORKITEM>(ExAllocatePoolWithTag(NonPagedPool, sizeof(_IO_WORKITEM), 0x49576F49));
    if (item == nullptr)
        return nullptr;
    // Pool memory comes without defined contents, so the fields that the other work item routines
    // read are set here.
    item->device = DeviceObject;
    item->routine = nullptr;
    item->context = nullptr;
    item->queued = false;
    return item;
}

VOID NTAPI IoFreeWorkItem(PIO_WORKITEM IoWorkItem) {
    KernelCall call("IoFreeWorkItem");
    // The flag is down again once the routine has started, so a routine may free its own item.
    if (IoWorkItem->queued)
        violation("IoFreeWorkItem of a work item that is still queued");
    ExFreePool(IoWorkItem);
}

VOID NTAPI IoQueueWorkItem(PIO_WORKITEM IoWorkItem, PIO_WORKITEM_ROUTINE WorkerRoutine,
                           WORK_QUEUE_TYPE QueueType, PVOID Context) {
    KernelCall call("IoQueueWorkItem");
    (void)QueueType;
    if (K().irql > DISPATCH_LEVEL)
        violation("IoQueueWorkItem above DISPATCH_LEVEL");
    // Returns without touching the item: the pending run keeps its routine and context, and the
    // device is not referenced a second time for a single run.
    if (IoWorkItem->queued) {
        violation("IoQueueWorkItem of a work item that is already queued");
        return;
    }
    IoWorkItem->routine = WorkerRoutine;
    IoWorkItem->context = Context;
    IoWorkItem->queued = true;
    IoWorkItem->device->ReferenceCount++; // held until the routine has returned
    // The parameter is the item itself, from which ioWorkItemRoutine and ioWorkItemOf find their
    // way back.
    ExInitializeWorkItem(&IoWorkItem->item, ioWorkItemRoutine, IoWorkItem);
    K().workItems.push_back(&IoWorkItem->item);
}

} // extern "C"
