/* Bytes of short reads that no caller has taken yet, kept per pair until the next read. The caller
 * holds ResidualLock. */
#include "jxusb9x.h"

/* Holds on to bytes that a read received beyond what its caller asked for and hands them to a
   later read on the same pair. SaveResidualData copies a finished chunk into the store together
   with the status that belongs to it; DeliverResidualData moves bytes from there into the caller's
   buffer and closes the gap they leave. Read pipes 1 and 3 map to slots 0 and 1; for other pipes
   there is no slot and no bytes are kept. */
static LONG ResidualSlot(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT ReadPipe) {
    LONG index = PipeIndex(Ext, ReadPipe);
    return (index == 1 || index == 3) ? index / 2 : -1;
}

ULONG GetResidualCount(PDEVICE_OBJECT DeviceObject, LONG ReadPipeIndex) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    if (ReadPipeIndex == 1 || ReadPipeIndex == 3)
        return ext->ResidualCount[ReadPipeIndex / 2];
    return 0;
}

NTSTATUS SaveResidualData(PDEVICE_OBJECT DeviceObject, PIRP Irp, PTRANSFER_CONTEXT Context) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    LONG slot = ResidualSlot(ext, Context->RequestPipe);
    ULONG got = Context->Urb.TransferBufferLength;
    PUCHAR source;

    if (Context->BounceBuffer != NULL && Context->Urb.TransferBuffer == Context->BounceBuffer) {
        source = Context->BounceBuffer;
        if (got > JX_BOUNCE_BYTES)
            got = JX_BOUNCE_BYTES;
    } else if (Context->PartialMdl != NULL) {
        source = (PUCHAR)MmGetSystemAddressForMdlSafe(Context->PartialMdl, NormalPagePriority);
        if (source == NULL)
            return STATUS_INSUFFICIENT_RESOURCES;
    } else {
        return STATUS_SUCCESS;
    }
    if (slot < 0)
        return STATUS_SUCCESS;
    /* An empty store is required, so bytes still waiting from an earlier read are not overwritten. */
    if (got > 0 && ext->ResidualCount[slot] == 0) {
        if (got > JX_RESIDUAL_BYTES)
            got = JX_RESIDUAL_BYTES;
        RtlCopyMemory(ext->ResidualBuffer[slot], source, got);
        ext->ResidualCount[slot] += got;
    }
    /* Bytes that arrived before our own time-out cancelled the transfer are good data: the read that
     * takes them must not fail with the cancellation. */
    if (Context->TimedOut || Irp->IoStatus.Status == STATUS_CANCELLED)
        ext->ResidualStatus[slot] = STATUS_SUCCESS;
    else
        ext->ResidualStatus[slot] = Irp->IoStatus.Status;
    return STATUS_SUCCESS;
}

NTSTATUS DeliverResidualData(PDEVICE_OBJECT DeviceObject, PIRP Irp, PPIPE_CONTEXT ReadPipe, ULONG Offset,
                             ULONG End) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    LONG slot = ResidualSlot(ext, ReadPipe);
    PUCHAR target;
    ULONG wanted, held;

    if (Irp->MdlAddress == NULL)
        return STATUS_SUCCESS;
    target = (PUCHAR)MmGetSystemAddressForMdlSafe(Irp->MdlAddress, NormalPagePriority);
    if (target == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    /* The Offset check has to come before the subtraction below, which is unsigned and would wrap. */
    if (slot < 0 || Offset > End) {
        Irp->IoStatus.Information = Offset;
        return STATUS_SUCCESS;
    }
    wanted = End - Offset;
    held = ext->ResidualCount[slot];
    /* With Offset 4, End 10 and 10 bytes held, 6 go to the caller, 4 stay and Information becomes
       10. The saved status waits for the read that empties the store, so this one reports success. */
    if (wanted < held) {
        RtlCopyMemory(target + Offset, ext->ResidualBuffer[slot], wanted);
        /* Source and target can overlap, hence a move and not a copy. */
        RtlMoveMemory(ext->ResidualBuffer[slot], ext->ResidualBuffer[slot] + wanted, held - wanted);
        ext->ResidualCount[slot] = held - wanted;
        Irp->IoStatus.Status = STATUS_SUCCESS;
        Irp->IoStatus.Information = Offset + wanted;
    } else {
        RtlCopyMemory(target + Offset, ext->ResidualBuffer[slot], held);
        ext->ResidualCount[slot] = 0;
        Irp->IoStatus.Status = ext->ResidualStatus[slot];
        Irp->IoStatus.Information = Offset + held;
    }
    return STATUS_SUCCESS;
}
