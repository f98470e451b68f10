// The power manager: power requests, their release to the next one, recorded device states and idle
// detection counters.
#include "kernel.h"

namespace ntsim {

// The status is not used up by one request: PoRequestPowerIrp returns it each time until
// STATUS_SUCCESS is set again.
void setPowerRequestFailure(NTSTATUS status) {
    K().powerRequestFailure = status;
}
void setIdleCounterAvailable(bool available) {
    K().idleCounterAvailable = available;
}
uint64_t startNextPowerIrpCalls() {
    return K().startNextPowerIrpCalls;
}

// Looks the device up with find, so that asking about a device leaves no entry behind. A device
// that never reported a state gives PowerDeviceUnspecified.
DEVICE_POWER_STATE reportedPowerState(PDEVICE_OBJECT device) {
    auto it = K().powerStates.find(device);
    return it == K().powerStates.end() ? PowerDeviceUnspecified : it->second;
}

// The map keeps ownership of the counter; the pointer goes stale when the device registers again.
PULONG idleCounter(PDEVICE_OBJECT device) {
    auto it = K().idleCounters.find(device);
    return it == K().idleCounters.end() ? nullptr : it->second.get();
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

VOID NTAPI PoStartNextPowerIrp(PIRP Irp) {
    KernelCall call("PoStartNextPowerIrp");
    K().startNextPowerIrpCalls++;
    // Counted per IRP, because the finalizer set in PoRequestPowerIrp demands exactly one release
    // for each request.
    K().powerStarts[Irp]++;
}

NTSTATUS NTAPI PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
    KernelCall call("PoCallDriver");
    return IofCallDriver(DeviceObject, Irp);
}

NTSTATUS NTAPI PoRequestPowerIrp(PDEVICE_OBJECT DeviceObject, UCHAR MinorFunction, POWER_STATE PowerState,
                                 PREQUEST_POWER_COMPLETE CompletionFunction, PVOID Context, PIRP *Irp) {
    KernelCall call("PoRequestPowerIrp");
    if (K().irql > DISPATCH_LEVEL)
        violation("PoRequestPowerIrp above DISPATCH_LEVEL");
    if (K().powerRequestFailure != STATUS_SUCCESS)
        return K().powerRequestFailure;
    PDEVICE_OBJECT top = topOf(DeviceObject);
    // Sized for the device the request is sent to, which needs one stack location for itself and
    // one for each driver below it.
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_POWER;
    next->MinorFunction = MinorFunction;
    next->Parameters.Power.Type = DevicePowerState;
    next->Parameters.Power.State = PowerState;
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    // Handed out before the send, since at PASSIVE_LEVEL the request may already be completed and
    // freed when send() returns.
    if (Irp != nullptr)
        *Irp = irp;
    // Captures by value, because the parameters of this call may be long gone when the request is
    // done.
    K().finalizers[irp] = [=](PIRP done) {
        if (K().powerStarts[done] != 1)
            violation("a power request was released for the next one " +
                      std::to_string(K().powerStarts[done]) + " times instead of once");
        // Forgets the count, so that a later IRP allocated at the same address starts from zero.
        K().powerStarts.erase(done);
        // The requester gets a pointer to this copy, which lives only as long as the callback.
        IO_STATUS_BLOCK iosb = done->IoStatus;
        if (CompletionFunction != nullptr) {
            DriverCode driver;
            CompletionFunction(DeviceObject, MinorFunction, PowerState, Context, &iosb);
        }
        IoFreeIrp(done);
    };
    // Power requests of pageable devices are sent from the power manager's own thread.
    auto send = [top, irp] { IofCallDriver(top, irp); };
    if (K().irql == PASSIVE_LEVEL)
        send();
    else
        K().passiveCalls.push_back(send);
    return STATUS_PENDING;
}

POWER_STATE NTAPI PoSetPowerState(PDEVICE_OBJECT DeviceObject, POWER_STATE_TYPE Type, POWER_STATE State) {
    KernelCall call("PoSetPowerState");
    POWER_STATE old;
    // Read before the map is written below, since the caller is owed the previous state.
    old.DeviceState = reportedPowerState(DeviceObject);
    if (Type == DevicePowerState) {
        if (K().irql == DISPATCH_LEVEL && State.DeviceState != PowerDeviceD0)
            violation("PoSetPowerState for a low-power state at DISPATCH_LEVEL");
        K().powerStates[DeviceObject] = State.DeviceState;
    }
    return old;
}

PULONG NTAPI PoRegisterDeviceForIdleDetection(PDEVICE_OBJECT DeviceObject, ULONG ConservationIdleTime,
                                              ULONG PerformanceIdleTime, DEVICE_POWER_STATE State) {
    KernelCall call("PoRegisterDeviceForIdleDetection");
    (void)ConservationIdleTime;
    (void)PerformanceIdleTime;
    (void)State;
    if (!K().idleCounterAvailable)
        return nullptr;
    // A second registration reuses the slot but replaces the counter in it, which frees the old
    // one.
    auto &slot = K().idleCounters[DeviceObject];
    slot = std::make_unique<ULONG>(77); // counts up while the device is idle
    return slot.get();
}

} // extern "C"
