/* Recovery after a failed or timed-out transfer: a pause on a timer, then a work item that resets the
 * pipe (and, for writes, asks the printer how much it received) and completes the request. */
#include "jxusb9x.h"

/* Runs Op at least once and repeats it, without a pause, only for STATUS_UNSUCCESSFUL. Any other
   result, good or bad, is returned at once, as is the last failure when the tries run out or the
   device stops accepting requests. Op may run several times with the same Arg, so it must tolerate
   being repeated. */
NTSTATUS RetryWhileUnsuccessful(PDEVICE_OBJECT DeviceObject, NTSTATUS (*Op)(PDEVICE_OBJECT, PVOID),
                                PVOID Arg) {
    NTSTATUS status;
    int tries = 0;
    for (;;) {
        status = Op(DeviceObject, Arg);
        tries++;
        if (status != STATUS_UNSUCCESSFUL || tries >= JX_USB_TRIES || !CanAcceptRequests(DeviceObject))
            return status;
    }
}

/* Fits ResetPipe to the signature RetryWhileUnsuccessful expects. PipeInfo is not NULL here,
   because StartReadWrite refuses such a pipe before a transfer starts. */
static NTSTATUS ResetPipeOp(PDEVICE_OBJECT DeviceObject, PVOID Arg) {
    PPIPE_CONTEXT pipe = (PPIPE_CONTEXT)Arg;
    return ResetPipe(DeviceObject, pipe->PipeInfo);
}

typedef struct _COUNTER_QUERY {
    PPIPE_CONTEXT Pipe;
    /* Holds 0 to 65535 only, so the length of a write is not taken from it alone but worked out
       together with the position of the current chunk. */
    USHORT Counter;
} COUNTER_QUERY;

static NTSTATUS PairCounterOp(PDEVICE_OBJECT DeviceObject, PVOID Arg) {
    COUNTER_QUERY *q = (COUNTER_QUERY *)Arg;
    return VendorGetPairCounter(DeviceObject, q->Pipe, &q->Counter);
}

/* Final step of each recovery path. Callers do not use the context after it, so anything else they
   have to record, such as the pair's last count, must be stored first. */
static VOID CompleteRecovery(PTRANSFER_CONTEXT Context, NTSTATUS Status, ULONG_PTR Information) {
    Context->Irp->IoStatus.Status = Status;
    Context->Irp->IoStatus.Information = Information;
    FinishTransferOutsideCompletion(Context);
}

/* The work item holds a reference on the device object until its routine has returned, so a removal that
 * the routine's completion lets go on cannot delete the device (and unload the driver) under it. */
static NTSTATUS QueueRecovery(PTRANSFER_CONTEXT Context, PIO_WORKITEM *Slot, PIO_WORKITEM_ROUTINE Routine) {
    /* Allocated before the old item is released, so a failure leaves the slot as it was and the
       caller still has a context it can complete. */
    PIO_WORKITEM item = IoAllocateWorkItem(Context->DeviceObject);
    if (item == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    if (*Slot != NULL)
        IoFreeWorkItem(*Slot);
    *Slot = item;
    /* The slot is filled before this call because the routine may run, and finish the context,
       before IoQueueWorkItem returns. On success the caller must leave the context alone. */
    IoQueueWorkItem(item, Routine, DelayedWorkQueue, Context);
    return STATUS_SUCCESS;
}

NTSTATUS QueueReadRecovery(PTRANSFER_CONTEXT Context) {
    return QueueRecovery(Context, &Context->ReadRecoveryItem, ReadRecoveryWorkItem);
}

NTSTATUS QueueWriteRecovery(PTRANSFER_CONTEXT Context) {
    return QueueRecovery(Context, &Context->WriteRecoveryItem, WriteRecoveryWorkItem);
}

/* Runs at DISPATCH_LEVEL, where it cannot wait for a pipe reset, so it only chooses between
   failing the read and queuing ReadRecoveryWorkItem. Exactly one of the two happens, so the
   request is completed once. */
VOID NTAPI ReadRecoveryDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2) {
    PTRANSFER_CONTEXT ctx = (PTRANSFER_CONTEXT)DeferredContext;
    NTSTATUS status;
    (void)Dpc;
    (void)SystemArgument1;
    (void)SystemArgument2;
    if (!CanAcceptRequests(ctx->DeviceObject)) {
        CompleteRecovery(ctx, STATUS_DATA_ERROR, 0);
        return;
    }
    status = QueueReadRecovery(ctx);
    if (!NT_SUCCESS(status))
        CompleteRecovery(ctx, status, 0);
}

VOID NTAPI ReadRecoveryWorkItem(PDEVICE_OBJECT DeviceObject, PVOID Parameter) {
    PTRANSFER_CONTEXT ctx = (PTRANSFER_CONTEXT)Parameter;
    NTSTATUS status;

    (void)DeviceObject;
    /* Checked again because the device may have begun to go away between the DPC and this routine. */
    if (!CanAcceptRequests(ctx->DeviceObject)) {
        CompleteRecovery(ctx, STATUS_DATA_ERROR, 0);
        return;
    }
    status = RetryWhileUnsuccessful(ctx->DeviceObject, ResetPipeOp, ctx->RequestPipe);
    /* A failed reset reports its own status, and a timed-out read reports STATUS_IO_TIMEOUT with 0
       bytes. Otherwise the read succeeds with what had arrived: a DoneCount of 512 completes as
       512 bytes. */
    if (!NT_SUCCESS(status))
        CompleteRecovery(ctx, status, 0);
    else if (ctx->TimedOut)
        CompleteRecovery(ctx, STATUS_IO_TIMEOUT, 0);
    else
        CompleteRecovery(ctx, STATUS_SUCCESS, ctx->DoneCount);
}

/* Follows ReadRecoveryDpc, but also sets the pair's last count to 0 before completing, so that no
   count from this write is left behind. */
VOID NTAPI WriteRecoveryDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2) {
    PTRANSFER_CONTEXT ctx = (PTRANSFER_CONTEXT)DeferredContext;
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)ctx->DeviceObject->DeviceExtension;
    NTSTATUS status;
    (void)Dpc;
    (void)SystemArgument1;
    (void)SystemArgument2;
    if (!CanAcceptRequests(ctx->DeviceObject)) {
        SetPairLastCount(ext, ctx->RequestPipe, 0);
        CompleteRecovery(ctx, STATUS_DATA_ERROR, 0);
        return;
    }
    status = QueueWriteRecovery(ctx);
    if (!NT_SUCCESS(status)) {
        SetPairLastCount(ext, ctx->RequestPipe, 0);
        CompleteRecovery(ctx, status, 0);
    }
}

/* The statuses allowed as the result of a timed-out write. STATUS_TIMEOUT passes NT_SUCCESS, while
   the other two do not, so the choice decides whether a caller sees the partial write as a
   success. */
static BOOLEAN IsWriteTimeoutStatus(NTSTATUS Status) {
    return Status == STATUS_TIMEOUT || Status == STATUS_IO_TIMEOUT || Status == STATUS_DEVICE_BUSY;
}

/* Finds out how much of the write the printer received, resets the pipe, then completes the
   request with the timeout status and that count. Whenever a step fails, the pair's last count is
   set to 0 and the request reports 0 bytes. */
VOID NTAPI WriteRecoveryWorkItem(PDEVICE_OBJECT DeviceObject, PVOID Parameter) {
    PTRANSFER_CONTEXT ctx = (PTRANSFER_CONTEXT)Parameter;
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)ctx->DeviceObject->DeviceExtension;
    COUNTER_QUERY query;
    NTSTATUS status;
    ULONG confirmed;

    (void)DeviceObject;
    if (!CanAcceptRequests(ctx->DeviceObject)) {
        SetPairLastCount(ext, ctx->RequestPipe, 0);
        CompleteRecovery(ctx, STATUS_DATA_ERROR, 0);
        return;
    }
    query.Pipe = ctx->RequestPipe;
    query.Counter = 0;
    status = RetryWhileUnsuccessful(ctx->DeviceObject, PairCounterOp, &query);
    if (!NT_SUCCESS(status)) {
        SetPairLastCount(ext, ctx->RequestPipe, 0);
        CompleteRecovery(ctx, status, 0);
        return;
    }
    confirmed = ConfirmedWriteCount(ctx->ChunkBase, ctx->ChunkInFlight, ctx->DoneCount, ctx->TotalLength,
                                    query.Counter);
    /* Any other value is replaced in the extension itself, so later recoveries on this device use
       STATUS_TIMEOUT too. */
    if (!IsWriteTimeoutStatus(ext->WriteTimeoutStatus))
        ext->WriteTimeoutStatus = STATUS_TIMEOUT;
    status = ext->WriteTimeoutStatus;
    SetPairLastCount(ext, ctx->RequestPipe, confirmed);

    if (ctx->PartialMdl != NULL) {
        FreeMdl(ctx->PartialMdl);
        /* Cleared so that finishing the transfer does not free the same MDL again. */
        ctx->PartialMdl = NULL;
    }
    /* The counter query takes time, so the device is checked once more before the reset. The count
       stored just above is withdrawn if the request now has to fail. */
    if (!CanAcceptRequests(ctx->DeviceObject)) {
        SetPairLastCount(ext, ctx->RequestPipe, 0);
        CompleteRecovery(ctx, STATUS_DATA_ERROR, 0);
        return;
    }
    {
        /* Kept in its own variable because status already holds the timeout result for the final
           completion. */
        NTSTATUS reset = RetryWhileUnsuccessful(ctx->DeviceObject, ResetPipeOp, ctx->RequestPipe);
        if (!NT_SUCCESS(reset)) {
            SetPairLastCount(ext, ctx->RequestPipe, 0);
            CompleteRecovery(ctx, reset, 0);
            return;
        }
    }
    /* For example, if 4096 of 10000 bytes were confirmed, the request completes with the timeout
       status and Information 4096, and the caller can continue from there. */
    CompleteRecovery(ctx, status, confirmed);
}
