/* The outstanding-request count with its two events, the request gate and the per-pair counters. */
#include "jxusb9x.h"

/* A count of 1 means idle and 2 means the first request has come in, which is when the idle event
   is cleared. */
VOID IncrementIoCount(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    KIRQL old;
    /* The lock makes the count and its event change together. Without it, a decrement to 1 could
       set the event after a new request had already cleared it, showing idle with a request
       running. */
    KeAcquireSpinLock(&ext->IoCountLock, &old);
    if (InterlockedIncrement(&ext->IoCount) == 2)
        KeClearEvent(&ext->NoPendingIoEvent);
    KeReleaseSpinLock(&ext->IoCountLock, old);
}

LONG DecrementIoCount(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    KIRQL old;
    LONG count;
    KeAcquireSpinLock(&ext->IoCountLock, &old);
    count = InterlockedDecrement(&ext->IoCount);
    if (count == 1)
        KeSetEvent(&ext->NoPendingIoEvent, 1, FALSE);
    /* Reached only when the reference that keeps the idle count at 1 is dropped as well. */
    if (count == 0)
        KeSetEvent(&ext->RemoveEvent, 1, FALSE);
    KeReleaseSpinLock(&ext->IoCountLock, old);
    return count;
}

BOOLEAN CanAcceptRequests(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    return !ext->Removed && ext->Started && !ext->RemovePending && !ext->StopPending;
}

/* Compares addresses and never follows Pipe, so NULL or a foreign pointer simply gives -1. */
LONG PipeIndex(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    LONG i;
    for (i = 0; i < JX_PIPE_COUNT; i++) {
        if (Pipe == &Ext->Pipes[i])
            return i;
    }
    return -1;
}

/* 0 for pair "\JX", 1 for pair "\PV", -1 for pipe 4 or no pipe. */
LONG PairIndex(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    LONG i = PipeIndex(Ext, Pipe);
    if (i < 0 || i > 3)
        return -1;
    /* Pipes 0 and 1 give 0, pipes 2 and 3 give 1. */
    return i / 2;
}

ULONG GetPairLastCount(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    LONG pair = PairIndex(Ext, Pipe);
    return pair < 0 ? 0 : Ext->LastWriteCount[pair];
}

/* For pipe 4 or no pipe nothing is stored, so callers need not check first. */
VOID SetPairLastCount(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe, ULONG Value) {
    LONG pair = PairIndex(Ext, Pipe);
    if (pair >= 0)
        Ext->LastWriteCount[pair] = Value;
}

ULONG GetPairDelivered(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    LONG pair = PairIndex(Ext, Pipe);
    return pair < 0 ? 0 : Ext->DeliveredCount[pair];
}

VOID SetPairDelivered(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe, ULONG Value) {
    LONG pair = PairIndex(Ext, Pipe);
    if (pair >= 0)
        Ext->DeliveredCount[pair] = Value;
}
