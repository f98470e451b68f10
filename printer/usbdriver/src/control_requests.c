/* Control transfers to the printer (vendor requests, descriptors, GET_STATUS) and the pipe requests.
 * Each call builds one URB, submits it synchronously and frees it. */
#include "jxusb9x.h"

/* The two differ only in the top bit, the transfer direction; the rest says vendor request,
   addressed to an interface. */
#define JX_REQTYPE_VENDOR_IN 0xC1
#define JX_REQTYPE_VENDOR_OUT 0x41
/* Negative, so that it cannot collide with a real request code, which is a byte from 0 to 255. */
#define JX_NO_REQUEST (-1)

/* Request < 0 means the handle's pipe selects no pair: the URB is freed and nothing is sent. On
 * success *Transferred (when given) receives the byte count the printer actually moved. */
static NTSTATUS VendorRequest(PDEVICE_OBJECT DeviceObject, LONG Request, BOOLEAN In, USHORT Value,
                              PVOID Buffer, ULONG Length, PULONG Transferred) {
    struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST *urb;
    NTSTATUS status;

    urb = (struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST *)AllocPool(NonPagedPool, sizeof(*urb));
    if (urb == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    /* PairRequest's failure is caught here once, so the pair functions can pass its result
       straight on without a check of their own. */
    if (Request < 0) {
        FreePool(urb);
        return STATUS_INVALID_HANDLE;
    }
    urb->Hdr.Length = (USHORT)sizeof(*urb);
    urb->Hdr.Function = URB_FUNCTION_VENDOR_INTERFACE;
    urb->TransferFlags = In ? USBD_TRANSFER_DIRECTION_IN : USBD_TRANSFER_DIRECTION_OUT;
    urb->TransferBufferLength = Length;
    /* Requests without data, such as VendorOut, pass length 0 and get no buffer. */
    urb->TransferBuffer = Length != 0 ? Buffer : NULL;
    urb->TransferBufferMDL = NULL;
    urb->UrbLink = NULL;
    urb->RequestTypeReservedBits = In ? JX_REQTYPE_VENDOR_IN : JX_REQTYPE_VENDOR_OUT;
    urb->Request = (UCHAR)Request;
    urb->Value = Value;
    urb->Index = 0;
    status = CallUsbd(DeviceObject, (PURB)urb);
    /* Clamped to the requested length, so callers can use the count as a bound on their buffer. It
       is written on failure too, so it means something only together with a success status. */
    if (Transferred != NULL)
        *Transferred = urb->TransferBufferLength < Length ? urb->TransferBufferLength : Length;
    FreePool(urb);
    return status;
}

/* bRequest of a pair-dependent request: JxCode for pipes 0 and 1, PvCode for pipes 2 and 3. */
static LONG PairRequest(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, UCHAR JxCode, UCHAR PvCode) {
    LONG pair = PairIndex((PDEVICE_EXTENSION)DeviceObject->DeviceExtension, Pipe);
    if (pair < 0)
        return JX_NO_REQUEST;
    /* For example, VendorGetPairCounter sends 0x12 for the first pair and 0x14 for the second. */
    return pair == 0 ? JxCode : PvCode;
}

/* A 16-bit IN value; the caller's variable is written only when the request succeeded. */
static NTSTATUS VendorIn16(PDEVICE_OBJECT DeviceObject, LONG Request, PUSHORT Value) {
    UCHAR bytes[2] = {0, 0};
    ULONG got = 0;
    NTSTATUS status = VendorRequest(DeviceObject, Request, TRUE, 0, bytes, sizeof(bytes), &got);
    /* Low byte first: 0x34, 0x12 gives 0x1234. The bytes start as zero, so an answer of one byte
       leaves the high half 0. */
    if (NT_SUCCESS(status))
        *Value = (USHORT)(bytes[0] | (bytes[1] << 8));
    return status;
}

NTSTATUS VendorGetDeviceFlags(PDEVICE_OBJECT DeviceObject, PUSHORT Flags) {
    return VendorIn16(DeviceObject, 0x00, Flags);
}

NTSTATUS VendorGetPairStatus(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PUSHORT Status) {
    return VendorIn16(DeviceObject, PairRequest(DeviceObject, Pipe, 0x01, 0x03), Status);
}

NTSTATUS VendorSetPairValue(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, USHORT Value) {
    return VendorRequest(DeviceObject, PairRequest(DeviceObject, Pipe, 0x02, 0x04), FALSE, Value, NULL, 0,
                         NULL);
}

/* *Length is the buffer size on entry and the usable byte count on success; a failure leaves it as
   it was. If 64 bytes arrive and the first byte says 40, the result is 40; if it says 80, the
   result is 64. An empty answer gives 0. */
NTSTATUS VendorReadBlock(PDEVICE_OBJECT DeviceObject, PUCHAR Buffer, PULONG Length) {
    ULONG got = 0;
    NTSTATUS status = VendorRequest(DeviceObject, 0x05, TRUE, 0, Buffer, *Length, &got);
    if (NT_SUCCESS(status)) {
        /* The block announces its own length in its first byte; never more than arrived. */
        ULONG announced = got != 0 ? Buffer[0] : 0;
        *Length = announced < got ? announced : got;
    }
    return status;
}

NTSTATUS VendorResetPairCounter(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe) {
    NTSTATUS status =
        VendorRequest(DeviceObject, PairRequest(DeviceObject, Pipe, 0x11, 0x13), FALSE, 0, NULL, 0, NULL);
    /* The driver's own remembered count follows the printer's back to 0, but only once the printer
       has accepted the reset; otherwise the two would disagree. A pipe without a pair fails
       earlier and never gets here. */
    if (NT_SUCCESS(status))
        SetPairLastCount((PDEVICE_EXTENSION)DeviceObject->DeviceExtension, Pipe, 0);
    return status;
}

NTSTATUS VendorGetPairCounter(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PUSHORT Counter) {
    return VendorIn16(DeviceObject, PairRequest(DeviceObject, Pipe, 0x12, 0x14), Counter);
}

NTSTATUS VendorOut(PDEVICE_OBJECT DeviceObject, UCHAR Request, USHORT Value) {
    return VendorRequest(DeviceObject, Request, FALSE, Value, NULL, 0, NULL);
}

/* Reads into a local buffer first, so the caller's memory is touched only on success and Length
   can be at most 2. Bytes the printer did not send arrive as zero. */
NTSTATUS VendorIn(PDEVICE_OBJECT DeviceObject, UCHAR Request, PVOID Value, ULONG Length) {
    UCHAR bytes[2] = {0, 0};
    NTSTATUS status;
    if (Length > sizeof(bytes))
        return STATUS_INVALID_PARAMETER;
    status = VendorRequest(DeviceObject, Request, TRUE, 0, bytes, Length, NULL);
    if (NT_SUCCESS(status))
        RtlCopyMemory(Value, bytes, Length);
    return status;
}

NTSTATUS VendorOut7F(PDEVICE_OBJECT DeviceObject) {
    /* The printer may answer this one with a stall; the request has done its work either way. */
    (void)VendorOut(DeviceObject, 0x7F, 0);
    return STATUS_SUCCESS;
}

/* Fills Output with the string descriptors one after another, starting with index 0, the language
   list. Output must have room for JX_STRING_OUTPUT_BYTES. *Length is only written, never read, and
   only on success; after a failure Output may already hold some descriptors. */
NTSTATUS GetStringDescriptors(PDEVICE_OBJECT DeviceObject, PUCHAR Output, PULONG Length) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PUSB_DEVICE_DESCRIPTOR dd = ext->DeviceDescriptor;
    struct _URB_CONTROL_DESCRIPTOR_REQUEST *urb;
    PUCHAR buffer;
    USHORT highest, count, i, language = 0;
    ULONG total = 0;
    NTSTATUS status = STATUS_SUCCESS;

    if (dd == NULL)
        return STATUS_DEVICE_DATA_ERROR;
    /* The device descriptor gives no count of strings, so the highest index it names sets the
       range. Manufacturer 1, product 2 and no serial number give highest 2, and indexes 0, 1 and 2
       are read. */
    highest = dd->iManufacturer;
    if (dd->iProduct > highest)
        highest = dd->iProduct;
    if (dd->iSerialNumber > highest)
        highest = dd->iSerialNumber;
    /* Index 0 in all three fields means the device has no strings, which is a success with no
       data. */
    if (highest == 0) {
        *Length = 0;
        return STATUS_SUCCESS;
    }
    count = (USHORT)(highest + 1);

    urb = (struct _URB_CONTROL_DESCRIPTOR_REQUEST *)AllocPool(NonPagedPool, sizeof(*urb));
    buffer = (PUCHAR)AllocPool(NonPagedPool, JX_STRING_OUTPUT_BYTES);
    if (urb == NULL || buffer == NULL) {
        if (urb != NULL)
            FreePool(urb);
        if (buffer != NULL)
            FreePool(buffer);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    for (i = 0; i < count; i++) {
        ULONG got;
        /* Cleared on each round because the USB stack writes its results into the URB, the
           transferred length among them. */
        RtlZeroMemory(urb, sizeof(*urb));
        urb->Hdr.Length = (USHORT)sizeof(*urb);
        urb->Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
        urb->TransferBufferLength = JX_STRING_OUTPUT_BYTES;
        urb->TransferBuffer = buffer;
        urb->Index = (UCHAR)i;
        urb->DescriptorType = USB_STRING_DESCRIPTOR_TYPE;
        /* Index 0 is asked for without a language, since its answer supplies the language for the
           rest. */
        urb->LanguageId = i == 0 ? 0 : language;
        status = CallUsbd(DeviceObject, (PURB)urb);
        if (!NT_SUCCESS(status)) {
            total = 0;
            break;
        }
        got = urb->TransferBufferLength < JX_STRING_OUTPUT_BYTES ? urb->TransferBufferLength
                                                                 : JX_STRING_OUTPUT_BYTES;
        /* A descriptor's first byte is its own length, so anything beyond it is dropped. */
        if (got > buffer[0])
            got = buffer[0];
        /* The first language id follows the two header bytes: 04 03 09 04 gives 0x0409. A shorter
           list leaves the language at 0. */
        if (i == 0 && got >= 4)
            language = (USHORT)(buffer[2] | (buffer[3] << 8));
        /* Whole descriptors only, and only while they fit the caller's 1024 bytes. */
        if (total + got > JX_STRING_OUTPUT_BYTES)
            break;
        RtlCopyMemory(Output + total, buffer, got);
        total += got;
    }
    FreePool(urb);
    FreePool(buffer);
    /* Running out of room is still a success: with 1000 bytes collected, a descriptor of 30 ends
       the loop and *Length is 1000. */
    if (NT_SUCCESS(status))
        *Length = total;
    return status;
}

NTSTATUS GetDeviceStatus(PDEVICE_OBJECT DeviceObject, PUSHORT Status) {
    struct _URB_CONTROL_GET_STATUS_REQUEST *urb;
    UCHAR bytes[2] = {0, 0};
    NTSTATUS status;

    urb = (struct _URB_CONTROL_GET_STATUS_REQUEST *)AllocPool(NonPagedPool, sizeof(*urb));
    if (urb == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    urb->Hdr.Length = (USHORT)sizeof(*urb);
    urb->Hdr.Function = URB_FUNCTION_GET_STATUS_FROM_DEVICE;
    urb->TransferBufferLength = sizeof(bytes);
    /* A stack buffer will do because CallUsbd returns only when the transfer is over. */
    urb->TransferBuffer = bytes;
    urb->Index = 0;
    status = CallUsbd(DeviceObject, (PURB)urb);
    FreePool(urb);
    if (NT_SUCCESS(status))
        *Status = (USHORT)(bytes[0] | (bytes[1] << 8));
    return status;
}

static NTSTATUS PipeRequest(PDEVICE_OBJECT DeviceObject, PUSBD_PIPE_INFORMATION PipeInfo, USHORT Function) {
    struct _URB_PIPE_REQUEST *urb;
    NTSTATUS status;

    /* Lets callers pass on a missing pipe unchecked; nothing is sent for it. */
    if (PipeInfo == NULL)
        return STATUS_INVALID_HANDLE;
    urb = (struct _URB_PIPE_REQUEST *)AllocPool(NonPagedPool, sizeof(*urb));
    if (urb == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    urb->Hdr.Length = (USHORT)sizeof(*urb);
    urb->Hdr.Function = Function;
    urb->PipeHandle = PipeInfo->PipeHandle;
    status = CallUsbd(DeviceObject, (PURB)urb);
    FreePool(urb);
    return status;
}

NTSTATUS ResetPipe(PDEVICE_OBJECT DeviceObject, PUSBD_PIPE_INFORMATION PipeInfo) {
    return PipeRequest(DeviceObject, PipeInfo, URB_FUNCTION_RESET_PIPE);
}

/* Aborts the transfers of each pipe marked open and takes its mark away, lowering OpenPipeCount in
   step. With no interface selected there is nothing to abort, which counts as success. */
NTSTATUS AbortOpenPipes(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    NTSTATUS status = STATUS_SUCCESS;
    ULONG i;

    if (ext->InterfaceInfo == NULL)
        return STATUS_SUCCESS;
    for (i = 0; i < ext->InterfaceInfo->NumberOfPipes; i++) {
        PUSBD_PIPE_INFORMATION pipe = &ext->InterfaceInfo->Pipes[i];
        if (pipe->PipeFlags == 0)
            continue;
        status = PipeRequest(DeviceObject, pipe, URB_FUNCTION_ABORT_PIPE);
        /* The failing pipe and those after it keep their marks and their share of the count, so a
           later call takes up just these. */
        if (!NT_SUCCESS(status))
            return status;
        pipe->PipeFlags = 0;
        ext->OpenPipeCount--;
    }
    return status;
}
