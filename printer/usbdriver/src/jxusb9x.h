/* JXUSB9X: WDM function driver for the USB interfaces of VORTA printers.
 * The per-device record, the per-pipe and per-transfer records and every routine the driver's
 * files share. */
#ifndef JXUSB9X_H
#define JXUSB9X_H

#include <wdm.h>
#include <usbdi.h>
#include <usbdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
#define JX_WSTR(s) L##s
#else
#define JX_WSTR(s) u##s
#endif

#define JX_POOL_TAG 0x206D6457 /* "Wdm " */
#define JX_DRIVER_VERSION 0x175
#define JX_PIPE_COUNT 5
#define JX_PIPE_NAME_CHARS 16
#define JX_LINK_NAME_CHARS 256
#define JX_RESIDUAL_BYTES 64
#define JX_MAX_CHUNK 4096
#define JX_BOUNCE_BYTES 64
#define JX_MAX_TRANSFER_SIZE 0x10000
#define JX_CONFIG_FIRST_READ 521
#define JX_STRING_OUTPUT_BYTES 1024
#define JX_USB_TRIES 3

typedef struct _PIPE_CONTEXT {
    PUSBD_PIPE_INFORMATION PipeInfo;
    WCHAR PipeName[JX_PIPE_NAME_CHARS];
    ULONG ConstantMs;
    ULONG PerByteMs;
    ULONG ConstantUs;
    ULONG PerByteUs;
} PIPE_CONTEXT, *PPIPE_CONTEXT;

/* The per-pair time-out record exchanged with clients (32 bytes, little-endian). */
typedef struct _PIPE_TIMEOUTS {
    ULONG ReadPerByteMs;
    ULONG ReadConstantMs;
    ULONG WritePerByteMs;
    ULONG WriteConstantMs;
    ULONG ReadPerByteUs;
    ULONG ReadConstantUs;
    ULONG WritePerByteUs;
    ULONG WriteConstantUs;
} PIPE_TIMEOUTS, *PPIPE_TIMEOUTS;

/* Index 0 of the per-pair arrays is pair "\JX" (pipes 0 and 1), index 1 pair "\PV" (pipes 2 and 3). */
typedef struct _DEVICE_EXTENSION {
    PDEVICE_OBJECT LowerDeviceObject;
    PDEVICE_OBJECT PhysicalDeviceObject;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;
    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor;
    PUSBD_INTERFACE_INFORMATION InterfaceInfo;
    KEVENT RemoveEvent;
    KEVENT NoPendingIoEvent;
    LONG IoCount;
    KSPIN_LOCK IoCountLock;
    ULONG OpenPipeCount;
    WCHAR InterfaceLinkName[JX_LINK_NAME_CHARS];
    BOOLEAN Removed;
    BOOLEAN RemovePending;
    BOOLEAN StopPending;
    BOOLEAN Started;
    BOOLEAN StatusOverride;
    BOOLEAN InterfaceEnabled;
    PIPE_CONTEXT Pipes[JX_PIPE_COUNT];
    KSPIN_LOCK ResidualLock;
    UCHAR ResidualBuffer[2][JX_RESIDUAL_BYTES];
    ULONG ResidualCount[2];
    NTSTATUS ResidualStatus[2];
    ULONG LastWriteCount[2];
    ULONG DeliveredCount[2];
    DEVICE_POWER_STATE DevicePowerState;
    PULONG IdleCounter;
    UCHAR TransferMode;
    NTSTATUS WriteTimeoutStatus;
} DEVICE_EXTENSION, *PDEVICE_EXTENSION;

typedef struct _TRANSFER_CONTEXT {
    struct _URB_BULK_OR_INTERRUPT_TRANSFER Urb;
    PDEVICE_OBJECT DeviceObject;
    PIRP Irp;
    PPIPE_CONTEXT RequestPipe;
    BOOLEAN IsRead;
    KTIMER TimeoutTimer;
    KDPC TimeoutDpc;
    BOOLEAN TimedOut;
    LONG TimeoutArmed;
    PUCHAR BounceBuffer;
    PUCHAR NextVa;
    ULONG ChunkLength;
    PMDL PartialMdl;
    ULONG DoneCount;
    ULONG TotalLength;
    ULONG DeliveredAtStart; /* reads: residual bytes copied before the first chunk */
    ULONG RepeatCount;
    ULONG ChunkBase;     /* writes: DoneCount when the chunk in flight was sent */
    ULONG ChunkInFlight; /* writes: bytes of the chunk in flight */
    KTIMER WriteRecoveryTimer;
    KDPC WriteRecoveryKdpc;
    PIO_WORKITEM WriteRecoveryItem; /* I/O manager work items: they keep the device object while they run */
    KTIMER ReadRecoveryTimer;
    KDPC ReadRecoveryKdpc;
    PIO_WORKITEM ReadRecoveryItem;
    /* One reference for the request and one while the time-out timer may still fire; whoever drops
     * the last one frees the context (and completes the request when the completion routine had to
     * leave that to it). */
    LONG References;
    BOOLEAN CompleteOnRelease;
} TRANSFER_CONTEXT, *PTRANSFER_CONTEXT;

/* FsContext2 of a file object whose open asked for write access (FILE_WRITE_DATA): the device-control
 * codes that change the driver's or the printer's state need such a handle. */
#define JX_HANDLE_CAN_WRITE ((PVOID)(ULONG_PTR)1)

/* Device-control codes: FILE_DEVICE_UNKNOWN, METHOD_BUFFERED, FILE_ANY_ACCESS (clients know these numbers;
 * the driver checks the handle's write access itself where a code needs it). */
#define JX_IOCTL(f) CTL_CODE(FILE_DEVICE_UNKNOWN, (f), METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_USBPRN_GET_VERSION JX_IOCTL(0x800)
#define IOCTL_USBPRN_GET_TIMEOUTS JX_IOCTL(0x803)
#define IOCTL_USBPRN_SET_TIMEOUTS JX_IOCTL(0x804)
#define IOCTL_USBPRN_GET_PAIR_COUNTER JX_IOCTL(0x805)
#define IOCTL_USBPRN_GET_ALLOC_COUNTS JX_IOCTL(0x806)
#define IOCTL_USBPRN_GET_FREE_COUNTS JX_IOCTL(0x807)
#define IOCTL_USBPRN_GET_MODE JX_IOCTL(0x808)
#define IOCTL_USBPRN_SET_MODE JX_IOCTL(0x809)
#define IOCTL_USBPRN_SET_TIMEOUT_STATUS JX_IOCTL(0x80A)
#define IOCTL_USBPRN_SET_FLAG JX_IOCTL(0x80B)
#define IOCTL_USBPRN_RESET_PIPE JX_IOCTL(0x80C)
#define IOCTL_USBPRN_GET_DEVICE_DESCRIPTOR JX_IOCTL(0x810)
#define IOCTL_USBPRN_GET_CONFIG_DESCRIPTOR JX_IOCTL(0x811)
#define IOCTL_USBPRN_GET_STRING_DESCRIPTORS JX_IOCTL(0x812)
#define IOCTL_USBPRN_GET_DEVICE_STATUS JX_IOCTL(0x813)
#define IOCTL_USBPRN_GET_DEVICE_FLAGS JX_IOCTL(0x830)
#define IOCTL_USBPRN_GET_PAIR_STATUS JX_IOCTL(0x831)
#define IOCTL_USBPRN_SET_PAIR_VALUE JX_IOCTL(0x832)
#define IOCTL_USBPRN_READ_BLOCK JX_IOCTL(0x833)
#define IOCTL_USBPRN_GET_LAST_WRITE JX_IOCTL(0x840)
#define IOCTL_USBPRN_RESET_PAIR_COUNTER JX_IOCTL(0x841)
#define IOCTL_USBPRN_VENDOR_60 JX_IOCTL(0x860)
#define IOCTL_USBPRN_VENDOR_61 JX_IOCTL(0x861)
#define IOCTL_USBPRN_VENDOR_62 JX_IOCTL(0x862)
#define IOCTL_USBPRN_VENDOR_63 JX_IOCTL(0x863)
#define IOCTL_USBPRN_VENDOR_64 JX_IOCTL(0x864)
#define IOCTL_USBPRN_VENDOR_65 JX_IOCTL(0x865)
#define IOCTL_USBPRN_VENDOR_70 JX_IOCTL(0x870)
#define IOCTL_USBPRN_VENDOR_71 JX_IOCTL(0x871)
#define IOCTL_USBPRN_VENDOR_72 JX_IOCTL(0x872)
#define IOCTL_USBPRN_VENDOR_7F JX_IOCTL(0x87F)

extern const GUID GUID_CLASS_JXUSB9X;

/* driver_entry.c */
NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
VOID NTAPI DriverUnload(PDRIVER_OBJECT DriverObject);
NTSTATUS NTAPI DispatchSystemControl(PDEVICE_OBJECT DeviceObject, PIRP Irp);

/* io_count.c */
VOID IncrementIoCount(PDEVICE_OBJECT DeviceObject);
LONG DecrementIoCount(PDEVICE_OBJECT DeviceObject);
BOOLEAN CanAcceptRequests(PDEVICE_OBJECT DeviceObject);
LONG PipeIndex(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe);
LONG PairIndex(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe);
ULONG GetPairLastCount(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe);
VOID SetPairLastCount(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe, ULONG Value);
ULONG GetPairDelivered(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe);
VOID SetPairDelivered(PDEVICE_EXTENSION Ext, PPIPE_CONTEXT Pipe, ULONG Value);

/* pool.c: every pool block and MDL of the driver; the counters are driver-wide diagnostics. */
extern ULONG JxPoolAllocations, JxPoolFrees, JxMdlAllocations, JxMdlFrees;
PVOID AllocPool(POOL_TYPE PoolType, SIZE_T Size);
VOID FreePool(PVOID P);
PMDL AllocMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota, PIRP Irp);
VOID FreeMdl(PMDL Mdl);

/* call_usbd.c */
NTSTATUS CallUsbd(PDEVICE_OBJECT DeviceObject, PURB Urb);
NTSTATUS NTAPI SyncForwardCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);

/* control_requests.c */
NTSTATUS VendorGetDeviceFlags(PDEVICE_OBJECT DeviceObject, PUSHORT Flags);
NTSTATUS VendorGetPairStatus(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PUSHORT Status);
NTSTATUS VendorSetPairValue(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, USHORT Value);
NTSTATUS VendorReadBlock(PDEVICE_OBJECT DeviceObject, PUCHAR Buffer, PULONG Length);
NTSTATUS VendorResetPairCounter(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe);
NTSTATUS VendorGetPairCounter(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PUSHORT Counter);
NTSTATUS VendorOut(PDEVICE_OBJECT DeviceObject, UCHAR Request, USHORT Value);
NTSTATUS VendorIn(PDEVICE_OBJECT DeviceObject, UCHAR Request, PVOID Value, ULONG Length);
NTSTATUS VendorOut7F(PDEVICE_OBJECT DeviceObject);
NTSTATUS GetStringDescriptors(PDEVICE_OBJECT DeviceObject, PUCHAR Output, PULONG Length);
NTSTATUS GetDeviceStatus(PDEVICE_OBJECT DeviceObject, PUSHORT Status);
NTSTATUS ResetPipe(PDEVICE_OBJECT DeviceObject, PUSBD_PIPE_INFORMATION PipeInfo);
NTSTATUS AbortOpenPipes(PDEVICE_OBJECT DeviceObject);

/* power.c */
NTSTATUS NTAPI DispatchPower(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS RequestDevicePower(PDEVICE_OBJECT DeviceObject, DEVICE_POWER_STATE State);
NTSTATUS PowerUpForIo(PDEVICE_OBJECT DeviceObject);
VOID SetDevicePowerState(PDEVICE_OBJECT DeviceObject, DEVICE_POWER_STATE State);

/* add_device.c, start_device.c, pnp.c */
NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject);
NTSTATUS NTAPI DispatchPnp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS StartDevice(PDEVICE_OBJECT DeviceObject);
NTSTATUS ReadConfigurationDescriptor(PDEVICE_OBJECT DeviceObject);
NTSTATUS SelectConfiguration(PDEVICE_OBJECT DeviceObject, PUSB_CONFIGURATION_DESCRIPTOR Descriptor);
VOID NamePipes(PDEVICE_OBJECT DeviceObject);
NTSTATUS UnconfigureDevice(PDEVICE_OBJECT DeviceObject);
VOID ReleaseDeviceResources(PDEVICE_OBJECT DeviceObject);
VOID SetInterfaceEnabled(PDEVICE_EXTENSION Ext, BOOLEAN Enable);

/* create_close.c, read_write.c, transfer.c, recovery.c, residual.c, timeouts.c */
NTSTATUS NTAPI DispatchCreate(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS NTAPI DispatchClose(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS NTAPI DispatchRead(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS NTAPI DispatchWrite(PDEVICE_OBJECT DeviceObject, PIRP Irp);
/* Pipe: the pipe the read or write handler switched the handle to; Delivered: the residual bytes a read
 * has already copied into the caller's buffer (0 for writes). Neither is read again from shared state. */
NTSTATUS StartReadWrite(PDEVICE_OBJECT DeviceObject, PIRP Irp, PPIPE_CONTEXT Pipe, BOOLEAN IsRead,
                        ULONG Delivered);
PTRANSFER_CONTEXT BuildTransferContext(PDEVICE_OBJECT DeviceObject, PIRP Irp, PPIPE_CONTEXT Pipe,
                                       BOOLEAN IsRead, ULONG Delivered);
VOID StartTransferTimers(PTRANSFER_CONTEXT Context, PPIPE_CONTEXT Pipe);
VOID SendTransferUrb(PIRP Irp, PTRANSFER_CONTEXT Context, PDEVICE_EXTENSION Ext);
NTSTATUS NTAPI TransferCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context);
VOID FreeTransferContext(PTRANSFER_CONTEXT Context);
BOOLEAN ReleaseTransferReference(PTRANSFER_CONTEXT Context);
VOID CancelTransferTimeout(PTRANSFER_CONTEXT Context);
VOID FinishTransferOutsideCompletion(PTRANSFER_CONTEXT Context);
KDEFERRED_ROUTINE TransferTimeoutDpc;
KDEFERRED_ROUTINE ReadRecoveryDpc;
KDEFERRED_ROUTINE WriteRecoveryDpc;
IO_WORKITEM_ROUTINE ReadRecoveryWorkItem;
IO_WORKITEM_ROUTINE WriteRecoveryWorkItem;
NTSTATUS QueueReadRecovery(PTRANSFER_CONTEXT Context);
NTSTATUS QueueWriteRecovery(PTRANSFER_CONTEXT Context);
NTSTATUS SaveResidualData(PDEVICE_OBJECT DeviceObject, PIRP Irp, PTRANSFER_CONTEXT Context);
NTSTATUS DeliverResidualData(PDEVICE_OBJECT DeviceObject, PIRP Irp, PPIPE_CONTEXT ReadPipe, ULONG Offset,
                             ULONG End);
ULONG GetResidualCount(PDEVICE_OBJECT DeviceObject, LONG ReadPipeIndex);
NTSTATUS GetPipeTimeouts(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, PPIPE_TIMEOUTS Timeouts);
NTSTATUS SetPipeTimeouts(PDEVICE_OBJECT DeviceObject, PPIPE_CONTEXT Pipe, const PIPE_TIMEOUTS *Timeouts);
NTSTATUS RetryWhileUnsuccessful(PDEVICE_OBJECT DeviceObject, NTSTATUS (*Op)(PDEVICE_OBJECT, PVOID),
                                PVOID Arg);

/* transfer_math.c: the arithmetic of chunks, time-outs and confirmed counts. */
ULONGLONG TransferTimeoutUs(const PIPE_CONTEXT *Pipe, ULONG TotalLength);
LONGLONG TimeoutDueTime(ULONGLONG Microseconds);
ULONG ReadChunkLength(ULONG Remaining);
ULONG WriteChunkLength(ULONG_PTR Address, ULONG Remaining);
ULONG ConfirmedWriteCount(ULONG ChunkBase, ULONG ChunkInFlight, ULONG DoneCount, ULONG TotalLength,
                          USHORT PrinterCounter);

/* device_control.c */
NTSTATUS NTAPI DispatchDeviceControl(PDEVICE_OBJECT DeviceObject, PIRP Irp);

#ifdef __cplusplus
}
#endif

#endif
