/* IRP_MJ_PNP: start, stop, removal and the queries that precede them. */
#include "jxusb9x.h"

/* How long a query-remove or query-stop waits for the requests in progress before it refuses. */
#define JX_QUERY_IDLE_WAIT_100NS (-10LL * 1000 * 1000 * 10)

/* Skipping the stack location hands the lower driver this driver's own parameters, with no
   completion routine. The request belongs to the lower driver after this call, so callers set
   IoStatus first and do not touch the request afterwards. */
static NTSTATUS PassDown(PDEVICE_EXTENSION Ext, PIRP Irp) {
    IoSkipCurrentIrpStackLocation(Irp);
    return IoCallDriver(Ext->LowerDeviceObject, Irp);
}

/* Sends the request down and returns only once the lower drivers are done with it, so that the
   caller can act on the result. The caller must then complete the request itself, as DispatchPnp
   does with CompleteWith. */
static NTSTATUS ForwardAndWait(PDEVICE_EXTENSION Ext, PIRP Irp) {
    KEVENT event;
    NTSTATUS status;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(Irp);
    IoSetCompletionRoutine(Irp, SyncForwardCompletion, &event, TRUE, TRUE, TRUE);
    status = IoCallDriver(Ext->LowerDeviceObject, Irp);
    if (status == STATUS_PENDING) {
        /* The event lives on this stack frame, so the wait has no timeout: returning early would
           leave the completion routine with a dead pointer. After a pending return the real result
           is in the request, not in the value IoCallDriver gave. */
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        status = Irp->IoStatus.Status;
    }
    return status;
}

/* Returns the status it was given, because the request may no longer be read once it has been
   completed. */
static NTSTATUS CompleteWith(PIRP Irp, NTSTATUS Status) {
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = 0;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return Status;
}

/* Drops this request's reference and waits until nothing else is in progress. When the requests in
 * progress do not finish in time the reference is taken again and FALSE returned. */
static BOOLEAN WaitForIdle(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext) {
    LARGE_INTEGER timeout;
    DecrementIoCount(DeviceObject);
    /* A negative value is a relative time in units of 100 ns: -100,000,000 units are 10 seconds
       from now. */
    timeout.QuadPart = JX_QUERY_IDLE_WAIT_100NS;
    if (KeWaitForSingleObject(&Ext->NoPendingIoEvent, Executive, KernelMode, FALSE, &timeout) ==
        STATUS_TIMEOUT) {
        /* Taken again so that the caller's failure path can drop it like any other request's
           reference. On success it stays dropped, and the caller must not drop it a second time. */
        IncrementIoCount(DeviceObject);
        return FALSE;
    }
    return TRUE;
}

/* Owns the reference DispatchPnp took and balances it on each path: directly when the device is
   not started or is busy, and through WaitForIdle when the query is passed on. */
static NTSTATUS QueryRemove(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PIRP Irp) {
    BOOLEAN wasEnabled = Ext->InterfaceEnabled;
    NTSTATUS status;

    Irp->IoStatus.Status = STATUS_SUCCESS;
    if (!Ext->Started) {
        status = PassDown(Ext, Irp);
        DecrementIoCount(DeviceObject);
        return status;
    }
    /* Raised before the wait starts. It is taken back here when the device stays busy, or later by
       IRP_MN_CANCEL_REMOVE_DEVICE. */
    Ext->RemovePending = 1;
    if (Ext->InterfaceEnabled)
        SetInterfaceEnabled(Ext, FALSE);
    if (!WaitForIdle(DeviceObject, Ext)) {
        /* Undoes the preparation before refusing. The interface is turned on again only if it was
           on at entry, so a refused query leaves it as it was found. */
        Ext->RemovePending = 0;
        if (wasEnabled)
            SetInterfaceEnabled(Ext, TRUE);
        /* A refused query is completed here and never reaches the lower drivers. */
        status = CompleteWith(Irp, STATUS_DEVICE_BUSY);
        DecrementIoCount(DeviceObject);
        return status;
    }
    return PassDown(Ext, Irp);
}

/* Works like QueryRemove, but leaves the device interface alone: a stop is followed by a restart
   or a cancel, not by the device going away. */
static NTSTATUS QueryStop(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PIRP Irp) {
    NTSTATUS status;

    Irp->IoStatus.Status = STATUS_SUCCESS;
    if (!Ext->Started) {
        status = PassDown(Ext, Irp);
        DecrementIoCount(DeviceObject);
        return status;
    }
    Ext->StopPending = 1;
    if (!WaitForIdle(DeviceObject, Ext)) {
        Ext->StopPending = 0;
        status = CompleteWith(Irp, STATUS_DEVICE_BUSY);
        DecrementIoCount(DeviceObject);
        return status;
    }
    return PassDown(Ext, Irp);
}

/* Tears the device down in a fixed order: mark it removed, abort its transfers, wait for the last
   reference, pass the request down, then free, detach and delete. DispatchPnp must not touch the
   device afterwards, which is why it returns this result directly. */
static NTSTATUS RemoveDevice(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PIRP Irp) {
    PDEVICE_OBJECT lower = Ext->LowerDeviceObject;
    NTSTATUS status;

    Irp->IoStatus.Status = STATUS_SUCCESS;
    Ext->Removed = 1;
    if (Ext->Started)
        AbortOpenPipes(DeviceObject);
    else if (Ext->InterfaceEnabled)
        SetInterfaceEnabled(Ext, FALSE);
    DecrementIoCount(DeviceObject); /* this request */
    DecrementIoCount(DeviceObject); /* the device's own reference */
    /* No timeout here, unlike the queries: removal cannot be refused, and requests still in
       progress use the extension that is about to be freed. */
    KeWaitForSingleObject(&Ext->RemoveEvent, Executive, KernelMode, FALSE, NULL);
    IoCopyCurrentIrpStackLocationToNext(Irp);
    status = IoCallDriver(lower, Irp);
    ReleaseDeviceResources(DeviceObject);
    IoDetachDevice(lower);
    /* The extension is part of the device object and goes with it, so nothing may read Ext from
       here on. */
    IoDeleteDevice(DeviceObject);
    return status;
}

NTSTATUS NTAPI DispatchPnp(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    NTSTATUS status;

    /* Cases that break share the decrement at the end. Those that return at once hand this
       reference to a helper that balances it itself. */
    IncrementIoCount(DeviceObject);
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
        /* The lower drivers must start the device first; only then can StartDevice talk to it. Its
           status becomes the result of the whole request. */
        status = ForwardAndWait(ext, Irp);
        if (NT_SUCCESS(status))
            status = StartDevice(DeviceObject);
        CompleteWith(Irp, status);
        break;
    case IRP_MN_QUERY_REMOVE_DEVICE:
        return QueryRemove(DeviceObject, ext, Irp);
    case IRP_MN_REMOVE_DEVICE:
        return RemoveDevice(DeviceObject, ext, Irp);
    case IRP_MN_CANCEL_REMOVE_DEVICE:
        Irp->IoStatus.Status = STATUS_SUCCESS;
        /* QueryRemove changes nothing on a device that is not started, so there is nothing to undo
           in that case. */
        if (ext->Started) {
            if (!ext->InterfaceEnabled)
                SetInterfaceEnabled(ext, TRUE);
            ext->RemovePending = 0;
        }
        status = PassDown(ext, Irp);
        break;
    case IRP_MN_STOP_DEVICE:
        Irp->IoStatus.Status = STATUS_SUCCESS;
        /* Done before the request goes down, while the lower drivers can still carry requests to
           the device. */
        UnconfigureDevice(DeviceObject);
        status = PassDown(ext, Irp);
        break;
    case IRP_MN_QUERY_STOP_DEVICE:
        return QueryStop(DeviceObject, ext, Irp);
    case IRP_MN_CANCEL_STOP_DEVICE:
        Irp->IoStatus.Status = STATUS_SUCCESS;
        if (ext->Started)
            ext->StopPending = 0;
        status = PassDown(ext, Irp);
        break;
    case IRP_MN_QUERY_CAPABILITIES: {
        PDEVICE_CAPABILITIES caps = stack->Parameters.DeviceCapabilities.Capabilities;
        Irp->IoStatus.Status = STATUS_SUCCESS;
        /* The lower drivers fill in the capabilities first, so the flag set afterwards is not
           overwritten by them. */
        status = ForwardAndWait(ext, Irp);
        if (NT_SUCCESS(status) && caps != NULL)
            caps->SurpriseRemovalOK = 1;
        CompleteWith(Irp, status);
        break;
    }
    case IRP_MN_SURPRISE_REMOVAL:
        Irp->IoStatus.Status = STATUS_SUCCESS;
        /* The hardware is already gone, so this does not wait for idle. The later
           IRP_MN_REMOVE_DEVICE does the waiting and frees the device. */
        ext->RemovePending = 1;
        if (ext->InterfaceEnabled)
            SetInterfaceEnabled(ext, FALSE);
        AbortOpenPipes(DeviceObject);
        status = PassDown(ext, Irp);
        break;
    default:
        /* IoStatus is left untouched: a PnP request that a driver does not handle must keep the
           status it arrived with. */
        status = PassDown(ext, Irp);
        break;
    }
    DecrementIoCount(DeviceObject);
    return status;
}
