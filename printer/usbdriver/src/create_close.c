/* IRP_MJ_CREATE and IRP_MJ_CLOSE: opening a pipe or pipe pair by name, and closing it. */
#include "jxusb9x.h"

/* Serves both create and close. The result comes from the parameter, because the IRP must not be
   touched once IoCompleteRequest has been called. */
static NTSTATUS CompleteCreate(PIRP Irp, NTSTATUS Status) {
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = 0;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return Status;
}

/* The open mark is set with one interlocked test-and-set, so two opens cannot both win a pipe. */
static BOOLEAN MarkOpen(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    /* PipeFlags in the USBD pipe record is the open mark, 0 for free and 1 for open. The exchange
       returns the old value, so anything but 0 means another open holds the pipe. */
    if (InterlockedCompareExchange((LONG volatile *)&Pipe->PipeInfo->PipeFlags, 1, 0) != 0)
        return FALSE;
    Pipe->ConstantMs = Pipe->PerByteMs = Pipe->ConstantUs = Pipe->PerByteUs = 0;
    Ext->OpenPipeCount++;
    return TRUE;
}

/* The exchange tells whether the mark was set, so a second call, or one for an unmarked pipe,
   leaves OpenPipeCount alone. */
static VOID ClearOpen(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    if (Pipe->PipeInfo != NULL && InterlockedExchange((LONG volatile *)&Pipe->PipeInfo->PipeFlags, 0) != 0)
        Ext->OpenPipeCount--;
}

/* Limits the search to entries of Pipes that the interface can back: none without InterfaceInfo, 2
   for two pipes, 5 for seven. */
static ULONG RecordedPipes(PDEVICE_EXTENSION Ext) {
    if (Ext->InterfaceInfo == NULL)
        return 0;
    return Ext->InterfaceInfo->NumberOfPipes < JX_PIPE_COUNT ? Ext->InterfaceInfo->NumberOfPipes
                                                             : JX_PIPE_COUNT;
}

static PPIPE_CONTEXT FindAndMarkPipe(PDEVICE_EXTENSION Ext, PUNICODE_STRING Name) {
    ULONG i, count = RecordedPipes(Ext);
    /* Length counts bytes and PipeName holds 16 WCHARs, 32 bytes; a longer name would make the
       comparison run past the array. */
    if (Name->Length > sizeof(Ext->Pipes[0].PipeName))
        return NULL;
    for (i = 0; i < count; i++) {
        PPIPE_CONTEXT pipe = &Ext->Pipes[i];
        if (pipe->PipeInfo == NULL)
            continue;
        if (RtlCompareMemory(pipe->PipeName, Name->Buffer, Name->Length) != Name->Length)
            continue;
        /* A match that is already open does not end the search; a later pipe that also matches can
           still be taken. */
        if (MarkOpen(Ext, pipe))
            return pipe;
    }
    return NULL;
}

/* Gate and pipe reset of a freshly marked pipe. */
static NTSTATUS PreparePipe(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe) {
    if (!CanAcceptRequests(DeviceObject))
        return STATUS_DELETE_PENDING;
    return ResetPipe(DeviceObject, Pipe->PipeInfo);
}

/* Modes 1 and 2 give reads a flat 60000 ms; otherwise they get 1000 ms and 1 ms per byte. The
   microsecond fields stay 0. */
static VOID SetDefaultTimeouts(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe) {
    PIPE_TIMEOUTS t;
    RtlZeroMemory(&t, sizeof(t));
    t.ReadPerByteMs = (Ext->TransferMode == 1 || Ext->TransferMode == 2) ? 0 : 1;
    t.ReadConstantMs = (Ext->TransferMode == 1 || Ext->TransferMode == 2) ? 60000 : 1000;
    t.WritePerByteMs = 1;
    t.WriteConstantMs = 1000;
    SetPipeTimeouts(DeviceObject, Pipe, &t); /* pipe 4 keeps no time-out */
}

/* Opens pipes 0 to 3 as whole pairs and pipe 4 alone. A failure after marking clears the marks
   taken here and sets FsContext back to NULL, so a failed open holds nothing. */
static NTSTATUS OpenPipe(PDEVICE_OBJECT DeviceObject, PDEVICE_EXTENSION Ext, PFILE_OBJECT File) {
    PPIPE_CONTEXT pipe, partner;
    LONG index;
    NTSTATUS status;

    pipe = FindAndMarkPipe(Ext, &File->FileName);
    if (pipe == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    File->FsContext = pipe;
    status = PreparePipe(DeviceObject, pipe);
    if (!NT_SUCCESS(status)) {
        ClearOpen(Ext, pipe);
        File->FsContext = NULL;
        return status;
    }
    index = PipeIndex(Ext, pipe);
    if (index <= 3) {
        /* Flipping the lowest bit gives the other pipe of the pair: 0 and 1 swap, and so do 2 and
           3. */
        partner = &Ext->Pipes[index ^ 1];
        if (partner->PipeInfo == NULL || !MarkOpen(Ext, partner)) {
            /* Only the first pipe is released here; the partner is absent or marked by someone
               else, whose mark must stay. */
            ClearOpen(Ext, pipe);
            File->FsContext = NULL;
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        status = PreparePipe(DeviceObject, partner);
        if (!NT_SUCCESS(status)) {
            ClearOpen(Ext, pipe);
            ClearOpen(Ext, partner);
            File->FsContext = NULL;
            return status;
        }
    }
    /* Before the create completes, so that the first read or write already has its time-outs. */
    SetDefaultTimeouts(DeviceObject, Ext, pipe);
    SetPairLastCount(Ext, pipe, 0);
    return status;
}

/* What the open asked for decides what the handle may change later (FsContext2). */
static PVOID HandleRights(PIO_STACK_LOCATION Stack) {
    PIO_SECURITY_CONTEXT security = Stack->Parameters.Create.SecurityContext;
    if (security != NULL && (security->DesiredAccess & FILE_WRITE_DATA) != 0)
        return JX_HANDLE_CAN_WRITE;
    return NULL;
}

NTSTATUS NTAPI DispatchCreate(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    PFILE_OBJECT file = stack->FileObject;
    NTSTATUS status;

    IncrementIoCount(DeviceObject);
    if (!CanAcceptRequests(DeviceObject)) {
        status = STATUS_DELETE_PENDING;
    } else if (file == NULL) {
        status = STATUS_SUCCESS;
    } else {
        file->FsContext = NULL;
        file->FsContext2 = HandleRights(stack);
        /* An empty name opens the device itself. FsContext stays NULL, so control codes that need
           a pair are refused on such a handle. */
        status = file->FileName.Length == 0 ? STATUS_SUCCESS : OpenPipe(DeviceObject, ext, file);
    }
    CompleteCreate(Irp, status);
    DecrementIoCount(DeviceObject);
    return status;
}

/* Has no CanAcceptRequests gate, so a handle gives its pipes back even while the device is
   stopping or being removed. */
NTSTATUS NTAPI DispatchClose(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(Irp)->FileObject;
    PPIPE_CONTEXT pipe = file != NULL ? (PPIPE_CONTEXT)file->FsContext : NULL;
    LONG index;

    IncrementIoCount(DeviceObject);
    /* A handle without a pipe gives -1 and releases nothing. For a pair, the partner is worked out
       from whichever of the two pipes FsContext holds. */
    index = PipeIndex(ext, pipe);
    if (index >= 0) {
        ClearOpen(ext, pipe);
        if (index <= 3)
            ClearOpen(ext, &ext->Pipes[index ^ 1]);
    }
    CompleteCreate(Irp, STATUS_SUCCESS);
    DecrementIoCount(DeviceObject);
    return STATUS_SUCCESS;
}
