/* IRP_MJ_READ and IRP_MJ_WRITE: the write gate, the residual bytes and the start of a transfer. */
#include "jxusb9x.h"

static NTSTATUS CompleteIo(PIRP Irp, NTSTATUS Status, ULONG_PTR Information) {
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = Information;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return Status;
}

static PPIPE_CONTEXT HandlePipe(PIRP Irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(Irp)->FileObject;
    return file != NULL ? (PPIPE_CONTEXT)file->FsContext : NULL;
}

/* Moves the handle of a pair to the pair's other pipe when it is on Other (the read or write pipe). */
static PPIPE_CONTEXT SwitchPairPipe(PDEVICE_EXTENSION Ext, PIRP Irp, LONG From1, LONG From2) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(Irp)->FileObject;
    PPIPE_CONTEXT pipe = HandlePipe(Irp);
    LONG index = PipeIndex(Ext, pipe);
    if (index == From1 || index == From2) {
        pipe = &Ext->Pipes[index ^ 1];
        file->FsContext = pipe;
    }
    return pipe;
}

typedef struct _STATUS_QUERY {
    PPIPE_CONTEXT Pipe;
    USHORT Status;
} STATUS_QUERY;

static NTSTATUS PairStatusOp(PDEVICE_OBJECT DeviceObject, PVOID Arg) {
    STATUS_QUERY *q = (STATUS_QUERY *)Arg;
    return VendorGetPairStatus(DeviceObject, q->Pipe, &q->Status);
}

static NTSTATUS ResetCounterOp(PDEVICE_OBJECT DeviceObject, PVOID Arg) {
    return VendorResetPairCounter(DeviceObject, (PPIPE_CONTEXT)Arg);
}

/* Asks the printer whether the pair takes data and resets its byte counter for this write. */
static NTSTATUS WriteGate(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    STATUS_QUERY query;
    NTSTATUS status;
    UCHAR s;

    query.Pipe = Pipe;
    query.Status = 0;
    status = RetryWhileUnsuccessful(DeviceObject, PairStatusOp, &query);
    if (!NT_SUCCESS(status))
        return status;
    s = (UCHAR)(query.Status & 0xFF);
    if (((s & 0x01) || (Ext->TransferMode == 2 && (s & 0x04))) && !(Ext->StatusOverride && (s & 0x02)))
        return STATUS_DEVICE_OFF_LINE;
    return RetryWhileUnsuccessful(DeviceObject, ResetCounterOp, Pipe);
}

/* A request that cannot start. A read that already holds residual bytes in the caller's buffer reports
 * them, with the status they came with, instead of the reason the rest could not be read. */
static NTSTATUS RefuseStart(PIRP Irp, NTSTATUS Status, ULONG Delivered) {
    if (Delivered > 0)
        return CompleteIo(Irp, Irp->IoStatus.Status, Delivered);
    return CompleteIo(Irp, Status, 0);
}

NTSTATUS StartReadWrite(PDEVICE_OBJECT DeviceObject, PIRP Irp, PPIPE_CONTEXT Pipe, BOOLEAN IsRead,
                        ULONG Delivered) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PTRANSFER_CONTEXT ctx;
    NTSTATUS status;

    Irp->IoStatus.Information = 0;
    if (PipeIndex(ext, Pipe) < 0)
        return CompleteIo(Irp, STATUS_INVALID_HANDLE, 0);
    if (!IsRead)
        SetPairLastCount(ext, Pipe, 0);
    if (!CanAcceptRequests(DeviceObject))
        return RefuseStart(Irp, STATUS_DELETE_PENDING, Delivered);
    if (Irp->MdlAddress == NULL || MmGetMdlByteCount(Irp->MdlAddress) == 0)
        return CompleteIo(Irp, STATUS_SUCCESS, 0);
    if (!IsRead) {
        status = WriteGate(DeviceObject, ext, Pipe);
        if (!NT_SUCCESS(status) || status == STATUS_DEVICE_OFF_LINE) {
            SetPairLastCount(ext, Pipe, 0);
            return CompleteIo(Irp, status, 0);
        }
    }
    if (Pipe->PipeInfo == NULL)
        return RefuseStart(Irp, STATUS_INVALID_HANDLE, Delivered);
    /* The pipe must carry data, and in this direction: a printer whose descriptor lists its endpoints in
     * another order than OUT, IN, OUT, IN gets an error instead of a read from its OUT endpoint. */
    if ((Pipe->PipeInfo->PipeType != UsbdPipeTypeBulk && Pipe->PipeInfo->PipeType != UsbdPipeTypeInterrupt) ||
        ((Pipe->PipeInfo->EndpointAddress & 0x80) != 0) != (IsRead != FALSE)) {
        if (!IsRead)
            SetPairLastCount(ext, Pipe, 0);
        return RefuseStart(Irp, STATUS_DEVICE_DATA_ERROR, Delivered);
    }
    ctx = BuildTransferContext(DeviceObject, Irp, Pipe, IsRead, Delivered);
    if (ctx == NULL) {
        if (!IsRead)
            SetPairLastCount(ext, Pipe, 0);
        return RefuseStart(Irp, STATUS_INSUFFICIENT_RESOURCES, Delivered);
    }
    ctx->DeviceObject = DeviceObject;
    ctx->Irp = Irp;
    ctx->RequestPipe = Pipe;
    StartTransferTimers(ctx, Pipe);
    IoMarkIrpPending(Irp);
    IncrementIoCount(DeviceObject); /* held by the transfer until it finishes */
    SendTransferUrb(Irp, ctx, ext);
    return STATUS_PENDING;
}

NTSTATUS NTAPI DispatchWrite(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PPIPE_CONTEXT pipe;
    NTSTATUS status;
    KIRQL old;

    IncrementIoCount(DeviceObject);
    if (!CanAcceptRequests(DeviceObject)) {
        SetPairLastCount(ext, HandlePipe(Irp), 0);
        status = CompleteIo(Irp, STATUS_DELETE_PENDING, 0);
    } else if (!NT_SUCCESS(status = PowerUpForIo(DeviceObject))) {
        SetPairLastCount(ext, HandlePipe(Irp), 0);
        CompleteIo(Irp, status, 0);
    } else {
        /* The write works on the pipe switched to here: a read on the same handle may switch it back. */
        pipe = SwitchPairPipe(ext, Irp, 1, 3);
        KeAcquireSpinLock(&ext->ResidualLock, &old);
        SetPairDelivered(ext, pipe, 0);
        KeReleaseSpinLock(&ext->ResidualLock, old);
        SetPairLastCount(ext, pipe, 0);
        status = StartReadWrite(DeviceObject, Irp, pipe, FALSE, 0);
    }
    DecrementIoCount(DeviceObject);
    return status;
}

NTSTATUS NTAPI DispatchRead(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PPIPE_CONTEXT pipe;
    LONG index, readIndex;
    NTSTATUS status;
    KIRQL old;

    IncrementIoCount(DeviceObject);
    if (!CanAcceptRequests(DeviceObject)) {
        status = CompleteIo(Irp, STATUS_DELETE_PENDING, 0);
        goto out;
    }
    status = PowerUpForIo(DeviceObject);
    if (!NT_SUCCESS(status)) {
        CompleteIo(Irp, status, 0);
        goto out;
    }
    pipe = SwitchPairPipe(ext, Irp, 0, 2);
    index = PipeIndex(ext, pipe);
    readIndex = (index == 1 || index == 3) ? index : 0;

    KeAcquireSpinLock(&ext->ResidualLock, &old);
    if (Irp->MdlAddress == NULL || MmGetMdlByteCount(Irp->MdlAddress) == 0) {
        KeReleaseSpinLock(&ext->ResidualLock, old);
        status = CompleteIo(Irp, STATUS_SUCCESS, 0);
    } else {
        /* The residual bytes this read takes, and so where its transfer starts, are decided here under the
         * lock and passed on: a write on the pair resets the pair's delivered count at any time. */
        ULONG held = GetResidualCount(DeviceObject, readIndex);
        ULONG wanted = MmGetMdlByteCount(Irp->MdlAddress);
        SetPairDelivered(ext, pipe, 0);
        if (held >= wanted) {
            /* The bytes a previous read left behind answer this one without a USB transfer. */
            status = DeliverResidualData(DeviceObject, Irp, pipe, 0, wanted);
            KeReleaseSpinLock(&ext->ResidualLock, old);
            if (!NT_SUCCESS(status))
                status = CompleteIo(Irp, status, 0);
            else
                status = CompleteIo(Irp, Irp->IoStatus.Status, Irp->IoStatus.Information);
        } else if (held > 0) {
            status = DeliverResidualData(DeviceObject, Irp, pipe, 0, wanted);
            if (NT_SUCCESS(status))
                SetPairDelivered(ext, pipe, held);
            KeReleaseSpinLock(&ext->ResidualLock, old);
            if (!NT_SUCCESS(status))
                status = CompleteIo(Irp, status, 0);
            else
                status = StartReadWrite(DeviceObject, Irp, pipe, TRUE, held);
        } else {
            KeReleaseSpinLock(&ext->ResidualLock, old);
            status = StartReadWrite(DeviceObject, Irp, pipe, TRUE, 0);
        }
    }
out:
    DecrementIoCount(DeviceObject);
    return status;
}
