// The virtual clock, IRQL, spin locks, events and waits, timers, DPCs and work items. One processor:
// whatever a wait is waiting for is run by the wait itself, in due order.
#include "kernel.h"

#include <algorithm>
#include <limits>

namespace ntsim {

Kernel &K() {
    static Kernel kernel;
    return kernel;
}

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

void schedule(uint64_t due, std::function<void()> fn) {
    K().deviceEvents.emplace(std::make_pair(due, K().sequence++), std::move(fn));
}

void runAtDispatch(const std::function<void()> &fn) {
    KIRQL old = K().irql;
    K().irql = DISPATCH_LEVEL;
    fn();
    if (K().irql != DISPATCH_LEVEL)
        violation("IRQL changed across a DPC-level callback");
    K().irql = old;
}

static void fireTimer(PKTIMER timer) {
    auto &timers = K().timers;
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    timer->Header.Inserted = 0;
    timer->Header.SignalState = 1;
    PKDPC dpc = timer->Dpc;
    if (dpc == nullptr)
        return;
    if (K().timerDpcLatency == 0)
        KeInsertQueueDpc(dpc, nullptr, nullptr);
    else
        schedule(K().now + K().timerDpcLatency, [dpc] { KeInsertQueueDpc(dpc, nullptr, nullptr); });
}

// Runs the next thing that is due; the clock moves forward, up to `deadline`, when nothing is due now.
bool runOne(uint64_t deadline) {
    Kernel &k = K();
    if (!k.dpcs.empty()) {
        PKDPC dpc = k.dpcs.front();
        k.dpcs.pop_front();
        dpc->Inserted = 0;
        runAtDispatch([&] {
            dpc->DeferredRoutine(dpc, dpc->DeferredContext, dpc->SystemArgument1, dpc->SystemArgument2);
        });
        return true;
    }
    if (k.irql == PASSIVE_LEVEL && !k.passiveCalls.empty()) {
        auto fn = std::move(k.passiveCalls.front());
        k.passiveCalls.pop_front();
        fn();
        return true;
    }
    if (k.irql == PASSIVE_LEVEL && !k.workItems.empty()) {
        PWORK_QUEUE_ITEM item = k.workItems.front();
        k.workItems.pop_front();
        PWORKER_THREAD_ROUTINE routine = item->WorkerRoutine;
        PVOID parameter = item->Parameter;
        routine(parameter); // the routine may free its own item
        if (k.irql != PASSIVE_LEVEL)
            violation("work item returned above PASSIVE_LEVEL");
        return true;
    }
    PKTIMER timer = nullptr;
    for (PKTIMER t : k.timers) {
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
    if (timerDue <= eventDue) {
        fireTimer(timer);
    } else {
        auto it = k.deviceEvents.begin();
        auto fn = std::move(it->second);
        k.deviceEvents.erase(it);
        runAtDispatch(fn);
    }
    return true;
}

void advance(uint64_t units) {
    uint64_t deadline = K().now + units;
    while (runOne(deadline)) {
    }
    K().now = std::max(K().now, deadline);
}

void runUntilIdle() {
    while (runOne(K().now)) {
    }
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

KIRQL NTAPI KeGetCurrentIrql(void) {
    return K().irql;
}

KIRQL FASTCALL KfRaiseIrql(KIRQL NewIrql) {
    KIRQL old = K().irql;
    if (NewIrql < old)
        violation("KeRaiseIrql to a lower IRQL");
    K().irql = NewIrql;
    return old;
}

VOID FASTCALL KfLowerIrql(KIRQL NewIrql) {
    if (NewIrql > K().irql)
        violation("KeLowerIrql to a higher IRQL");
    K().irql = NewIrql;
}

VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock) {
    *SpinLock = 0;
}

KIRQL FASTCALL KfAcquireSpinLock(PKSPIN_LOCK SpinLock) {
    if (*SpinLock != 0)
        violation("spin lock acquired while already held: the processor would spin for ever");
    if (K().irql > DISPATCH_LEVEL)
        violation("spin lock acquired above DISPATCH_LEVEL");
    *SpinLock = 1;
    KIRQL old = K().irql;
    K().irql = DISPATCH_LEVEL;
    return old;
}

VOID FASTCALL KfReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
    if (*SpinLock == 0)
        violation("spin lock released while not held");
    *SpinLock = 0;
    K().irql = NewIrql;
}

VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
    Event->Header.Type = (UCHAR)Type;
    Event->Header.Inserted = 0;
    Event->Header.SignalState = State ? 1 : 0;
}

LONG NTAPI KeSetEvent(PRKEVENT Event, LONG Increment, BOOLEAN Wait) {
    (void)Increment;
    if (Wait)
        violation("KeSetEvent with Wait TRUE is not used by these drivers");
    LONG old = Event->Header.SignalState;
    Event->Header.SignalState = 1;
    return old;
}

VOID NTAPI KeClearEvent(PRKEVENT Event) {
    Event->Header.SignalState = 0;
}

LONG NTAPI KeResetEvent(PRKEVENT Event) {
    LONG old = Event->Header.SignalState;
    Event->Header.SignalState = 0;
    return old;
}

LONG NTAPI KeReadStateEvent(PRKEVENT Event) {
    return Event->Header.SignalState;
}

NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                     BOOLEAN Alertable, PLARGE_INTEGER Timeout) {
    (void)WaitReason;
    (void)WaitMode;
    (void)Alertable;
    auto *header = static_cast<DISPATCHER_HEADER *>(Object);
    bool zeroTimeout = Timeout != nullptr && Timeout->QuadPart == 0;
    if (K().irql > APC_LEVEL && !zeroTimeout)
        violation("KeWaitForSingleObject at IRQL " + std::to_string(K().irql) +
                  " (waits need PASSIVE_LEVEL)");
    uint64_t deadline = std::numeric_limits<uint64_t>::max();
    if (Timeout != nullptr)
        deadline =
            Timeout->QuadPart < 0 ? K().now + (uint64_t)(-Timeout->QuadPart) : (uint64_t)Timeout->QuadPart;
    for (;;) {
        if (header->SignalState != 0) {
            if (header->Type == SynchronizationEvent)
                header->SignalState = 0;
            return STATUS_SUCCESS;
        }
        if (K().now >= deadline)
            return STATUS_TIMEOUT;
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
    K().stalledUs += MicroSeconds;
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

BOOLEAN NTAPI KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc) {
    BOOLEAN was = KeCancelTimer(Timer);
    Timer->DueTime =
        DueTime.QuadPart < 0 ? K().now + (uint64_t)(-DueTime.QuadPart) : (uint64_t)DueTime.QuadPart;
    Timer->Dpc = Dpc;
    Timer->Header.Inserted = 1;
    Timer->Header.SignalState = 0;
    K().timers.push_back(Timer);
    return was;
}

BOOLEAN NTAPI KeCancelTimer(PKTIMER Timer) {
    auto &timers = K().timers;
    auto it = std::find(timers.begin(), timers.end(), Timer);
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    Timer->Header.Inserted = 0;
    return TRUE;
}

VOID NTAPI ExQueueWorkItem(PWORK_QUEUE_ITEM WorkItem, WORK_QUEUE_TYPE QueueType) {
    (void)QueueType;
    if (K().irql > DISPATCH_LEVEL)
        violation("ExQueueWorkItem above DISPATCH_LEVEL");
    K().workItems.push_back(WorkItem);
}

} // extern "C"
