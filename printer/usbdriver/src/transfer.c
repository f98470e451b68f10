/* A read or write in progress: its context, its time-out and the completion routine that moves it
 * from chunk to chunk. */
#include "jxusb9x.h"

/* Carries one read or write through as many USB transfers as it needs, reusing the same IRP and
   context. BuildTransferContext prepares the first chunk, StartTransferTimers must run before
   SendTransferUrb, and each finished chunk enters TransferCompletion, which sends another, arms a
   recovery timer or ends the request. Small reads and the tails of long ones go through a bounce
   buffer and the residual store. The request and an armed time-out timer each hold a reference to
   the context, and whoever drops the last one frees it. */
#define JX_READ_RECOVERY_100NS (-1000000LL)  /* 100 ms */
#define JX_WRITE_RECOVERY_100NS (-4000000LL) /* 400 ms */
#define JX_TIMEOUT_PAUSE_100NS (-2000000LL)  /* a printer that timed out gets 200 ms more to settle */

/* The URB names either a buffer or an MDL, not both. ChunkInBounce relies on TransferBuffer being
   NULL here. */
static VOID PointUrbAtMdl(PTRANSFER_CONTEXT Context, ULONG Length) {
    Context->Urb.TransferBuffer = NULL;
    Context->Urb.TransferBufferMDL = Context->PartialMdl;
    Context->Urb.TransferBufferLength = Length;
}

/* Asks for the full bounce size even when the caller wants less, so a packet larger than the
   remaining room cannot run past the caller's buffer. */
static VOID PointUrbAtBounce(PTRANSFER_CONTEXT Context) {
    Context->Urb.TransferBuffer = Context->BounceBuffer;
    Context->Urb.TransferBufferMDL = NULL;
    Context->Urb.TransferBufferLength = JX_BOUNCE_BYTES;
    Context->ChunkLength = JX_BOUNCE_BYTES;
}

static BOOLEAN ChunkInBounce(PTRANSFER_CONTEXT Context) {
    return Context->BounceBuffer != NULL && Context->Urb.TransferBuffer == Context->BounceBuffer;
}

/* Returns NULL with nothing left allocated when the IRP has no MDL or memory runs out. Delivered
   is the number of bytes a read has already received, and is ignored for writes. Pipe must have
   its PipeInfo set. The caller still has to fill in DeviceObject, Irp and RequestPipe, which the
   completion path uses. */
PTRANSFER_CONTEXT BuildTransferContext(PDEVICE_OBJECT DeviceObject, PIRP Irp, PPIPE_CONTEXT Pipe,
                                       BOOLEAN IsRead, ULONG Delivered) {
    PMDL mdl = Irp->MdlAddress;
    PTRANSFER_CONTEXT ctx;
    PUCHAR start;
    ULONG delivered, remaining, chunk;

    (void)DeviceObject;
    if (mdl == NULL)
        return NULL;
    ctx = (PTRANSFER_CONTEXT)AllocPool(NonPagedPool, sizeof(TRANSFER_CONTEXT));
    if (ctx == NULL)
        return NULL;
    ctx->TotalLength = MmGetMdlByteCount(mdl);
    delivered = IsRead ? Delivered : 0;
    /* Without this limit the unsigned subtraction below could wrap. */
    if (delivered > ctx->TotalLength)
        delivered = ctx->TotalLength;
    remaining = ctx->TotalLength - delivered;
    start = (PUCHAR)MmGetMdlVirtualAddress(mdl);

    ctx->Urb.Hdr.Length = (USHORT)sizeof(ctx->Urb);
    ctx->Urb.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    ctx->Urb.PipeHandle = Pipe->PipeInfo->PipeHandle;
    ctx->Urb.UrbLink = NULL;
    ctx->IsRead = IsRead;

    if (IsRead && remaining < JX_BOUNCE_BYTES) {
        ctx->BounceBuffer = (PUCHAR)AllocPool(NonPagedPool, JX_BOUNCE_BYTES);
        if (ctx->BounceBuffer == NULL) {
            FreePool(ctx);
            return NULL;
        }
        PointUrbAtBounce(ctx);
        ctx->Urb.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
    } else {
        chunk = IsRead ? ReadChunkLength(remaining) : WriteChunkLength((ULONG_PTR)start, remaining);
        /* The MDL is allocated for the whole request, not just the first chunk, because later
           chunks rebuild it in place. */
        ctx->PartialMdl = AllocMdl(start, ctx->TotalLength, FALSE, FALSE, NULL);
        if (ctx->PartialMdl == NULL) {
            FreePool(ctx);
            return NULL;
        }
        IoBuildPartialMdl(mdl, ctx->PartialMdl, start + delivered, chunk);
        PointUrbAtMdl(ctx, chunk);
        /* Address of the first byte after this chunk, where the next partial MDL starts. */
        ctx->NextVa = start + delivered + chunk;
        if (IsRead) {
            ctx->Urb.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
            ctx->ChunkLength = chunk;
        } else {
            ctx->Urb.TransferFlags = USBD_SHORT_TRANSFER_OK;
            /* ChunkLength means two things. For a read it is the size of the current chunk; for a
               write it is what remains after it. If a 10000-byte write starts with a 4096-byte
               chunk, it holds 5904. */
            ctx->ChunkLength = remaining - chunk;
        }
    }
    ctx->DoneCount = delivered;
    /* Lets ReadSucceeded tell bytes that came over USB from those delivered before the transfer
       began. */
    ctx->DeliveredAtStart = delivered;
    ctx->RepeatCount = 0;
    /* This one belongs to the request itself. */
    ctx->References = 1;
    return ctx;
}

VOID StartTransferTimers(PTRANSFER_CONTEXT Context, PPIPE_CONTEXT Pipe) {
    /* One time-out covers the whole request, not each chunk, so it is based on the total length. */
    ULONGLONG us = TransferTimeoutUs(Pipe, Context->TotalLength);

    KeInitializeTimer(&Context->TimeoutTimer);
    KeInitializeDpc(&Context->TimeoutDpc, TransferTimeoutDpc, Context);
    KeInitializeTimer(&Context->ReadRecoveryTimer);
    KeInitializeDpc(&Context->ReadRecoveryKdpc, ReadRecoveryDpc, Context);
    KeInitializeTimer(&Context->WriteRecoveryTimer);
    KeInitializeDpc(&Context->WriteRecoveryKdpc, WriteRecoveryDpc, Context);
    /* A result of 0 means no time-out: the timer is set up but not armed, and no extra reference
       is taken. */
    if (us != 0) {
        LARGE_INTEGER due;
        due.QuadPart = TimeoutDueTime(us);
        InterlockedIncrement(&Context->References); /* held by the timer until it fires or is cancelled */
        /* Set before the timer starts, since the DPC may run at once and does nothing but drop its
           reference when it finds 0 here. */
        Context->TimeoutArmed = 1;
        KeSetTimer(&Context->TimeoutTimer, due, &Context->TimeoutDpc);
    }
}

VOID SendTransferUrb(PIRP Irp, PTRANSFER_CONTEXT Context, PDEVICE_EXTENSION Ext) {
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(Irp);

    /* The next stack location has to be filled again for each chunk, because the previous trip
       down the stack used it up. */
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->MinorFunction = 0;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = &Context->Urb;
    IoSetCompletionRoutine(Irp, TransferCompletion, Context, TRUE, TRUE, TRUE);
    Context->Urb.Hdr.Status = USBD_STATUS_SUCCESS;
    Context->ChunkBase = Context->DoneCount;
    /* USBD overwrites TransferBufferLength with the actual count, so the requested length is kept
       here for the check in TransferCompletion. */
    Context->ChunkInFlight = Context->Urb.TransferBufferLength;
    /* The completion routine may already have run and freed the context when this returns, so
       Context must not be touched afterwards. */
    IoCallDriver(Ext->LowerDeviceObject, Irp);
}

/* An armed timer or a running DPC must no longer be able to reach the context. */
VOID FreeTransferContext(PTRANSFER_CONTEXT Context) {
    if (Context->BounceBuffer != NULL) {
        FreePool(Context->BounceBuffer);
        Context->BounceBuffer = NULL;
    }
    if (Context->PartialMdl != NULL) {
        FreeMdl(Context->PartialMdl);
        Context->PartialMdl = NULL;
    }
    if (Context->WriteRecoveryItem != NULL) {
        IoFreeWorkItem(Context->WriteRecoveryItem);
        Context->WriteRecoveryItem = NULL;
    }
    if (Context->ReadRecoveryItem != NULL) {
        IoFreeWorkItem(Context->ReadRecoveryItem);
        Context->ReadRecoveryItem = NULL;
    }
    FreePool(Context);
}

/* Returns TRUE to just one caller, the one that takes the count to 0, and that caller has to free
   the context. With an armed timer the count is 2, so the first drop returns FALSE. */
BOOLEAN ReleaseTransferReference(PTRANSFER_CONTEXT Context) {
    return InterlockedDecrement(&Context->References) == 0;
}

VOID CancelTransferTimeout(PTRANSFER_CONTEXT Context) {
    /* The exchange lets either this function or the DPC claim the time-out, not both, and makes
       repeated calls harmless. The caller still holds its own reference, so the drop below cannot
       be the last one. */
    if (InterlockedExchange(&Context->TimeoutArmed, 0)) {
        /* When the timer can no longer be cancelled its DPC is on its way and drops the reference. */
        if (KeCancelTimer(&Context->TimeoutTimer))
            ReleaseTransferReference(Context);
    }
}

/* Drops the request's reference outside the completion routine: the last holder completes the request. */
static VOID FinalRelease(PTRANSFER_CONTEXT Context) {
    /* Both pointers are read first because the context is gone after the next call. */
    PDEVICE_OBJECT dev = Context->DeviceObject;
    PIRP irp = Context->Irp;
    FreeTransferContext(Context);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    DecrementIoCount(dev);
}

/* For a request that ends while its IRP is not in the completion routine. The result must already
   be in the IRP. If the time-out DPC still holds its reference, it completes the request instead. */
VOID FinishTransferOutsideCompletion(PTRANSFER_CONTEXT Context) {
    CancelTransferTimeout(Context);
    Context->CompleteOnRelease = TRUE;
    if (ReleaseTransferReference(Context))
        FinalRelease(Context);
}

VOID NTAPI TransferTimeoutDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                              PVOID SystemArgument2) {
    PTRANSFER_CONTEXT ctx = (PTRANSFER_CONTEXT)DeferredContext;
    (void)Dpc;
    (void)SystemArgument1;
    (void)SystemArgument2;
    if (InterlockedExchange(&ctx->TimeoutArmed, 0)) {
        /* Must be set before the cancel: TransferCompletion can run inside IoCancelIrp and decides
           by this flag between a time-out and an ordinary failure. */
        ctx->TimedOut = TRUE;
        /* The reference this DPC holds keeps the request from completing, so it can always be cancelled.
         * Held by the USB stack, the chunk comes back cancelled through TransferCompletion; between two
         * chunks the request keeps its cancel mark, and the next chunk sent comes back cancelled at once. */
        IoCancelIrp(ctx->Irp);
    }
    /* If the completion path let go first, the IRP was left uncompleted for this DPC to finish. */
    if (ReleaseTransferReference(ctx))
        FinalRelease(ctx);
}

/* Ends the request from inside its completion routine. */
static NTSTATUS Finish(PTRANSFER_CONTEXT Context, PIRP Irp) {
    PDEVICE_OBJECT dev = Context->DeviceObject;
    /* Read before the reference is dropped, since after that the DPC may complete the IRP on
       another processor. Callers must have set the result by now. */
    NTSTATUS status = Irp->IoStatus.Status;

    CancelTransferTimeout(Context);
    Context->CompleteOnRelease = TRUE;
    if (!ReleaseTransferReference(Context))
        return STATUS_MORE_PROCESSING_REQUIRED; /* the time-out DPC completes it */
    FreeTransferContext(Context);
    DecrementIoCount(dev);
    return status;
}

/* The lower driver owns the IRP again, so the I/O manager has to be told to stop completing it,
   whatever the new chunk does in the meantime. */
static NTSTATUS Resubmit(PTRANSFER_CONTEXT Context, PIRP Irp) {
    SendTransferUrb(Irp, Context, (PDEVICE_EXTENSION)Context->DeviceObject->DeviceExtension);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

/* The request stays open and keeps its reference while the timer runs. */
static NTSTATUS ArmRecovery(PTRANSFER_CONTEXT Context, PKTIMER Timer, PKDPC Dpc, LONGLONG Due) {
    LARGE_INTEGER due;
    CancelTransferTimeout(Context);
    /* Negative values are relative times in units of 100 ns, so adding makes the wait longer: a
       timed-out read waits 100 + 200 = 300 ms, a timed-out write 600 ms. */
    due.QuadPart = Due + (Context->TimedOut ? JX_TIMEOUT_PAUSE_100NS : 0);
    KeSetTimer(Timer, due, Dpc);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

static VOID SetResult(PIRP Irp, NTSTATUS Status, ULONG_PTR Information) {
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = Information;
}

/* Hands the bytes of a bounce-buffer chunk over: into the pair's residual store and from there to the
 * caller, or, on pipe 4 which has no store, straight to the caller as far as they fit. */
static NTSTATUS HandOverBounce(PDEVICE_OBJECT DeviceObject, PIRP Irp, PTRANSFER_CONTEXT Context, ULONG Got,
                               BOOLEAN Deliver) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    NTSTATUS status;
    KIRQL old;

    if (Got > JX_BOUNCE_BYTES)
        Got = JX_BOUNCE_BYTES;
    if (PairIndex(ext, Context->RequestPipe) < 0) {
        /* With TotalLength 100, DoneCount 60 and 64 bytes received, room is 40, so 40 are copied
           and Information becomes 100. */
        ULONG room = Context->TotalLength - Context->DoneCount;
        ULONG take = Got < room ? Got : room;
        PUCHAR target;
        if (!Deliver)
            return STATUS_SUCCESS;
        target = (PUCHAR)MmGetSystemAddressForMdlSafe(Irp->MdlAddress, NormalPagePriority);
        if (target == NULL)
            return STATUS_INSUFFICIENT_RESOURCES;
        RtlCopyMemory(target + Context->DoneCount, Context->BounceBuffer, take);
        Irp->IoStatus.Information = Context->DoneCount + take;
        return STATUS_SUCCESS;
    }
    /* One hold of the lock covers both saving and delivering, so no other holder can take the
       bytes in between. */
    KeAcquireSpinLock(&ext->ResidualLock, &old);
    status = SaveResidualData(DeviceObject, Irp, Context);
    if (NT_SUCCESS(status) && Deliver)
        status = DeliverResidualData(DeviceObject, Irp, Context->RequestPipe, Context->DoneCount,
                                     Context->TotalLength);
    KeReleaseSpinLock(&ext->ResidualLock, old);
    return status;
}

static NTSTATUS ReadSucceeded(PDEVICE_OBJECT DeviceObject, PIRP Irp, PTRANSFER_CONTEXT Context, ULONG Got) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    ULONG remaining;

    /* Added early for the tests below; the bounce path takes it back, because HandOverBounce uses
       DoneCount as the offset to write at. */
    Context->DoneCount += Got;
    if ((ext->TransferMode == 1 || ext->TransferMode == 2) && Context->RepeatCount < 2 &&
        Context->DoneCount == Context->DeliveredAtStart) {
        /* Nothing has arrived for this request yet: ask the printer again for the same chunk. */
        Context->RepeatCount++;
        /* The empty answer left 0 in this field, so the full length has to be restored. */
        Context->Urb.TransferBufferLength = Context->ChunkLength;
        return Resubmit(Context, Irp);
    }
    /* A bounce chunk is the last one of a read, full or not. */
    if (ChunkInBounce(Context)) {
        NTSTATUS status;
        Context->DoneCount -= Got;
        CancelTransferTimeout(Context);
        Irp->IoStatus.Information = Context->DoneCount;
        status = HandOverBounce(DeviceObject, Irp, Context, Got, TRUE);
        if (!NT_SUCCESS(status))
            SetResult(Irp, STATUS_INSUFFICIENT_RESOURCES, 0);
        return Finish(Context, Irp);
    }
    /* A chunk that comes back short marks the end of the printer's data, so the read ends with
       what it has. Only a full chunk leads to another. */
    if (Context->DoneCount < Context->TotalLength && Got == Context->ChunkLength) {
        remaining = Context->TotalLength - Context->DoneCount;
        if (remaining < JX_BOUNCE_BYTES) {
            FreeMdl(Context->PartialMdl);
            /* Cleared so that FreeTransferContext does not free the MDL a second time. */
            Context->PartialMdl = NULL;
            Context->BounceBuffer = (PUCHAR)AllocPool(NonPagedPool, JX_BOUNCE_BYTES);
            if (Context->BounceBuffer == NULL) {
                SetResult(Irp, STATUS_INSUFFICIENT_RESOURCES, 0);
                return Finish(Context, Irp);
            }
            PointUrbAtBounce(Context);
        } else {
            ULONG chunk = ReadChunkLength(remaining);
            /* Releases any system mapping of the old chunk, which must happen before the MDL is
               built again. */
            MmPrepareMdlForReuse(Context->PartialMdl);
            IoBuildPartialMdl(Irp->MdlAddress, Context->PartialMdl, Context->NextVa, chunk);
            Context->NextVa += chunk;
            Context->ChunkLength = chunk;
            PointUrbAtMdl(Context, chunk);
        }
        return Resubmit(Context, Irp);
    }
    SetResult(Irp, Irp->IoStatus.Status, Context->DoneCount);
    return Finish(Context, Irp);
}

static NTSTATUS ReadFailed(PDEVICE_OBJECT DeviceObject, PIRP Irp, PTRANSFER_CONTEXT Context, NTSTATUS Status,
                           ULONG Got) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    /* Only a general failure or a time-out calls for recovery; a cancellation by the caller ends
       the read directly. */
    BOOLEAN retry = Status == STATUS_UNSUCCESSFUL || Context->TimedOut;

    if (Got < Context->ChunkLength && ChunkInBounce(Context)) {
        /* What did arrive is kept: a timed-out read leaves it in the residual store for the next read, a
         * failed one hands it to the caller and counts it. */
        NTSTATUS copy;
        CancelTransferTimeout(Context);
        Irp->IoStatus.Information = Context->DoneCount;
        copy = HandOverBounce(DeviceObject, Irp, Context, Got, !Context->TimedOut);
        if (!NT_SUCCESS(copy))
            Status = STATUS_INSUFFICIENT_RESOURCES;
        else if (!Context->TimedOut)
            Context->DoneCount = (ULONG)Irp->IoStatus.Information;
    } else if (Got < Context->ChunkLength) {
        Context->DoneCount += Got;
    }
    if (Context->TimedOut) {
        SetResult(Irp, STATUS_IO_TIMEOUT, 0);
    } else {
        /* Delivering the bounce bytes may have put another status into the IRP, so the failure is
           written again here. */
        SetResult(Irp, Status, Context->DoneCount);
        CancelTransferTimeout(Context);
    }
    /* Modes 1 and 2 skip recovery and end the request at once. In mode 0 the result is already in
       the IRP when the timer is armed. */
    if (ext->TransferMode == 0 && retry)
        return ArmRecovery(Context, &Context->ReadRecoveryTimer, &Context->ReadRecoveryKdpc,
                           JX_READ_RECOVERY_100NS);
    return Finish(Context, Irp);
}

static NTSTATUS WriteCompleted(PDEVICE_OBJECT DeviceObject, PIRP Irp, PTRANSFER_CONTEXT Context,
                               NTSTATUS Status, ULONG Got) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;

    Context->DoneCount += Got;
    /* Recovery comes before the other cases, so a write that timed out sends no further chunk even
       if this one succeeded. */
    if (Context->TimedOut || Status == STATUS_UNSUCCESSFUL)
        return ArmRecovery(Context, &Context->WriteRecoveryTimer, &Context->WriteRecoveryKdpc,
                           JX_WRITE_RECOVERY_100NS);
    if (NT_SUCCESS(Status) && Context->ChunkLength > 0) {
        /* ChunkLength is what is still unsent: with 5904 left and a 4096-byte chunk, 1808 remain
           for the next round. */
        ULONG chunk = WriteChunkLength((ULONG_PTR)Context->NextVa, Context->ChunkLength);
        MmPrepareMdlForReuse(Context->PartialMdl);
        IoBuildPartialMdl(Irp->MdlAddress, Context->PartialMdl, Context->NextVa, chunk);
        Context->NextVa += chunk;
        Context->ChunkLength -= chunk;
        PointUrbAtMdl(Context, chunk);
        return Resubmit(Context, Irp);
    }
    /* Reached once no data is left. Each empty packet comes back through here with a count of 0,
       so DoneCount does not change, and after the second the write ends. */
    if (NT_SUCCESS(Status) && ext->TransferMode == 1 && Context->RepeatCount < 2) {
        /* Mode 1 printers want the end of a job marked by two zero-length packets. */
        Context->RepeatCount++;
        Context->Urb.TransferBuffer = NULL;
        Context->Urb.TransferBufferMDL = NULL;
        Context->Urb.TransferBufferLength = 0;
        Context->Urb.TransferFlags = USBD_SHORT_TRANSFER_OK;
        return Resubmit(Context, Irp);
    }
    /* A failed write reports 0 bytes to its caller, while the pair's last count still records how
       many were sent. */
    SetResult(Irp, Status, NT_SUCCESS(Status) ? Context->DoneCount : 0);
    SetPairLastCount(ext, Context->RequestPipe, Context->DoneCount);
    return Finish(Context, Irp);
}

NTSTATUS NTAPI TransferCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
    PTRANSFER_CONTEXT ctx = (PTRANSFER_CONTEXT)Context;
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    NTSTATUS status = Irp->IoStatus.Status;
    ULONG got = ctx->Urb.TransferBufferLength;

    /* A larger count than requested would push DoneCount past the end of the caller's buffer. */
    if (got > ctx->ChunkInFlight)
        got = ctx->ChunkInFlight;

    /* When requests are no longer accepted, the transfer ends here whatever its outcome: no new
       chunk is sent and no recovery timer is armed. */
    if (!CanAcceptRequests(DeviceObject)) {
        if (ctx->TimedOut) {
            SetResult(Irp, STATUS_IO_TIMEOUT, 0);
        } else if (ctx->IsRead && NT_SUCCESS(status) && ChunkInBounce(ctx)) {
            /* Bytes that did arrive are handed over even though the device is going away. */
            Irp->IoStatus.Information = ctx->DoneCount;
            if (!NT_SUCCESS(HandOverBounce(DeviceObject, Irp, ctx, got, TRUE)))
                SetResult(Irp, STATUS_INSUFFICIENT_RESOURCES, 0);
        } else {
            /* The chunk that just finished counts: its bytes did move. */
            if (NT_SUCCESS(status))
                ctx->DoneCount += got;
            SetResult(Irp, status, ctx->DoneCount);
        }
        if (!ctx->IsRead)
            SetPairLastCount(ext, ctx->RequestPipe, 0);
        return Finish(ctx, Irp);
    }
    if (ctx->IsRead) {
        /* A read whose time-out fired counts as failed even if its last chunk succeeded, so the
           caller gets the time-out status. */
        if (NT_SUCCESS(status) && !ctx->TimedOut)
            return ReadSucceeded(DeviceObject, Irp, ctx, got);
        return ReadFailed(DeviceObject, Irp, ctx, status, got);
    }
    return WriteCompleted(DeviceObject, Irp, ctx, status, got);
}
