/* IRP_MJ_POWER: the device follows the system between D0 and D3, and is powered up again before I/O. */
#include "jxusb9x.h"

/* A device power request in flight, waited for on the requester's stack. */
typedef struct _POWER_WAIT {
    KEVENT Event;
    /* Meaningful to the waiter only after Event is set; PowerRequestComplete writes it first. */
    NTSTATUS Status;
} POWER_WAIT, *PPOWER_WAIT;

/* PowerSystemWorking is 1 and the sleep, hibernate and shutdown states are higher, so state 1
   gives D0 while a sleep state such as 4 gives D3. */
static DEVICE_POWER_STATE DeviceStateForSystem(SYSTEM_POWER_STATE State) {
    return State <= PowerSystemWorking ? PowerDeviceD0 : PowerDeviceD3;
}

/* PoStartNextPowerIrp has to be called while the stack location is still this driver's, so it
   comes before the skip. Power requests travel with PoCallDriver instead of IoCallDriver. */
static NTSTATUS PassPowerIrpDown(PDEVICE_EXTENSION Ext, PIRP Irp) {
    PoStartNextPowerIrp(Irp);
    IoSkipCurrentIrpStackLocation(Irp);
    return PoCallDriver(Ext->LowerDeviceObject, Irp);
}

/* Records the state in the extension in every case, but tells the power manager only when the IRQL
   allows it: at DISPATCH_LEVEL only a change to D0 is reported, while a change to D3 is just
   recorded. */
VOID SetDevicePowerState(PDEVICE_OBJECT DeviceObject, DEVICE_POWER_STATE State) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    ext->DevicePowerState = State;
    if (!(KeGetCurrentIrql() == DISPATCH_LEVEL && State != PowerDeviceD0)) {
        POWER_STATE ps;
        ps.DeviceState = State;
        PoSetPowerState(DeviceObject, DevicePowerState, ps);
    }
}

static VOID NTAPI PowerRequestComplete(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction,
                                       POWER_STATE PowerState, PVOID Context, PIO_STATUS_BLOCK IoStatus) {
    PPOWER_WAIT wait = (PPOWER_WAIT)Context;
    (void)DeviceObject;
    (void)MinorFunction;
    (void)PowerState;
    /* The status must be stored before the event is set. The waiter may return as soon as it
       wakes, and its stack frame, with this structure in it, is then gone. */
    wait->Status = IoStatus->Status;
    KeSetEvent(&wait->Event, IO_NO_INCREMENT, FALSE);
}

/* Callback of the D0 request made on the way up from sleep: nobody waits for it, and the device
 * request's own completion (DevicePowerUpComplete) has already recorded the new state. The request
 * counted as outstanding I/O of the device (the context), so that removal waits for it. */
static VOID NTAPI WakeRequestComplete(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction,
                                      POWER_STATE PowerState, PVOID Context, PIO_STATUS_BLOCK IoStatus) {
    (void)DeviceObject;
    (void)MinorFunction;
    (void)PowerState;
    (void)IoStatus;
    DecrementIoCount((PDEVICE_OBJECT)Context);
}

/* Requests a device state and blocks until it is reached or refused, so it must be called below
   DISPATCH_LEVEL. The request is sent to the top of the device stack and so comes back through
   DispatchPower while the caller waits here. */
NTSTATUS RequestDevicePower(PDEVICE_OBJECT DeviceObject, DEVICE_POWER_STATE State) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    POWER_WAIT wait;
    POWER_STATE ps;
    NTSTATUS status;

    KeInitializeEvent(&wait.Event, NotificationEvent, FALSE);
    wait.Status = STATUS_SUCCESS;
    ps.DeviceState = State;
    status =
        PoRequestPowerIrp(ext->PhysicalDeviceObject, IRP_MN_SET_POWER, ps, PowerRequestComplete, &wait, NULL);
    /* STATUS_PENDING is what PoRequestPowerIrp returns when the request was sent, and only then
       does the callback run. Any other status is a failure to send, and waiting for the event
       would never end. */
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&wait.Event, Executive, KernelMode, FALSE, NULL);
        status = wait.Status;
    }
    /* The request normally recorded the state already on its way through HandleSetPower or
       DevicePowerUpComplete; this covers the case where it did not. */
    if (NT_SUCCESS(status) && State != ext->DevicePowerState)
        SetDevicePowerState(DeviceObject, State);
    return status;
}

/* Runs once the lower drivers have powered the device up. The new state is recorded only on
   success, so after a failure the extension still shows the old state and the next PowerUpForIo
   asks again. */
static NTSTATUS NTAPI DevicePowerUpComplete(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    (void)Context;
    if (Irp->PendingReturned)
        IoMarkIrpPending(Irp);
    if (NT_SUCCESS(Irp->IoStatus.Status))
        SetDevicePowerState(DeviceObject, stack->Parameters.Power.State.DeviceState);
    return Irp->IoStatus.Status;
}

/* Runs when the lower drivers have finished a system wake request, and starts the matching device
   request. The system request completes without waiting for the device to reach D0. */
static NTSTATUS NTAPI SystemPowerUpComplete(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    DEVICE_POWER_STATE target;
    (void)Context;

    if (Irp->PendingReturned)
        IoMarkIrpPending(Irp);
    if (!NT_SUCCESS(Irp->IoStatus.Status))
        return Irp->IoStatus.Status;
    target = DeviceStateForSystem(stack->Parameters.Power.State.SystemState);
    /* Lower numbers mean more power: D0 is 1 and D3 is 4, so waking from D3 gives 1 < 4 and a
       request is made. */
    if (target < ext->DevicePowerState) {
        /* This may run at DISPATCH_LEVEL: ask for D0 and do not wait here. Until the request has
         * finished, the device must not be deleted under it. */
        POWER_STATE ps;
        ps.DeviceState = target;
        /* Taken before the request because the callback that drops it may run before
           PoRequestPowerIrp returns. STATUS_PENDING counts as success, so the reference is dropped
           here only when no request was sent and no callback will come. */
        IncrementIoCount(DeviceObject);
        if (!NT_SUCCESS(PoRequestPowerIrp(ext->PhysicalDeviceObject, IRP_MN_SET_POWER, ps,
                                          WakeRequestComplete, DeviceObject, NULL)))
            DecrementIoCount(DeviceObject);
    }
    return Irp->IoStatus.Status;
}

/* Direction decides the order. Going up, the lower drivers act first and a completion routine
   follows; going down, this driver records its state before passing the request on. A system
   request is turned into a device request of its own, which re-enters this function through the
   device branch. */
static NTSTATUS HandleSetPower(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PIRP Irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    DEVICE_POWER_STATE target;

    if (stack->Parameters.Power.Type == DevicePowerState) {
        target = stack->Parameters.Power.State.DeviceState;
        if (target < Ext->DevicePowerState) {
            PoStartNextPowerIrp(Irp);
            IoCopyCurrentIrpStackLocationToNext(Irp);
            IoSetCompletionRoutine(Irp, DevicePowerUpComplete, NULL, TRUE, TRUE, TRUE);
            return PoCallDriver(Ext->LowerDeviceObject, Irp);
        }
        /* Recorded before the request goes down, since the device may lose power as soon as the
           lower driver handles it. An equal state changes nothing and is only passed on. */
        if (target > Ext->DevicePowerState)
            SetDevicePowerState(DeviceObject, target);
        return PassPowerIrpDown(Ext, Irp);
    }
    if (stack->Parameters.Power.Type == SystemPowerState) {
        target = DeviceStateForSystem(stack->Parameters.Power.State.SystemState);
        if (target < Ext->DevicePowerState) {
            PoStartNextPowerIrp(Irp);
            IoCopyCurrentIrpStackLocationToNext(Irp);
            IoSetCompletionRoutine(Irp, SystemPowerUpComplete, NULL, TRUE, TRUE, TRUE);
            return PoCallDriver(Ext->LowerDeviceObject, Irp);
        }
        if (target > Ext->DevicePowerState) {
            /* Waits for the device to reach D3 before the system request goes further, so the
               system does not go to sleep ahead of its device. */
            NTSTATUS status = RequestDevicePower(DeviceObject, target);
            if (!NT_SUCCESS(status)) {
                /* Needed even though the request ends here: until it is called, the power manager
                   holds back the next power request for this device. */
                PoStartNextPowerIrp(Irp);
                Irp->IoStatus.Status = status;
                Irp->IoStatus.Information = 0;
                IoCompleteRequest(Irp, IO_NO_INCREMENT);
                return status;
            }
        }
    }
    return PassPowerIrpDown(Ext, Irp);
}

/* Only IRP_MN_SET_POWER needs work here; the other power requests go down with their status
   unchanged. */
NTSTATUS NTAPI DispatchPower(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    if (IoGetCurrentIrpStackLocation(Irp)->MinorFunction == IRP_MN_SET_POWER)
        return HandleSetPower(DeviceObject, ext, Irp);
    return PassPowerIrpDown(ext, Irp);
}

/* Called by reads and writes before they use a pipe. It may block in RequestDevicePower, and on
   failure the caller completes its own request with the status returned. */
NTSTATUS PowerUpForIo(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    if (ext->DevicePowerState > PowerDeviceD0) {
        NTSTATUS status = RequestDevicePower(DeviceObject, PowerDeviceD0);
        if (!NT_SUCCESS(status))
            return status;
    }
    /* Clearing the counter marks the device as busy and restarts idle detection. The pointer may
       be NULL, in which case there is nothing to restart. */
    if (ext->IdleCounter != NULL)
        *ext->IdleCounter = 0;
    return STATUS_SUCCESS;
}
