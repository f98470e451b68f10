/* Synchronous submission of one URB, and the completion routine of every request that is passed
 * down and waited for. */
#include "jxusb9x.h"

/* Blocks with no time limit until the request completes, so the caller must be at PASSIVE_LEVEL.
   The URB stays the caller's, to read and free afterwards. */
NTSTATUS CallUsbd(PDEVICE_OBJECT DeviceObject, PURB Urb) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    KEVENT event;
    IO_STATUS_BLOCK iosb;
    PIRP irp;
    NTSTATUS status;

    KeInitializeEvent(&event, NotificationEvent, FALSE);
    irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, ext->LowerDeviceObject, NULL, 0, NULL,
                                        0, TRUE, &event, &iosb);
    if (irp == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    /* The lower USB driver expects the URB pointer in this field of its own stack location. */
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = Urb;
    status = IoCallDriver(ext->LowerDeviceObject, irp);
    /* The event and iosb live on this stack, so a pending request must finish before the return. */
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, NULL);
        status = iosb.Status;
    }
    return status;
}

NTSTATUS NTAPI SyncForwardCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
    (void)DeviceObject;
    (void)Irp;
    KeSetEvent((PKEVENT)Context, 1, FALSE);
    /* Stops completion here, so the IRP belongs again to the code waiting on the event, which must
       complete or free it. */
    return STATUS_MORE_PROCESSING_REQUIRED;
}
