/* IRP_MJ_DEVICE_CONTROL: version and diagnostics, time-outs and modes, descriptors, and every vendor
 * request of the printer. All requests are METHOD_BUFFERED; input and output share the system buffer. */
#include "jxusb9x.h"

/* What a code needs before it runs: the system buffer, least input and output lengths, a pipe pair, and
 * a handle opened for writing. The codes that change the driver's settings, reset a pipe or send a request
 * to the printer (host to device) need write access; the ones that only read do not. */
typedef struct _JX_IOCTL_RULE {
    /* The full control code, as built by JX_IOCTL; FindRule compares it whole. */
    ULONG Code;
    UCHAR NeedsBuffer;
    /* In bytes. Perform does not check input lengths itself, so a code whose case calls GetLe16 on
       the buffer needs 2 here, and one that reads Buffer[0] needs 1. */
    UCHAR MinInput;
    /* In bytes. Cases that call PutLe32 directly rely on a 4 here. A 1 only rules out an empty
       buffer, and the handler then truncates its answer or refuses a buffer that is too short. */
    UCHAR MinOutput;
    /* Set when the handler works on the handle's pair; the handle must then hold one of pipes 0 to
       3. */
    UCHAR NeedsPair;
    UCHAR NeedsWrite;
} JX_IOCTL_RULE;

/* A new code needs both a row here and a case in Perform. Without the row, the request ends with
   STATUS_INVALID_PARAMETER before Perform is called. */
static const JX_IOCTL_RULE Rules[] = {
    {IOCTL_USBPRN_GET_VERSION, 1, 0, 2, 0, 0},
    {IOCTL_USBPRN_GET_TIMEOUTS, 1, 0, 1, 1, 0},
    {IOCTL_USBPRN_SET_TIMEOUTS, 1, 1, 0, 1, 1},
    {IOCTL_USBPRN_GET_PAIR_COUNTER, 1, 0, 1, 1, 0},
    {IOCTL_USBPRN_GET_ALLOC_COUNTS, 1, 0, 4, 0, 0},
    {IOCTL_USBPRN_GET_FREE_COUNTS, 1, 0, 4, 0, 0},
    {IOCTL_USBPRN_GET_MODE, 1, 0, 2, 0, 0},
    {IOCTL_USBPRN_SET_MODE, 1, 1, 0, 0, 1},
    {IOCTL_USBPRN_SET_TIMEOUT_STATUS, 1, 1, 0, 0, 1},
    {IOCTL_USBPRN_SET_FLAG, 1, 1, 0, 0, 0},
    {IOCTL_USBPRN_RESET_PIPE, 0, 0, 0, 0, 1},
    {IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_GET_STRING_DESCRIPTORS, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_GET_DEVICE_STATUS, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_GET_DEVICE_FLAGS, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_GET_PAIR_STATUS, 1, 0, 1, 1, 0},
    {IOCTL_USBPRN_SET_PAIR_VALUE, 1, 2, 0, 1, 1},
    {IOCTL_USBPRN_READ_BLOCK, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_GET_LAST_WRITE, 1, 0, 4, 1, 0},
    {IOCTL_USBPRN_RESET_PAIR_COUNTER, 0, 0, 0, 1, 1},
    {IOCTL_USBPRN_VENDOR_60, 1, 2, 0, 0, 1},
    {IOCTL_USBPRN_VENDOR_61, 1, 2, 0, 0, 1},
    {IOCTL_USBPRN_VENDOR_62, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_VENDOR_63, 1, 2, 0, 0, 1},
    {IOCTL_USBPRN_VENDOR_64, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_VENDOR_65, 0, 0, 0, 0, 1},
    {IOCTL_USBPRN_VENDOR_70, 1, 2, 0, 0, 1},
    {IOCTL_USBPRN_VENDOR_71, 1, 0, 1, 0, 0},
    {IOCTL_USBPRN_VENDOR_72, 1, 1, 0, 0, 1},
    {IOCTL_USBPRN_VENDOR_7F, 0, 0, 0, 0, 1},
};

/* Eight 32-bit fields of 4 bytes each, in the order of PIPE_TIMEOUTS. */
#define JX_TIMEOUT_RECORD_BYTES 32
/* The largest length that fits in 16 bits, which is the width of the length field of a USB control
   request. */
#define JX_READ_BLOCK_MAX 0xFFFF

static const JX_IOCTL_RULE *FindRule(ULONG Code) {
    ULONG i;
    for (i = 0; i < sizeof(Rules) / sizeof(Rules[0]); i++) {
        if (Rules[i].Code == Code)
            return &Rules[i];
    }
    return NULL;
}

/* Writing byte by byte fixes the order and asks for no alignment of Out: 0x0175 becomes 75 01. */
static VOID PutLe16(PUCHAR Out, USHORT Value) {
    Out[0] = (UCHAR)Value;
    Out[1] = (UCHAR)(Value >> 8);
}

/* The low half goes first, so 0x12345678 becomes 78 56 34 12. */
static VOID PutLe32(PUCHAR Out, ULONG Value) {
    PutLe16(Out, (USHORT)Value);
    PutLe16(Out + 2, (USHORT)(Value >> 16));
}

static USHORT GetLe16(const UCHAR *In) {
    return (USHORT)(In[0] | (In[1] << 8));
}

static ULONG GetLe32(const UCHAR *In) {
    /* The cast comes before the shift because a USHORT would be promoted to a signed int, and a
       high half of 0x8000 or more would not fit in it after the shift. */
    return GetLe16(In) | ((ULONG)GetLe16(In + 2) << 16);
}

/* A 16-bit answer: 32 bits zero-extended when there is room for them, else 16; one byte is too few. */
static NTSTATUS Return16(PUCHAR Buffer, ULONG OutLength, USHORT Value, PULONG Information) {
    /* The version 0x175 goes out as 75 01 00 00 into a buffer of four bytes or more, and as 75 01
       into one of two or three. */
    if (OutLength >= 4) {
        PutLe32(Buffer, Value);
        *Information = 4;
    } else if (OutLength >= 2) {
        PutLe16(Buffer, Value);
        *Information = 2;
    } else {
        return STATUS_INVALID_PARAMETER;
    }
    return STATUS_SUCCESS;
}

/* Joins a device request to its answer: a failed request keeps its own status, and its value is
   never copied out. */
static NTSTATUS Answer16(NTSTATUS Status, PUCHAR Buffer, ULONG OutLength, USHORT Value, PULONG Information) {
    if (!NT_SUCCESS(Status))
        return Status;
    return Return16(Buffer, OutLength, Value, Information);
}

static ULONG Min(ULONG A, ULONG B) {
    return A < B ? A : B;
}

/* A short buffer is not an error: the data is cut and Information tells how much was copied. An
   18-byte device descriptor read into 8 bytes gives its first 8 bytes and success. */
static NTSTATUS CopyOut(PUCHAR Buffer, ULONG OutLength, const VOID *Source, ULONG Length,
                        PULONG Information) {
    ULONG n = Min(OutLength, Length);
    RtlCopyMemory(Buffer, Source, n);
    *Information = n;
    return STATUS_SUCCESS;
}

/* The record is built in a block of its own because the caller's buffer may be as short as one
   byte, while the eight stores below need all 32. The block is freed whether or not the time-outs
   could be read. */
static NTSTATUS GetTimeoutsRequest(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PUCHAR Buffer,
                                   ULONG OutLength, PULONG Information) {
    PUCHAR block = (PUCHAR)AllocPool(NonPagedPool, JX_TIMEOUT_RECORD_BYTES);
    PIPE_TIMEOUTS t;
    NTSTATUS status;
    if (block == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    status = GetPipeTimeouts(DeviceObject, Pipe, &t);
    if (NT_SUCCESS(status)) {
        PutLe32(block + 0, t.ReadPerByteMs);
        PutLe32(block + 4, t.ReadConstantMs);
        PutLe32(block + 8, t.WritePerByteMs);
        PutLe32(block + 12, t.WriteConstantMs);
        PutLe32(block + 16, t.ReadPerByteUs);
        PutLe32(block + 20, t.ReadConstantUs);
        PutLe32(block + 24, t.WritePerByteUs);
        PutLe32(block + 28, t.WriteConstantUs);
        CopyOut(Buffer, OutLength, block, JX_TIMEOUT_RECORD_BYTES, Information);
    }
    FreePool(block);
    return status;
}

/* Input shorter than the record is filled up with zeros, so missing fields are set to 0 and do not
   keep their old values. With 8 bytes of input, the two read millisecond fields are taken and the
   other six become 0. Bytes after the 32nd are ignored. */
static NTSTATUS SetTimeoutsRequest(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, const UCHAR *Buffer,
                                   ULONG InLength) {
    UCHAR record[JX_TIMEOUT_RECORD_BYTES];
    PIPE_TIMEOUTS t;
    RtlZeroMemory(record, sizeof(record));
    RtlCopyMemory(record, Buffer, Min(InLength, JX_TIMEOUT_RECORD_BYTES));
    t.ReadPerByteMs = GetLe32(record + 0);
    t.ReadConstantMs = GetLe32(record + 4);
    t.WritePerByteMs = GetLe32(record + 8);
    t.WriteConstantMs = GetLe32(record + 12);
    t.ReadPerByteUs = GetLe32(record + 16);
    t.ReadConstantUs = GetLe32(record + 20);
    t.WritePerByteUs = GetLe32(record + 24);
    t.WriteConstantUs = GetLe32(record + 28);
    return SetPipeTimeouts(DeviceObject, Pipe, &t);
}

static NTSTATUS StringDescriptorsRequest(PDEVICE_OBJECT DeviceObject, PUCHAR Buffer, ULONG OutLength,
                                         PULONG Information) {
    PUCHAR block = (PUCHAR)AllocPool(NonPagedPool, JX_STRING_OUTPUT_BYTES);
    ULONG total = 0;
    NTSTATUS status;
    if (block == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    /* The total set by this call, and not the size of the block, limits what is copied to the
       caller. */
    status = GetStringDescriptors(DeviceObject, block, &total);
    if (NT_SUCCESS(status))
        CopyOut(Buffer, OutLength, block, total, Information);
    FreePool(block);
    return status;
}

static NTSTATUS ReadBlockRequest(PDEVICE_OBJECT DeviceObject, PUCHAR Buffer, ULONG OutLength,
                                 PULONG Information) {
    /* A request for 100000 bytes is cut to 65535. The rule table demands at least one output byte,
       so the block is never of zero size. */
    ULONG length = Min(OutLength, JX_READ_BLOCK_MAX);
    PUCHAR block = (PUCHAR)AllocPool(NonPagedPool, length);
    NTSTATUS status;
    if (block == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    /* The length goes in by address and is read again afterwards, so the copy follows the value
       this call leaves there. */
    status = VendorReadBlock(DeviceObject, block, &length);
    if (NT_SUCCESS(status))
        CopyOut(Buffer, OutLength, block, length, Information);
    FreePool(block);
    return status;
}

/* Unlike Answer16, this hands on the two bytes in the order received and never widens them:
   Information is 2 even when the caller offers four bytes or more. */
static NTSTATUS VendorIn16Request(PDEVICE_OBJECT DeviceObject, UCHAR Request, PUCHAR Buffer, ULONG OutLength,
                                  PULONG Information) {
    UCHAR value[2] = {0, 0};
    NTSTATUS status = VendorIn(DeviceObject, Request, value, sizeof(value));
    if (!NT_SUCCESS(status))
        return status;
    if (OutLength < 2)
        return STATUS_INVALID_PARAMETER;
    RtlCopyMemory(Buffer, value, 2);
    *Information = 2;
    return STATUS_SUCCESS;
}

/* Runs only after DispatchDeviceControl has applied the code's rule, and so uses Buffer, the
   lengths and Pipe without testing them again. Input and output share Buffer, so a case must take
   its input before it writes an answer. Information stays 0 unless a case returns data. */
static NTSTATUS Perform(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, ULONG Code, PUCHAR Buffer,
                        ULONG InLength, ULONG OutLength, PPIPE_CONTEXT Pipe, PULONG Information) {
    USHORT value = 0;
    NTSTATUS status;

    switch (Code) {
    case IOCTL_USBPRN_GET_VERSION:
        return Return16(Buffer, OutLength, JX_DRIVER_VERSION, Information);
    case IOCTL_USBPRN_GET_TIMEOUTS:
        return GetTimeoutsRequest(DeviceObject, Pipe, Buffer, OutLength, Information);
    case IOCTL_USBPRN_SET_TIMEOUTS:
        return SetTimeoutsRequest(DeviceObject, Pipe, Buffer, InLength);
    case IOCTL_USBPRN_GET_PAIR_COUNTER:
        status = VendorGetPairCounter(DeviceObject, Pipe, &value);
        return Answer16(status, Buffer, OutLength, value, Information);
    case IOCTL_USBPRN_GET_ALLOC_COUNTS:
        /* The MDL count goes into the upper 16 bits and the pool count is added below it: 3 MDLs
           and 10 blocks give 0x0003000A. */
        PutLe32(Buffer, (JxMdlAllocations << 16) + JxPoolAllocations);
        *Information = 4;
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_GET_FREE_COUNTS:
        PutLe32(Buffer, (JxMdlFrees << 16) + JxPoolFrees);
        *Information = 4;
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_GET_MODE:
        return Return16(Buffer, OutLength, Ext->TransferMode, Information);
    case IOCTL_USBPRN_SET_MODE:
        /* Values above 2 fall back to mode 0, so 5 gives 0. SetDefaultTimeouts reads the mode at
           each pipe open, so the default read time-outs follow a change from the next open on. */
        Ext->TransferMode = Buffer[0] <= 2 ? Buffer[0] : 0;
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_SET_TIMEOUT_STATUS:
        /* Only 1 and 2 pick a special status; any other value picks STATUS_TIMEOUT, which, unlike
           the other two, counts as success for NT_SUCCESS. */
        Ext->WriteTimeoutStatus = Buffer[0] == 1   ? STATUS_IO_TIMEOUT
                                  : Buffer[0] == 2 ? STATUS_DEVICE_BUSY
                                                   : STATUS_TIMEOUT;
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_SET_FLAG:
        /* The code is accepted, but its input byte is not used and no state changes. */
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_RESET_PIPE:
        /* The target is pipe 0 whatever pipe the handle holds, which is why the rule asks for no
           pair. The outcome of the reset is not reported. */
        if (Ext->Pipes[0].PipeInfo != NULL)
            (void)ResetPipe(DeviceObject, Ext->Pipes[0].PipeInfo);
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR:
        if (Ext->DeviceDescriptor == NULL)
            return STATUS_DEVICE_DATA_ERROR;
        return CopyOut(Buffer, OutLength, Ext->DeviceDescriptor, sizeof(USB_DEVICE_DESCRIPTOR), Information);
    case IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR:
        if (Ext->ConfigurationDescriptor == NULL)
            return STATUS_DEVICE_DATA_ERROR;
        /* wTotalLength covers the interface and endpoint descriptors that follow the configuration
           header. A client can ask for the first 9 bytes, read the total from bytes 2 and 3, and
           ask again with a buffer that is large enough. */
        return CopyOut(Buffer, OutLength, Ext->ConfigurationDescriptor,
                       Ext->ConfigurationDescriptor->wTotalLength, Information);
    case IOCTL_USBPRN_GET_STRING_DESCRIPTORS:
        return StringDescriptorsRequest(DeviceObject, Buffer, OutLength, Information);
    case IOCTL_USBPRN_GET_DEVICE_STATUS:
        status = GetDeviceStatus(DeviceObject, &value);
        return Answer16(status, Buffer, OutLength, value, Information);
    case IOCTL_USBPRN_GET_DEVICE_FLAGS:
        status = VendorGetDeviceFlags(DeviceObject, &value);
        return Answer16(status, Buffer, OutLength, value, Information);
    case IOCTL_USBPRN_GET_PAIR_STATUS:
        status = VendorGetPairStatus(DeviceObject, Pipe, &value);
        return Answer16(status, Buffer, OutLength, value, Information);
    case IOCTL_USBPRN_SET_PAIR_VALUE:
        return VendorSetPairValue(DeviceObject, Pipe, GetLe16(Buffer));
    case IOCTL_USBPRN_READ_BLOCK:
        return ReadBlockRequest(DeviceObject, Buffer, OutLength, Information);
    case IOCTL_USBPRN_GET_LAST_WRITE:
        /* The count belongs to the pair, so both of its pipes give the same number; opening the
           pair sets it to 0. */
        PutLe32(Buffer, GetPairLastCount(Ext, Pipe));
        *Information = 4;
        return STATUS_SUCCESS;
    case IOCTL_USBPRN_RESET_PAIR_COUNTER:
        return VendorResetPairCounter(DeviceObject, Pipe);
    case IOCTL_USBPRN_VENDOR_60:
        /* For the codes from 0x860 to 0x872, the low byte of the function number is the request
           sent to the printer, so 0x860 sends 0x60. */
        return VendorOut(DeviceObject, 0x60, GetLe16(Buffer));
    case IOCTL_USBPRN_VENDOR_61:
        return VendorOut(DeviceObject, 0x61, GetLe16(Buffer));
    case IOCTL_USBPRN_VENDOR_62:
        return VendorIn16Request(DeviceObject, 0x62, Buffer, OutLength, Information);
    case IOCTL_USBPRN_VENDOR_63:
        return VendorOut(DeviceObject, 0x63, GetLe16(Buffer));
    case IOCTL_USBPRN_VENDOR_64:
        return VendorIn16Request(DeviceObject, 0x64, Buffer, OutLength, Information);
    case IOCTL_USBPRN_VENDOR_65:
        return VendorOut(DeviceObject, 0x65, 0);
    case IOCTL_USBPRN_VENDOR_70:
        return VendorOut(DeviceObject, 0x70, GetLe16(Buffer));
    case IOCTL_USBPRN_VENDOR_71: {
        /* The byte is received in a local, so the shared buffer changes only when the request has
           succeeded. */
        UCHAR byte = 0;
        status = VendorIn(DeviceObject, 0x71, &byte, 1);
        if (NT_SUCCESS(status)) {
            Buffer[0] = byte;
            *Information = 1;
        }
        return status;
    }
    case IOCTL_USBPRN_VENDOR_72:
        /* The single input byte is widened to the 16-bit value, so its upper half is 0. */
        return VendorOut(DeviceObject, 0x72, Buffer[0]);
    case IOCTL_USBPRN_VENDOR_7F:
        return VendorOut7F(DeviceObject);
    default:
        /* Reached only by a code that has a row in Rules but no case here; unknown codes were
           refused earlier. */
        return STATUS_INVALID_PARAMETER;
    }
}

NTSTATUS NTAPI DispatchDeviceControl(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    const JX_IOCTL_RULE *rule;
    PPIPE_CONTEXT pipe;
    PUCHAR buffer;
    ULONG inLength, outLength, code, information = 0;
    BOOLEAN canWrite;
    NTSTATUS status;

    if (!CanAcceptRequests(DeviceObject))
        status = STATUS_DELETE_PENDING;
    else
        status = PowerUpForIo(DeviceObject);
    if (!NT_SUCCESS(status)) {
        /* The request has not been counted yet, so this early way out must not call
           DecrementIoCount. */
        Irp->IoStatus.Status = status;
        Irp->IoStatus.Information = 0;
        IoCompleteRequest(Irp, IO_NO_INCREMENT);
        return status;
    }

    IncrementIoCount(DeviceObject);
    buffer = (PUCHAR)Irp->AssociatedIrp.SystemBuffer;
    inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    code = stack->Parameters.DeviceIoControl.IoControlCode;
    pipe = stack->FileObject != NULL ? (PPIPE_CONTEXT)stack->FileObject->FsContext : NULL;
    /* DispatchCreate stored this mark when the handle was opened, so write access is fixed for the
       life of the handle. */
    canWrite = stack->FileObject != NULL && stack->FileObject->FsContext2 == JX_HANDLE_CAN_WRITE;
    rule = FindRule(code);

    /* The gate is tested again now that the request is counted, because a stop or removal may have
       begun during the power-up. The order of the tests matters: an unknown code must be caught
       before rule is dereferenced, and a handle without write access is refused whatever its
       buffer lengths are. */
    if (!CanAcceptRequests(DeviceObject))
        status = STATUS_DELETE_PENDING;
    else if (rule == NULL)
        status = STATUS_INVALID_PARAMETER;
    else if (rule->NeedsWrite && !canWrite)
        status = STATUS_ACCESS_DENIED;
    else if ((rule->NeedsBuffer && buffer == NULL) || inLength < rule->MinInput ||
             outLength < rule->MinOutput)
        status = STATUS_INVALID_PARAMETER;
    else if (rule->NeedsPair && PairIndex(ext, pipe) < 0)
        status = STATUS_INVALID_HANDLE;
    else
        status = Perform(DeviceObject, ext, code, buffer, inLength, outLength, pipe, &information);

    Irp->IoStatus.Status = status;
    /* With METHOD_BUFFERED this is the number of bytes the I/O manager copies back to the caller,
       so it must never exceed the output length, and a failed request reports none. */
    Irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    DecrementIoCount(DeviceObject);
    return status;
}
