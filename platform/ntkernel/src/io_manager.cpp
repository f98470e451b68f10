// The I/O manager: request packets and their stack locations, passing a request down, completion with
// the completion routines of every level, cancellation, device objects and device interfaces.
#include "kernel.h"

#include <cstdlib>
#include <cstring>

namespace ntsim {

// Climbs the AttachedDevice links until a device has nothing above it, so a lone device is its own
// top. The first test already dereferences the argument, which rules out null.
PDEVICE_OBJECT topOf(PDEVICE_OBJECT device) {
    while (device->AttachedDevice != nullptr)
        device = device->AttachedDevice;
    return device;
}

void freeDeviceObject(PDEVICE_OBJECT device) {
    std::free(device);
}

void dereferenceDevice(PDEVICE_OBJECT device) {
    // The set is consulted once the count reaches zero, and erase returns 1 if IoDeleteDevice has
    // parked the device there. A deleted device with two open handles goes 2 to 1 and stays, then
    // 1 to 0 and is freed; a device not deleted stays allocated at zero.
    if (--device->ReferenceCount == 0 && K().deletedDevices.erase(device))
        freeDeviceObject(device);
}

uint64_t serialOf(PIRP irp) {
    // SimRequest carries the counter value given by IoAllocateIrp, not a pointer. The heap can
    // hand a freed packet's address to a new one, while the serial number stays distinct.
    return (uint64_t)(uintptr_t)irp->SimRequest;
}

// A level that returned STATUS_PENDING from its dispatch routine must be marked pending by the time the
// completion passes it (IoMarkIrpPending in the dispatch routine, or passed on by the completion routine
// of the level above), and a level marked pending must have returned STATUS_PENDING: the I/O manager
// decides by it how the request ends. Requests are told apart by serial number, never by address.
static void observePending(uint64_t serial, int level, bool fromDispatch, bool pending) {
    // A level is reported from two sides, by IofCallDriver when the dispatch routine returns and
    // by IofCompleteRequest when completion passes, and either may come first. The queue holds the
    // side still waiting for its counterpart.
    auto &queue = K().pendingObservations[{serial, level}];
    // Two dispatch returns meet at one level when a driver skips its own stack location before
    // calling down. The lower driver returns first, so its result is at the back when the upper
    // one reports.
    if (fromDispatch && !queue.empty() && queue.back().fromDispatch && queue.back().pending != pending)
        violation("a dispatch routine that passed a request down returned " +
                  std::string(pending ? "STATUS_PENDING" : "a final status") +
                  " where the driver below returned " + (pending ? "a final status" : "STATUS_PENDING"));
    if (!queue.empty() && queue.front().fromDispatch != fromDispatch) {
        Kernel::PendingObservation other = queue.front();
        queue.pop_front();
        // The current report and the stored one are sorted by origin, not by arrival. If a
        // dispatch return with pending true was stored and completion now reports false, returned
        // is true and marked is false, which is the first violation below.
        bool returned = fromDispatch ? pending : other.pending;
        bool marked = fromDispatch ? other.pending : pending;
        if (returned && !marked)
            violation("a dispatch routine returned STATUS_PENDING without marking the request pending");
        else if (!returned && marked)
            violation("a request was marked pending but its dispatch routine returned a final status");
        // Erasing the map entry also destroys the deque behind the reference `queue`, so nothing
        // may use it between this and the return.
        if (queue.empty())
            K().pendingObservations.erase({serial, level});
        return;
    }
    queue.push_back(Kernel::PendingObservation{fromDispatch, pending});
}

std::vector<std::u16string> interfaces(const GUID &guid) {
    std::vector<std::u16string> out;
    for (auto &i : K().interfaces) {
        // Disabled interfaces are left out; the links come back as copies in registration order.
        if (i.enabled && std::memcmp(&i.guid, &guid, sizeof(GUID)) == 0)
            out.push_back(i.link);
    }
    return out;
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota) {
    KernelCall call("IoAllocateIrp");
    (void)ChargeQuota;
    // One zeroed block holds the packet and, right behind it, its stack locations, so a single
    // free releases both.
    size_t size = sizeof(IRP) + (size_t)StackSize * sizeof(IO_STACK_LOCATION);
    auto *irp = static_cast<PIRP>(std::calloc(1, size));
    irp->Size = (USHORT)size;
    irp->StackCount = StackSize;
    // The packet starts one past its last location, owned by no driver. With StackSize 3 the
    // number is 4; the first IofCallDriver makes it 3 and points at the last array element, and
    // the lowest driver runs at 1.
    irp->CurrentLocation = (CHAR)(StackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + StackSize;
    irp->SimRequest = (PVOID)(uintptr_t)++K().irpSerial;
    K().irps.insert(irp);
    return irp;
}

VOID NTAPI IoFreeIrp(PIRP Irp) {
    KernelCall call("IoFreeIrp");
    // Erasing from the set doubles as the ownership check: a second free finds nothing, is
    // reported and never reaches std::free.
    if (K().irps.erase(Irp) == 0) {
        violation("IoFreeIrp of a request that is not allocated");
        return;
    }
    std::free(Irp); // its observations stay: a dispatch routine may still return after the request is gone
}

PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject, PVOID InputBuffer,
                                         ULONG InputBufferLength, PVOID OutputBuffer,
                                         ULONG OutputBufferLength, BOOLEAN InternalDeviceIoControl,
                                         PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock) {
    KernelCall call("IoBuildDeviceIoControlRequest");
    if (K().irql != PASSIVE_LEVEL)
        violation("IoBuildDeviceIoControlRequest above PASSIVE_LEVEL");
    if (K().irpBuildFailure && K().irpBuildFailure())
        return nullptr;
    // Sized by the target's StackSize, which gives a location to the target and to each level
    // counted below it.
    PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
    next->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
    next->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
    (void)InputBuffer;
    (void)OutputBuffer;
    irp->UserEvent = Event;
    irp->UserIosb = IoStatusBlock;
    // Runs when completion has passed the top location. The status block is filled before the
    // event is set, so a woken waiter reads the final result, and the packet goes last because
    // both pointers are read from it. The caller therefore must not free a packet it has sent.
    K().finalizers[irp] = [](PIRP done) {
        if (done->UserIosb != nullptr)
            *done->UserIosb = done->IoStatus;
        if (done->UserEvent != nullptr)
            KeSetEvent(done->UserEvent, 0, FALSE);
        IoFreeIrp(done);
    };
    return irp;
}

NTSTATUS FASTCALL IofCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    KernelCall call("IofCallDriver");
    if (K().irql > DISPATCH_LEVEL)
        violation("IoCallDriver above DISPATCH_LEVEL");
    // Location 1 is the lowest one; stepping below it would point into the packet header. The
    // packet is left uncompleted in that case, and the caller gets just the status.
    if (Irp->CurrentLocation <= 1) {
        violation("IoCallDriver with no stack location left");
        return STATUS_INVALID_PARAMETER;
    }
    Irp->CurrentLocation--;
    Irp->Tail.Overlay.CurrentStackLocation--;
    PIO_STACK_LOCATION sl = IoGetCurrentIrpStackLocation(Irp);
    // Recorded for later: IofCompleteRequest passes this device to the completion routine owned by
    // this level, and IoCancelIrp passes it to the cancel routine.
    sl->DeviceObject = DeviceObject;
    PDRIVER_DISPATCH dispatch = DeviceObject->DriverObject->MajorFunction[sl->MajorFunction];
    if (dispatch == nullptr) {
        // The status must be in the packet before completion starts, since completion routines and
        // the finalizer read it there. The packet may be gone afterwards, so the return value is a
        // constant.
        Irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
        IofCompleteRequest(Irp, IO_NO_INCREMENT);
        return STATUS_NOT_SUPPORTED;
    }
    // The request may be completed and freed before the dispatch routine returns.
    uint64_t serial = serialOf(Irp);
    int level = Irp->CurrentLocation;
    NTSTATUS status;
    if (DeviceObject->DriverObject->Flags & kStandInDriver) {
        status = dispatch(DeviceObject, Irp);
    } else {
        DriverCode driver;
        status = dispatch(DeviceObject, Irp);
    }
    // Just pending or not pending matters; an error status counts as final in the same way as
    // success.
    observePending(serial, level, true, status == STATUS_PENDING);
    return status;
}

VOID FASTCALL IofCompleteRequest(PIRP Irp, CCHAR PriorityBoost) {
    KernelCall call("IofCompleteRequest");
    (void)PriorityBoost;
    if (K().irql > DISPATCH_LEVEL)
        violation("IoCompleteRequest above DISPATCH_LEVEL");
    // Beyond StackCount the packet is either not yet sent or already back at the top.
    if (Irp->CurrentLocation > Irp->StackCount) {
        violation("IoCompleteRequest of a request that is not with any driver");
        return;
    }
    if (Irp->IoStatus.Status == STATUS_PENDING)
        violation("request completed with STATUS_PENDING");
    if (Irp->CancelRoutine != nullptr)
        violation("request completed with its cancel routine still set");
    // One turn per level. With two locations and completion at level 1, the first turn moves to 2
    // and calls the routine stored in location 1 with the device of location 2; the second moves
    // to 3, passes a null device to a routine stored in location 2, and ends the loop.
    for (;;) {
        PIO_STACK_LOCATION sl = IoGetCurrentIrpStackLocation(Irp);
        observePending(serialOf(Irp), Irp->CurrentLocation, false, (sl->Control & SL_PENDING_RETURNED) != 0);
        // Moved up before the routine is called, so that inside it the current location is that of
        // the driver which set the routine.
        Irp->CurrentLocation++;
        Irp->Tail.Overlay.CurrentStackLocation++;
        Irp->PendingReturned = (sl->Control & SL_PENDING_RETURNED) != 0;
        // Copied out and cleared before the call, because the routine may send the packet down
        // again with new settings or free it. A leftover routine would otherwise run a second time
        // when the location is reused.
        PIO_COMPLETION_ROUTINE routine = sl->CompletionRoutine;
        PVOID context = sl->Context;
        UCHAR control = sl->Control;
        sl->CompletionRoutine = nullptr;
        sl->Context = nullptr;
        sl->Control = 0;
        // The three flags are tested independently: a cancelled packet that still succeeded runs a
        // routine registered for cancellation alone.
        bool call =
            routine != nullptr && ((NT_SUCCESS(Irp->IoStatus.Status) && (control & SL_INVOKE_ON_SUCCESS)) ||
                                   (!NT_SUCCESS(Irp->IoStatus.Status) && (control & SL_INVOKE_ON_ERROR)) ||
                                   (Irp->Cancel && (control & SL_INVOKE_ON_CANCEL)));
        if (call) {
            PDEVICE_OBJECT device = Irp->CurrentLocation <= Irp->StackCount
                                        ? IoGetCurrentIrpStackLocation(Irp)->DeviceObject
                                        : nullptr;
            NTSTATUS result;
            {
                DriverCode driver;
                result = routine(device, Irp, context);
            }
            // The packet now belongs to the routine's driver and may already be freed, so it is
            // not touched again. A later IofCompleteRequest carries on from the level reached, as
            // the location has already advanced.
            if (result == STATUS_MORE_PROCESSING_REQUIRED)
                return;
        } else if (Irp->PendingReturned && Irp->CurrentLocation <= Irp->StackCount) {
            // With no routine called, the pending mark is carried up on the level's behalf; a
            // routine that does run has to do this itself. Above the top there is no location to
            // mark.
            IoMarkIrpPending(Irp);
        }
        if (Irp->CurrentLocation > Irp->StackCount)
            break;
    }
    auto it = K().finalizers.find(Irp);
    if (it == K().finalizers.end()) {
        violation("a request came back to the top with nobody waiting for it");
        return;
    }
    // Taken out of the map before it runs, because the finalizer may free the packet and a new one
    // at the same address could register its own entry.
    auto done = std::move(it->second);
    K().finalizers.erase(it);
    done(Irp);
}

VOID NTAPI IoAcquireCancelSpinLock(PKIRQL Irql) {
    KernelCall call("IoAcquireCancelSpinLock");
    *Irql = KfAcquireSpinLock(&K().cancelLock);
}

VOID NTAPI IoReleaseCancelSpinLock(KIRQL Irql) {
    KernelCall call("IoReleaseCancelSpinLock");
    KfReleaseSpinLock(&K().cancelLock, Irql);
}

PDRIVER_CANCEL NTAPI IoSetCancelRoutine(PIRP Irp, PDRIVER_CANCEL CancelRoutine) {
    KernelCall call("IoSetCancelRoutine");
    // The old value tells who owns cancellation: a driver that gets its routine back may complete
    // the packet, while null after setting one means IoCancelIrp has already taken it.
    PDRIVER_CANCEL old = Irp->CancelRoutine;
    Irp->CancelRoutine = CancelRoutine;
    return old;
}

BOOLEAN NTAPI IoCancelIrp(PIRP Irp) {
    KernelCall call("IoCancelIrp");
    if (K().irql > DISPATCH_LEVEL)
        violation("IoCancelIrp above DISPATCH_LEVEL");
    if (K().irps.count(Irp) == 0) {
        violation("IoCancelIrp of a request that no longer exists");
        return FALSE;
    }
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // Set even when no cancel routine is present, so a driver that checks Cancel later still sees
    // the request. In that case the function returns FALSE and completes nothing.
    Irp->Cancel = TRUE;
    PDRIVER_CANCEL routine = IoSetCancelRoutine(Irp, nullptr);
    if (routine == nullptr) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    // The cancel spin lock is still held when the routine starts; the routine must release it with
    // this saved level. It may also complete and free the packet, so nothing reads the packet
    // afterwards.
    Irp->CancelIrql = irql;
    routine(IoGetCurrentIrpStackLocation(Irp)->DeviceObject, Irp);
    return TRUE;
}

NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                              PUNICODE_STRING DeviceName, ULONG DeviceType, ULONG DeviceCharacteristics,
                              BOOLEAN Exclusive, PDEVICE_OBJECT *DeviceObject) {
    KernelCall call("IoCreateDevice");
    if (K().irql != PASSIVE_LEVEL)
        violation("IoCreateDevice above PASSIVE_LEVEL");
    (void)DeviceName;
    (void)Exclusive;
    if (K().createDeviceFailure != STATUS_SUCCESS)
        return K().createDeviceFailure;
    // The extension sits directly behind the device object in the same zeroed block and is freed
    // with it.
    auto *dev = static_cast<PDEVICE_OBJECT>(std::calloc(1, sizeof(DEVICE_OBJECT) + DeviceExtensionSize + 16));
    dev->Type = 3;
    dev->Size = (USHORT)sizeof(DEVICE_OBJECT);
    dev->DriverObject = DriverObject;
    dev->DeviceType = DeviceType;
    dev->Characteristics = DeviceCharacteristics;
    dev->Flags = DO_DEVICE_INITIALIZING;
    // A device on its own needs one location; IoAttachDeviceToDeviceStack raises this when it
    // joins a stack.
    dev->StackSize = 1;
    dev->DeviceExtension = DeviceExtensionSize ? reinterpret_cast<char *>(dev + 1) : nullptr;
    // Pushed onto the head of the driver's device list, from which IoDeleteDevice unlinks it.
    dev->NextDevice = DriverObject->DeviceObject;
    DriverObject->DeviceObject = dev;
    *DeviceObject = dev;
    return STATUS_SUCCESS;
}

VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject) {
    KernelCall call("IoDeleteDevice");
    if (K().irql != PASSIVE_LEVEL)
        violation("IoDeleteDevice above PASSIVE_LEVEL");
    if (K().deletionHazard)
        violation("device deleted by a thread that a work item holding no reference on it (ExQueueWorkItem) "
                  "woke: on a multiprocessor that work item may still be running in the driver");
    if (DeviceObject->AttachedDevice != nullptr)
        violation("IoDeleteDevice of a device that still has a device attached above it");
    // Walking the address of the link rather than the device lets the head and a middle entry be
    // unlinked by the same assignment.
    PDEVICE_OBJECT *link = &DeviceObject->DriverObject->DeviceObject;
    while (*link != nullptr && *link != DeviceObject)
        link = &(*link)->NextDevice;
    if (*link == nullptr) {
        violation("IoDeleteDevice of a device that does not exist");
        return;
    }
    *link = DeviceObject->NextDevice;
    // These maps are keyed by address, so stale entries could otherwise be taken for those of a
    // new device at the same place.
    K().powerStates.erase(DeviceObject);
    K().idleCounters.erase(DeviceObject);
    if (DeviceObject->ReferenceCount > 0)
        K().deletedDevices.insert(DeviceObject); // freed when the last handle closes
    else
        freeDeviceObject(DeviceObject);
}

PDEVICE_OBJECT NTAPI IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice, PDEVICE_OBJECT TargetDevice) {
    KernelCall call("IoAttachDeviceToDeviceStack");
    if (K().attachFailure)
        return nullptr;
    // The source goes above the current top, which need not be TargetDevice, and that former top
    // is returned as the device to send requests to. Over a bottom device of StackSize 1, the
    // first attached gets 2 and the next 3.
    PDEVICE_OBJECT top = topOf(TargetDevice);
    top->AttachedDevice = SourceDevice;
    SourceDevice->StackSize = (CCHAR)(top->StackSize + 1);
    return top;
}

VOID NTAPI IoDetachDevice(PDEVICE_OBJECT TargetDevice) {
    KernelCall call("IoDetachDevice");
    // Expects the lower device, the one the attach call returned, and clears its upward link.
    TargetDevice->AttachedDevice = nullptr;
}

NTSTATUS NTAPI IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID *InterfaceClassGuid,
                                         PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName) {
    KernelCall call("IoRegisterDeviceInterface");
    if (K().irql != PASSIVE_LEVEL)
        violation("IoRegisterDeviceInterface above PASSIVE_LEVEL");
    (void)ReferenceString;
    std::u16string link;
    // Registering the same device and class again yields the existing link and keeps its enabled
    // state; a new entry starts disabled.
    for (auto &i : K().interfaces) {
        if (i.pdo == PhysicalDeviceObject && std::memcmp(&i.guid, InterfaceClassGuid, sizeof(GUID)) == 0)
            link = i.link;
    }
    if (link.empty()) {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "\\??\\USB#Vid_0dd4&Pid_0195#%zu#{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                      K().interfaces.size() + 1, InterfaceClassGuid->Data1, InterfaceClassGuid->Data2,
                      InterfaceClassGuid->Data3, InterfaceClassGuid->Data4[0], InterfaceClassGuid->Data4[1],
                      InterfaceClassGuid->Data4[2], InterfaceClassGuid->Data4[3],
                      InterfaceClassGuid->Data4[4], InterfaceClassGuid->Data4[5],
                      InterfaceClassGuid->Data4[6], InterfaceClassGuid->Data4[7]);
        for (const char *c = text; *c; ++c)
            link.push_back((char16_t)*c);
        K().interfaces.push_back(
            Kernel::DeviceInterface{link, PhysicalDeviceObject, *InterfaceClassGuid, false});
    }
    // Includes the terminator, which Length leaves out and MaximumLength counts: with two-byte
    // characters, a link of 70 gives 140 and 142. The buffer passes to the caller, who has to free
    // it.
    size_t bytes = (link.size() + 1) * sizeof(WCHAR);
    auto *buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, 0x6E4C6F49));
    if (buffer == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(buffer, link.c_str(), bytes);
    SymbolicLinkName->Buffer = buffer;
    SymbolicLinkName->Length = (USHORT)(link.size() * sizeof(WCHAR));
    SymbolicLinkName->MaximumLength = (USHORT)bytes;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable) {
    KernelCall call("IoSetDeviceInterfaceState");
    if (K().irql != PASSIVE_LEVEL)
        violation("IoSetDeviceInterfaceState above PASSIVE_LEVEL");
    // Built from Length, so the name need not be terminated.
    std::u16string link(reinterpret_cast<const char16_t *>(SymbolicLinkName->Buffer),
                        SymbolicLinkName->Length / sizeof(WCHAR));
    for (auto &i : K().interfaces) {
        if (i.link == link) {
            // This flag is what interfaces() and File::open test; handles already open are not
            // touched. Setting the same state twice succeeds.
            i.enabled = Enable != 0;
            return STATUS_SUCCESS;
        }
    }
    return (NTSTATUS)0xC0000034; // STATUS_OBJECT_NAME_NOT_FOUND
}

} // extern "C"
