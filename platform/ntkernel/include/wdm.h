/* The NT kernel surface that kernel-mode drivers of this package use, for hosts without it.
 * Types keep the kernel's names, sizes of the fixed-width fields and meanings; pointer-sized
 * fields follow the host. The routines are implemented by platform/ntkernel on a simulated
 * machine (virtual clock, one processor, IRQL tracking). */
#ifndef QVX_NTKERNEL_WDM_H
#define QVX_NTKERNEL_WDM_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NTAPI
#define FASTCALL
#define IN
#define OUT
#define OPTIONAL
#define VOID void

typedef void *PVOID;
/* BOOLEAN is one byte, so storing a masked flag above bit 7 loses it: 0x100 becomes 0. Compare the
   mask with 0 before storing the result. */
typedef uint8_t UCHAR, *PUCHAR, BOOLEAN, *PBOOLEAN, KIRQL, *PKIRQL, KPROCESSOR_MODE;
typedef char CHAR, *PCHAR, CCHAR;
typedef int16_t SHORT, CSHORT;
typedef uint16_t USHORT, *PUSHORT;
/* Fixed at 32 bits because a host's own long may have 64, which would change structure layouts and
   turn 0xC0000001 into a positive status. */
typedef int32_t LONG, *PLONG, NTSTATUS, *PNTSTATUS;
typedef uint32_t ULONG, *PULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t ULONG_PTR, SIZE_T, KSPIN_LOCK, *PKSPIN_LOCK;
typedef intptr_t LONG_PTR;
#ifdef __cplusplus
/* 16 bits wide whatever the host's wchar_t is, so string literals for it need the u prefix and the
   wcs functions of the C library may not fit. */
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif
typedef WCHAR *PWCHAR, *PWSTR;
typedef const WCHAR *PCWSTR;

#define TRUE 1
#define FALSE 0

/* LowPart comes first, which matches QuadPart on little-endian hosts. A QuadPart of -10000 reads
   as LowPart 0xFFFFD8F0 and HighPart -1. */
typedef union _LARGE_INTEGER {
    struct {
        ULONG LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _GUID {
    ULONG Data1;
    USHORT Data2;
    USHORT Data3;
    UCHAR Data4[8];
} GUID;
typedef const GUID *LPCGUID;

typedef struct _LIST_ENTRY {
    struct _LIST_ENTRY *Flink;
    struct _LIST_ENTRY *Blink;
} LIST_ENTRY, *PLIST_ENTRY;

typedef ULONG ACCESS_MASK;
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002

typedef struct _UNICODE_STRING {
    /* Both lengths count bytes, not characters, and the text need not end in a zero: a two-letter
       name has Length 4. */
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;

/* ---- status codes ---- */
#define STATUS_SUCCESS ((NTSTATUS)0x00000000)
/* This and STATUS_PENDING are positive, so NT_SUCCESS accepts them. Code that must tell a timeout
   or an unfinished request from success has to compare with the exact value. */
#define STATUS_TIMEOUT ((NTSTATUS)0x00000102)
#define STATUS_PENDING ((NTSTATUS)0x00000103)
#define STATUS_MORE_PROCESSING_REQUIRED ((NTSTATUS)0xC0000016)
#define STATUS_DEVICE_OFF_LINE ((NTSTATUS)0x80000010)
#define STATUS_DEVICE_BUSY ((NTSTATUS)0x80000011)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001)
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000D)
#define STATUS_DATA_ERROR ((NTSTATUS)0xC000003E)
#define STATUS_DELETE_PENDING ((NTSTATUS)0xC0000056)
#define STATUS_INSUFFICIENT_RESOURCES ((NTSTATUS)0xC000009A)
#define STATUS_DEVICE_DATA_ERROR ((NTSTATUS)0xC000009C)
#define STATUS_IO_TIMEOUT ((NTSTATUS)0xC00000B5)
#define STATUS_NOT_SUPPORTED ((NTSTATUS)0xC00000BB)
#define STATUS_CANCELLED ((NTSTATUS)0xC0000120)
#define STATUS_NO_SUCH_DEVICE ((NTSTATUS)0xC000000E)
#define STATUS_ACCESS_DENIED ((NTSTATUS)0xC0000022)
#define STATUS_DEVICE_NOT_CONNECTED ((NTSTATUS)0xC000009D)
/* Tests the sign bit, so the 0x8... warnings such as STATUS_DEVICE_BUSY count as failures here
   just like the 0xC... errors. */
#define NT_SUCCESS(s) (((NTSTATUS)(s)) >= 0)

/* ---- IRQL ---- */
#define PASSIVE_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define IO_NO_INCREMENT 0
#define KernelMode 0
#define UserMode 1

KIRQL NTAPI KeGetCurrentIrql(void);
KIRQL FASTCALL KfRaiseIrql(KIRQL NewIrql);
VOID FASTCALL KfLowerIrql(KIRQL NewIrql);
/* Stores the former IRQL through o; hand that value back to KeLowerIrql, so that nested raises
   unwind to the level each began at. */
#define KeRaiseIrql(n, o) (*(o) = KfRaiseIrql(n))
#define KeLowerIrql(n) KfLowerIrql(n)

/* ---- spin locks and interlocked operations ---- */
VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock);
KIRQL FASTCALL KfAcquireSpinLock(PKSPIN_LOCK SpinLock);
VOID FASTCALL KfReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql);
/* The IRQL stored through o belongs to this acquisition and must go to the matching release.
   Taking the lock again while holding it deadlocks on a real machine and is reported as a
   violation on the simulated one. */
#define KeAcquireSpinLock(l, o) (*(o) = KfAcquireSpinLock(l))
#define KeReleaseSpinLock(l, n) KfReleaseSpinLock(l, n)

/* Returns the value after the change, as does the decrement, so the caller that sees 0 from a
   decrement is the one that dropped the last reference. */
static inline LONG InterlockedIncrement(LONG volatile *p) {
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedDecrement(LONG volatile *p) {
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
/* Returns the value from before the store, which lets one caller claim a flag: whoever gets the
   old 0 back has won. */
static inline LONG InterlockedExchange(LONG volatile *p, LONG v) {
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedCompareExchange(LONG volatile *p, LONG v, LONG cmp) {
    /* On a mismatch the builtin writes the current value into cmp, so cmp holds the old value on
       both paths. With *p = 5 and cmp = 5, v is stored and 5 returned; with *p = 7 nothing is
       stored and 7 is returned. Success is therefore a result equal to the comparand passed in. */
    __atomic_compare_exchange_n(p, &cmp, v, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return cmp;
}

/* ---- memory ---- */
#define RtlCopyMemory(d, s, n) memcpy((d), (s), (n))
/* Handles overlapping ranges, which RtlCopyMemory does not. */
#define RtlMoveMemory(d, s, n) memmove((d), (s), (n))
#define RtlZeroMemory(d, n) memset((d), 0, (n))
/* Returns how many leading bytes match, the reverse sense of memcmp: equal blocks give Length, and
   0 means the first byte already differs. */
SIZE_T NTAPI RtlCompareMemory(const VOID *Source1, const VOID *Source2, SIZE_T Length);
VOID NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString);

/* Memory touched at DISPATCH_LEVEL, for example by a DPC or under a spin lock, must come from
   NonPagedPool, because a page fault cannot be served there. */
typedef enum _POOL_TYPE { NonPagedPool = 0, PagedPool = 1 } POOL_TYPE;
/* Returns null when the allocation fails, which setPoolFailure can force for any request, so every
   caller needs a failure path. */
PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag);
VOID NTAPI ExFreePool(PVOID P);

/* ---- dispatcher objects ---- */
typedef struct _DISPATCHER_HEADER {
    /* The header is the first member of KEVENT and KTIMER, so a wait that is given a bare PVOID
       can find it at the object's own address. */
    UCHAR Type;
    UCHAR Inserted;
    LONG SignalState;
} DISPATCHER_HEADER;

/* A notification event stays signalled until it is cleared and releases all waiters; a
   synchronization event releases one waiter and resets itself. */
typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;
typedef struct _KEVENT {
    DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

typedef enum _KWAIT_REASON { Executive = 0 } KWAIT_REASON;

VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State);
LONG NTAPI KeSetEvent(PRKEVENT Event, LONG Increment, BOOLEAN Wait);
VOID NTAPI KeClearEvent(PRKEVENT Event);
LONG NTAPI KeResetEvent(PRKEVENT Event);
LONG NTAPI KeReadStateEvent(PRKEVENT Event);
/* A null Timeout waits without limit, 0 polls, a negative value is relative and a positive one
   absolute, in 100-ns units: 5 ms is -50000. A wait that may block is allowed up to APC_LEVEL.
   Expiry returns STATUS_TIMEOUT, which NT_SUCCESS accepts. */
NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                     BOOLEAN Alertable, PLARGE_INTEGER Timeout);
/* Burns processor time instead of giving it up, so it suits waits of a few microseconds; the
   simulated machine adds them up in stalledMicroseconds. */
VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds);

struct _KDPC;
typedef VOID(NTAPI KDEFERRED_ROUTINE)(struct _KDPC *Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                                      PVOID SystemArgument2);
typedef KDEFERRED_ROUTINE *PKDEFERRED_ROUTINE;
typedef struct _KDPC {
    UCHAR Type;
    UCHAR Inserted;
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
} KDPC, *PKDPC, *PRKDPC;

/* The memory must outlive the armed timer. Freeing it before a cancel or expiry is one of the
   misuses the simulated machine reports. */
typedef struct _KTIMER {
    DISPATCHER_HEADER Header;
    ULONGLONG DueTime; /* absolute, in 100-ns units of the clock */
    PKDPC Dpc;
    LONG Period;
} KTIMER, *PKTIMER;

VOID NTAPI KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine, PVOID DeferredContext);
/* Returns FALSE and changes nothing when the DPC is already queued, so the new system arguments
   are lost in that case. */
BOOLEAN NTAPI KeInsertQueueDpc(PRKDPC Dpc, PVOID SystemArgument1, PVOID SystemArgument2);
VOID NTAPI KeInitializeTimer(PKTIMER Timer);
/* DueTime follows the sign rule of waits: negative is relative, positive absolute. Setting a timer
   that is still armed replaces its due time and returns TRUE. */
BOOLEAN NTAPI KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc);
/* FALSE means the timer was not armed, yet its DPC may still be queued or running. Don't free what
   that DPC uses on this result alone; setTimerDpcLatency widens exactly this window. */
BOOLEAN NTAPI KeCancelTimer(PKTIMER Timer);

/* ---- work items ---- */
typedef VOID(NTAPI WORKER_THREAD_ROUTINE)(PVOID Parameter);
typedef WORKER_THREAD_ROUTINE *PWORKER_THREAD_ROUTINE;
typedef struct _WORK_QUEUE_ITEM {
    LIST_ENTRY List;
    PWORKER_THREAD_ROUTINE WorkerRoutine;
    PVOID Parameter;
} WORK_QUEUE_ITEM, *PWORK_QUEUE_ITEM;
typedef enum _WORK_QUEUE_TYPE { CriticalWorkQueue, DelayedWorkQueue, HyperCriticalWorkQueue } WORK_QUEUE_TYPE;
struct _DEVICE_OBJECT;
/* A work item of the I/O manager: it holds a reference on its device object while it is queued and
 * while its routine runs. */
typedef struct _IO_WORKITEM *PIO_WORKITEM;
typedef VOID(NTAPI IO_WORKITEM_ROUTINE)(struct _DEVICE_OBJECT *DeviceObject, PVOID Context);
typedef IO_WORKITEM_ROUTINE *PIO_WORKITEM_ROUTINE;
PIO_WORKITEM NTAPI IoAllocateWorkItem(struct _DEVICE_OBJECT *DeviceObject);
VOID NTAPI IoFreeWorkItem(PIO_WORKITEM IoWorkItem);
VOID NTAPI IoQueueWorkItem(PIO_WORKITEM IoWorkItem, PIO_WORKITEM_ROUTINE WorkerRoutine,
                           WORK_QUEUE_TYPE QueueType, PVOID Context);
/* Item is evaluated three times, so pass an expression without side effects. Run this before the
   first queueing, and not while the item is still queued, since it clears the list link. */
#define ExInitializeWorkItem(Item, Routine, Context)                                                         \
    do {                                                                                                     \
        (Item)->WorkerRoutine = (Routine);                                                                   \
        (Item)->Parameter = (Context);                                                                       \
        (Item)->List.Flink = NULL;                                                                           \
    } while (0)
/* Takes no reference on a device, unlike IoQueueWorkItem, so the caller must keep the driver and
   the item alive until the routine has run. */
VOID NTAPI ExQueueWorkItem(PWORK_QUEUE_ITEM WorkItem, WORK_QUEUE_TYPE QueueType);

/* ---- MDLs ---- */
#define PAGE_SIZE 4096
/* For address 0x12345 this gives 0x345 and PAGE_ALIGN gives 0x12000; the two always add up to the
   address again. */
#define BYTE_OFFSET(Va) ((ULONG)((ULONG_PTR)(Va) & (PAGE_SIZE - 1)))
#define PAGE_ALIGN(Va) ((PVOID)((ULONG_PTR)(Va) & ~(ULONG_PTR)(PAGE_SIZE - 1)))

/* Describes a buffer as a page-aligned StartVa plus ByteOffset, for ByteCount bytes.
   MappedSystemVa means something while one of the flags says the buffer has a system address. */
typedef struct _MDL {
    struct _MDL *Next;
    CSHORT Size;
    CSHORT MdlFlags;
    PVOID Process;
    PVOID MappedSystemVa;
    PVOID StartVa;
    ULONG ByteCount;
    ULONG ByteOffset;
} MDL, *PMDL;

#define MDL_MAPPED_TO_SYSTEM_VA 0x0001
#define MDL_PAGES_LOCKED 0x0002
#define MDL_SOURCE_IS_NONPAGED_POOL 0x0004
#define MDL_PARTIAL 0x0010
#define MDL_PARTIAL_HAS_BEEN_MAPPED 0x0020

typedef enum _MEMORY_CACHING_TYPE { MmNonCached = 0, MmCached = 1 } MEMORY_CACHING_TYPE;
typedef enum _MM_PAGE_PRIORITY {
    LowPagePriority,
    NormalPagePriority = 16,
    HighPagePriority = 32
} MM_PAGE_PRIORITY;

/* With BugCheckOnFailure FALSE a failed kernel-mode mapping returns null, which setMappingFailure
   can provoke. */
PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                         MEMORY_CACHING_TYPE CacheType, PVOID BaseAddress,
                                         ULONG BugCheckOnFailure, ULONG Priority);
VOID NTAPI MmUnmapLockedPages(PVOID BaseAddress, PMDL MemoryDescriptorList);

#define MmGetMdlByteCount(Mdl) ((Mdl)->ByteCount)
#define MmGetMdlByteOffset(Mdl) ((Mdl)->ByteOffset)
/* Gives the address in the buffer owner's view. Use it to compute positions for IoBuildPartialMdl;
   to touch the data, go through the system address. */
#define MmGetMdlVirtualAddress(Mdl) ((PVOID)((PCHAR)((Mdl)->StartVa) + (Mdl)->ByteOffset))
/* Maps the buffer on the first call and hands out the recorded address afterwards, so repeated
   calls add no mappings. The result can be null when mapping fails and must be checked before use. */
static inline PVOID MmGetSystemAddressForMdlSafe(PMDL Mdl, ULONG Priority) {
    if (Mdl->MdlFlags & (MDL_MAPPED_TO_SYSTEM_VA | MDL_SOURCE_IS_NONPAGED_POOL))
        return Mdl->MappedSystemVa;
    return MmMapLockedPagesSpecifyCache(Mdl, KernelMode, MmCached, NULL, FALSE, Priority);
}
/* Drops the system mapping of a partial MDL before IoBuildPartialMdl describes the next piece with
   it. Without this the old mapping would leak. An MDL that was never mapped passes through
   unchanged. */
#define MmPrepareMdlForReuse(Mdl)                                                                            \
    do {                                                                                                     \
        if (((Mdl)->MdlFlags & MDL_PARTIAL_HAS_BEEN_MAPPED) != 0)                                            \
            MmUnmapLockedPages((Mdl)->MappedSystemVa, (Mdl));                                                \
    } while (0)

/* ---- I/O manager ---- */
#define IRP_MJ_CREATE 0x00
#define IRP_MJ_CLOSE 0x02
#define IRP_MJ_READ 0x03
#define IRP_MJ_WRITE 0x04
#define IRP_MJ_DEVICE_CONTROL 0x0e
#define IRP_MJ_INTERNAL_DEVICE_CONTROL 0x0f
#define IRP_MJ_CLEANUP 0x12
#define IRP_MJ_POWER 0x16
#define IRP_MJ_SYSTEM_CONTROL 0x17
#define IRP_MJ_PNP 0x1b
#define IRP_MJ_MAXIMUM_FUNCTION 0x1b

/* Minor codes have meaning only together with their major code: 0x02 is a removal under IRP_MJ_PNP
   but IRP_MN_SET_POWER under IRP_MJ_POWER. */
#define IRP_MN_START_DEVICE 0x00
#define IRP_MN_QUERY_REMOVE_DEVICE 0x01
#define IRP_MN_REMOVE_DEVICE 0x02
#define IRP_MN_CANCEL_REMOVE_DEVICE 0x03
#define IRP_MN_STOP_DEVICE 0x04
#define IRP_MN_QUERY_STOP_DEVICE 0x05
#define IRP_MN_CANCEL_STOP_DEVICE 0x06
#define IRP_MN_QUERY_CAPABILITIES 0x09
#define IRP_MN_SURPRISE_REMOVAL 0x17

#define IRP_MN_WAIT_WAKE 0x00
#define IRP_MN_POWER_SEQUENCE 0x01
#define IRP_MN_SET_POWER 0x02
#define IRP_MN_QUERY_POWER 0x03

/* Shares the Control byte of a stack location with the three invoke bits below, so it must be
   added with OR and not assigned. */
#define SL_PENDING_RETURNED 0x01
#define SL_INVOKE_ON_CANCEL 0x20
#define SL_INVOKE_ON_SUCCESS 0x40
#define SL_INVOKE_ON_ERROR 0x80

/* Chooses how reads and writes get their data: a system copy in AssociatedIrp.SystemBuffer, or
   with DO_DIRECT_IO locked pages in MdlAddress. Device-control requests ignore both flags and
   follow the method in their code. */
#define DO_BUFFERED_IO 0x00000004
#define DO_DIRECT_IO 0x00000010
/* Set by IoCreateDevice; a driver's AddDevice routine has to clear it when the device is ready, or
   opens and attachments are refused. */
#define DO_DEVICE_INITIALIZING 0x00000080
#define DO_POWER_PAGABLE 0x00002000

#define FILE_DEVICE_UNKNOWN 0x00000022
#define FILE_DEVICE_USB FILE_DEVICE_UNKNOWN
#define FILE_AUTOGENERATED_DEVICE_NAME 0x00000080
#define FILE_DEVICE_SECURE_OPEN 0x00000100
#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#define METHOD_NEITHER 3
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002
/* Packs device type from bit 16, access in bits 14 and 15, function in bits 2 to 13 and method in
   bits 0 and 1. Type 0x22, function 0x800, buffered, read access gives 0x226000. A function above
   0xFFF would spill into the access bits. */
#define CTL_CODE(DeviceType, Function, Method, Access)                                                       \
    (((DeviceType) << 16) | ((Access) << 14) | ((Function) << 2) | (Method))

typedef enum _SYSTEM_POWER_STATE {
    PowerSystemUnspecified = 0,
    PowerSystemWorking,
    PowerSystemSleeping1,
    PowerSystemSleeping2,
    PowerSystemSleeping3,
    PowerSystemHibernate,
    PowerSystemShutdown,
    PowerSystemMaximum
} SYSTEM_POWER_STATE;
/* D0 is 1, not 0, and higher values mean less power, so "deeper than" is a plain greater-than
   comparison. */
typedef enum _DEVICE_POWER_STATE {
    PowerDeviceUnspecified = 0,
    PowerDeviceD0,
    PowerDeviceD1,
    PowerDeviceD2,
    PowerDeviceD3,
    PowerDeviceMaximum
} DEVICE_POWER_STATE;
/* The value does not say which member is valid; a POWER_STATE_TYPE beside it must. 4 is
   PowerSystemSleeping3 in one view and PowerDeviceD3 in the other. */
typedef union _POWER_STATE {
    SYSTEM_POWER_STATE SystemState;
    DEVICE_POWER_STATE DeviceState;
} POWER_STATE;
typedef enum _POWER_STATE_TYPE { SystemPowerState = 0, DevicePowerState } POWER_STATE_TYPE;
typedef enum _POWER_ACTION { PowerActionNone = 0 } POWER_ACTION;

typedef struct _IO_STATUS_BLOCK {
    /* Status covers just part of the union where pointers are wider than 32 bits, so writing it
       leaves the upper bytes of Pointer as they were. */
    union {
        NTSTATUS Status;
        PVOID Pointer;
    };
    /* For transfers, the number of bytes moved. For a buffered request it also sets how much is
       copied back to the caller, so it must not exceed the output length. */
    ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

typedef struct _DEVICE_CAPABILITIES {
    USHORT Size;
    USHORT Version;
    ULONG DeviceD1 : 1;
    ULONG DeviceD2 : 1;
    ULONG LockSupported : 1;
    ULONG EjectSupported : 1;
    ULONG Removable : 1;
    ULONG DockDevice : 1;
    ULONG UniqueID : 1;
    ULONG SilentInstall : 1;
    ULONG RawDeviceOK : 1;
    ULONG SurpriseRemovalOK : 1;
    ULONG Reserved : 22;
    ULONG Address;
    ULONG UINumber;
    /* Indexed by SYSTEM_POWER_STATE: the entry at PowerSystemSleeping3 is the highest-powered
       device state allowed while the system is in that state. */
    DEVICE_POWER_STATE DeviceState[PowerSystemMaximum];
} DEVICE_CAPABILITIES, *PDEVICE_CAPABILITIES;

struct _DRIVER_OBJECT;
struct _IRP;

/* What an open asked for, as IRP_MJ_CREATE carries it (generic rights already mapped to file rights). */
typedef struct _IO_SECURITY_CONTEXT {
    PVOID SecurityQos;
    PVOID AccessState;
    ACCESS_MASK DesiredAccess;
    ULONG FullCreateOptions;
} IO_SECURITY_CONTEXT, *PIO_SECURITY_CONTEXT;

typedef struct _FILE_OBJECT {
    CSHORT Type;
    CSHORT Size;
    struct _DEVICE_OBJECT *DeviceObject;
    /* The driver's own slot for data that belongs to one open; what it stores at create it finds
       again on later requests through the same file object. */
    PVOID FsContext;
    PVOID FsContext2;
    UNICODE_STRING FileName;
} FILE_OBJECT, *PFILE_OBJECT;

/* Returning STATUS_MORE_PROCESSING_REQUIRED stops completion and leaves the IRP with the driver,
   which must then complete or free it. The routine may run at DISPATCH_LEVEL. */
typedef NTSTATUS(NTAPI IO_COMPLETION_ROUTINE)(struct _DEVICE_OBJECT *DeviceObject, struct _IRP *Irp,
                                              PVOID Context);
typedef IO_COMPLETION_ROUTINE *PIO_COMPLETION_ROUTINE;
/* Entered with the cancel spin lock held. The routine must release it with Irp->CancelIrql before
   it completes the request. */
typedef VOID(NTAPI DRIVER_CANCEL)(struct _DEVICE_OBJECT *DeviceObject, struct _IRP *Irp);
typedef DRIVER_CANCEL *PDRIVER_CANCEL;
typedef NTSTATUS(NTAPI DRIVER_DISPATCH)(struct _DEVICE_OBJECT *DeviceObject, struct _IRP *Irp);
typedef DRIVER_DISPATCH *PDRIVER_DISPATCH;
typedef NTSTATUS(NTAPI DRIVER_ADD_DEVICE)(struct _DRIVER_OBJECT *DriverObject,
                                          struct _DEVICE_OBJECT *PhysicalDeviceObject);
typedef DRIVER_ADD_DEVICE *PDRIVER_ADD_DEVICE;
typedef VOID(NTAPI DRIVER_UNLOAD)(struct _DRIVER_OBJECT *DriverObject);
typedef DRIVER_UNLOAD *PDRIVER_UNLOAD;
typedef NTSTATUS(NTAPI DRIVER_INITIALIZE)(struct _DRIVER_OBJECT *DriverObject, PUNICODE_STRING RegistryPath);

typedef struct _IO_STACK_LOCATION {
    UCHAR MajorFunction;
    UCHAR MinorFunction;
    UCHAR Flags;
    UCHAR Control;
    /* One request uses one of these views, chosen by MajorFunction. Reading another view yields
       unrelated bytes: Read and Write have equal layouts, the others don't. */
    union {
        struct {
            PIO_SECURITY_CONTEXT SecurityContext;
            ULONG Options;
            USHORT FileAttributes;
            USHORT ShareAccess;
            ULONG EaLength;
        } Create;
        struct {
            ULONG Length;
            ULONG Key;
            LARGE_INTEGER ByteOffset;
        } Read;
        struct {
            ULONG Length;
            ULONG Key;
            LARGE_INTEGER ByteOffset;
        } Write;
        struct {
            ULONG OutputBufferLength;
            ULONG InputBufferLength;
            ULONG IoControlCode;
            PVOID Type3InputBuffer;
        } DeviceIoControl;
        struct {
            PDEVICE_CAPABILITIES Capabilities;
        } DeviceCapabilities;
        struct {
            ULONG SystemContext;
            POWER_STATE_TYPE Type;
            POWER_STATE State;
            POWER_ACTION ShutdownType;
        } Power;
        struct {
            PVOID Argument1;
            PVOID Argument2;
            PVOID Argument3;
            PVOID Argument4;
        } Others;
    } Parameters;
    struct _DEVICE_OBJECT *DeviceObject;
    PFILE_OBJECT FileObject;
    /* This and Context belong to the driver above and must stay the last two members, because
       IoCopyCurrentIrpStackLocationToNext copies everything in front of them. */
    PIO_COMPLETION_ROUTINE CompletionRoutine;
    PVOID Context;
} IO_STACK_LOCATION, *PIO_STACK_LOCATION;

typedef struct _IRP {
    CSHORT Type;
    USHORT Size;
    PMDL MdlAddress;
    ULONG Flags;
    union {
        struct _IRP *MasterIrp;
        PVOID SystemBuffer;
    } AssociatedIrp;
    IO_STATUS_BLOCK IoStatus;
    KPROCESSOR_MODE RequestorMode;
    /* Tells a completion routine that a lower driver marked the request pending. A routine that
       lets completion continue must then call IoMarkIrpPending for its own level. */
    BOOLEAN PendingReturned;
    CHAR StackCount;
    /* Counts down as the request moves to lower drivers and must move in step with
       Tail.Overlay.CurrentStackLocation, which is why IoSkipCurrentIrpStackLocation changes both. */
    CHAR CurrentLocation;
    BOOLEAN Cancel;
    KIRQL CancelIrql;
    PIO_STATUS_BLOCK UserIosb;
    PKEVENT UserEvent;
    /* Change it through IoSetCancelRoutine, whose exchange settles the race between a driver
       taking the request and a cancel. */
    PDRIVER_CANCEL CancelRoutine;
    PVOID UserBuffer;
    struct {
        struct {
            /* Scratch space for the driver that holds the request; its contents don't survive
               passing the IRP on. */
            PVOID DriverContext[4];
            PIO_STACK_LOCATION CurrentStackLocation;
            PFILE_OBJECT OriginalFileObject;
        } Overlay;
    } Tail;
    PVOID SimRequest; /* the simulated machine's own bookkeeping for this request */
} IRP, *PIRP;

typedef struct _DRIVER_EXTENSION {
    struct _DRIVER_OBJECT *DriverObject;
    PDRIVER_ADD_DEVICE AddDevice;
} DRIVER_EXTENSION, *PDRIVER_EXTENSION;

typedef struct _DRIVER_OBJECT {
    CSHORT Type;
    CSHORT Size;
    struct _DEVICE_OBJECT *DeviceObject;
    ULONG Flags;
    PDRIVER_EXTENSION DriverExtension;
    PDRIVER_UNLOAD DriverUnload;
    /* Indexed by major function code. The + 1 makes room for the highest code itself, 0x1b, so
       there are 28 entries. */
    PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
} DRIVER_OBJECT, *PDRIVER_OBJECT;

typedef struct _DEVICE_OBJECT {
    CSHORT Type;
    USHORT Size;
    LONG ReferenceCount;
    struct _DRIVER_OBJECT *DriverObject;
    struct _DEVICE_OBJECT *NextDevice;
    /* Points upwards to the device attached on top of this one. The way down is not recorded here,
       so a driver keeps the result of IoAttachDeviceToDeviceStack. */
    struct _DEVICE_OBJECT *AttachedDevice;
    ULONG Flags;
    ULONG Characteristics;
    PVOID DeviceExtension;
    ULONG DeviceType;
    /* The number of stack locations a request sent to this device needs, which makes it the size
       to pass to IoAllocateIrp. */
    CCHAR StackSize;
} DEVICE_OBJECT, *PDEVICE_OBJECT;

#define IoGetCurrentIrpStackLocation(Irp) ((Irp)->Tail.Overlay.CurrentStackLocation)
/* Lower drivers use lower addresses, hence the - 1. The bottom driver has no next location and
   must not write through this. */
#define IoGetNextIrpStackLocation(Irp) ((Irp)->Tail.Overlay.CurrentStackLocation - 1)
/* Steps back up by one so that the step down in IoCallDriver lands on the same location: from 3 to
   4 and back to 3. The lower driver then sees this driver's parameters, so don't set a completion
   routine after it; that would overwrite this driver's own location. */
#define IoSkipCurrentIrpStackLocation(Irp)                                                                   \
    do {                                                                                                     \
        (Irp)->CurrentLocation++;                                                                            \
        (Irp)->Tail.Overlay.CurrentStackLocation++;                                                          \
    } while (0)
/* Copies the parameters but not the completion routine and context, and clears Control. Otherwise
   the lower level would inherit the upper driver's routine and have it called twice. */
#define IoCopyCurrentIrpStackLocationToNext(Irp)                                                             \
    do {                                                                                                     \
        PIO_STACK_LOCATION qvxSrc_ = IoGetCurrentIrpStackLocation(Irp);                                      \
        PIO_STACK_LOCATION qvxDst_ = IoGetNextIrpStackLocation(Irp);                                         \
        memcpy(qvxDst_, qvxSrc_, offsetof(IO_STACK_LOCATION, CompletionRoutine));                            \
        qvxDst_->Control = 0;                                                                                \
    } while (0)
/* Writes into the next lower location, so call it after the copy macro, which clears the Control
   bits set here. The three conditions are independent; with all of them FALSE the routine is not
   called. */
#define IoSetCompletionRoutine(Irp, Routine, CompletionContext, Success, Error, Cancel)                      \
    do {                                                                                                     \
        PIO_STACK_LOCATION qvxNext_ = IoGetNextIrpStackLocation(Irp);                                        \
        qvxNext_->CompletionRoutine = (Routine);                                                             \
        qvxNext_->Context = (CompletionContext);                                                             \
        qvxNext_->Control = 0;                                                                               \
        if (Success)                                                                                         \
            qvxNext_->Control |= SL_INVOKE_ON_SUCCESS;                                                       \
        if (Error)                                                                                           \
            qvxNext_->Control |= SL_INVOKE_ON_ERROR;                                                         \
        if (Cancel)                                                                                          \
            qvxNext_->Control |= SL_INVOKE_ON_CANCEL;                                                        \
    } while (0)
/* Has to come before the request is queued or passed on, since another thread may complete it at
   once. The dispatch routine must then return STATUS_PENDING. */
#define IoMarkIrpPending(Irp) (IoGetCurrentIrpStackLocation(Irp)->Control |= SL_PENDING_RETURNED)

NTSTATUS FASTCALL IofCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp);
/* Gives the request away: the IRP may already be freed on return, so read whatever is needed from
   it beforehand. */
VOID FASTCALL IofCompleteRequest(PIRP Irp, CCHAR PriorityBoost);
#define IoCallDriver(d, i) IofCallDriver(d, i)
#define IoCompleteRequest(i, b) IofCompleteRequest(i, b)
PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota);
VOID NTAPI IoFreeIrp(PIRP Irp);
/* Returns null on failure. The I/O manager frees this IRP itself, so the caller must not; Event
   and IoStatusBlock have to stay valid until completion, which rules out leaving the function
   before the event is set. */
PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject, PVOID InputBuffer,
                                         ULONG InputBufferLength, PVOID OutputBuffer,
                                         ULONG OutputBufferLength, BOOLEAN InternalDeviceIoControl,
                                         PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock);
/* TRUE means a cancel routine was found and called, not that the request has finished. Without one
   just the Cancel flag is set and the holder must notice it. */
BOOLEAN NTAPI IoCancelIrp(PIRP Irp);
VOID NTAPI IoAcquireCancelSpinLock(PKIRQL Irql);
VOID NTAPI IoReleaseCancelSpinLock(KIRQL Irql);
/* Returns the previous routine. When a driver clears its routine and gets null back, a cancel has
   already claimed the request and the driver must leave its completion to the cancel routine. */
PDRIVER_CANCEL NTAPI IoSetCancelRoutine(PIRP Irp, PDRIVER_CANCEL CancelRoutine);

NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                              PUNICODE_STRING DeviceName, ULONG DeviceType, ULONG DeviceCharacteristics,
                              BOOLEAN Exclusive, PDEVICE_OBJECT *DeviceObject);
VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject);
/* Returns the device that was on top before, which is where requests must be sent down, or null on
   failure. It need not be TargetDevice when other drivers are attached above that. */
PDEVICE_OBJECT NTAPI IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice, PDEVICE_OBJECT TargetDevice);
/* Takes the lower device, the one the attach returned, and not the caller's own. Detach before
   deleting the own device. */
VOID NTAPI IoDetachDevice(PDEVICE_OBJECT TargetDevice);

PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota,
                         PIRP Irp);
VOID NTAPI IoFreeMdl(PMDL Mdl);
/* Describes a piece of SourceMdl's buffer without locking pages again. The range must lie inside
   the source, TargetMdl must be large enough for it, and the source must stay locked while the
   piece is in use. */
VOID NTAPI IoBuildPartialMdl(PMDL SourceMdl, PMDL TargetMdl, PVOID VirtualAddress, ULONG Length);

/* Allocates the buffer of SymbolicLinkName, which the caller releases with RtlFreeUnicodeString.
   The interface stays closed to programs until IoSetDeviceInterfaceState enables it. */
NTSTATUS NTAPI IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID *InterfaceClassGuid,
                                         PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName);
NTSTATUS NTAPI IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable);

/* ---- power manager ---- */
typedef VOID(NTAPI REQUEST_POWER_COMPLETE)(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction,
                                           POWER_STATE PowerState, PVOID Context, PIO_STATUS_BLOCK IoStatus);
typedef REQUEST_POWER_COMPLETE *PREQUEST_POWER_COMPLETE;
VOID NTAPI PoStartNextPowerIrp(PIRP Irp);
NTSTATUS NTAPI PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp);
/* Success is STATUS_PENDING, not STATUS_SUCCESS; the outcome arrives in CompletionFunction. On an
   error status the function is not called, so the caller must clean up itself. */
NTSTATUS NTAPI PoRequestPowerIrp(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction, POWER_STATE PowerState,
                                 PREQUEST_POWER_COMPLETE CompletionFunction, PVOID Context, PIRP *Irp);
/* Returns the previous state. Report a lower-power state before the device loses power and D0
   after it is back. */
POWER_STATE NTAPI PoSetPowerState(PDEVICE_OBJECT DeviceObject, POWER_STATE_TYPE Type, POWER_STATE State);
/* Returns the idle counter, or null when none is available. The driver sets it to 0 to show
   activity, so a null result must be checked before each such write. */
PULONG NTAPI PoRegisterDeviceForIdleDetection(PDEVICE_OBJECT DeviceObject, ULONG ConservationIdleTime,
                                              ULONG PerformanceIdleTime, DEVICE_POWER_STATE State);

#ifdef __cplusplus
}
#endif

#endif
