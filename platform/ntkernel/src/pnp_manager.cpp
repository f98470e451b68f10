// The machine's life, driver loading, and the plug-and-play and power manager's requests to a driver,
// sent from the top of the device stack as the I/O manager sends them.
#include "kernel.h"

#include <cstdlib>
#include <cstring>

namespace ntsim {

// Sets up and clears the simulated machine, loads a driver into it, and plays the I/O,
// plug-and-play and power managers towards that driver. The request helpers pass through sendTop,
// which allocates an IRP, lets a callback fill the top stack location, registers a finalizer and
// calls the driver. The finalizer copies the result into a shared Request and frees the IRP; wait
// then runs the machine's queued work until the Request is done. Breaches of kernel rules are
// recorded with violation and execution goes on.
void reset() {
    Kernel &k = K();
    // The block records tell malloc memory from mapped pages, so this loop must run before the
    // Kernel holding them is destroyed.
    for (auto &[p, b] : k.blocks)
        releaseBlock(p, b);
    for (PMDL m : k.mdls)
        std::free(m);
    for (PIRP i : k.irps)
        std::free(i);
    for (PDEVICE_OBJECT d : k.deletedDevices)
        freeDeviceObject(d);
    // Rebuilt in the same storage, so the reference K() gave stays usable; counters, queues,
    // failure callbacks and hooks return to their defaults.
    k.~Kernel();
    new (&k) Kernel();
}

void setCreateDeviceFailure(NTSTATUS status) {
    K().createDeviceFailure = status;
}
void setAttachFailure(bool fail) {
    K().attachFailure = fail;
}

// The driver object and its extension share one zeroed allocation, so the single free in
// unloadDriver releases both. A failing entry routine is only recorded, and the caller still gets
// the object.
PDRIVER_OBJECT loadDriver(DRIVER_INITIALIZE *entry) {
    auto *driver =
        static_cast<PDRIVER_OBJECT>(std::calloc(1, sizeof(DRIVER_OBJECT) + sizeof(DRIVER_EXTENSION)));
    driver->DriverExtension = reinterpret_cast<PDRIVER_EXTENSION>(driver + 1);
    driver->DriverExtension->DriverObject = driver;
    static WCHAR path[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\JXUSB9X";
    // Length leaves out the terminator and MaximumLength includes it: 59 characters of two bytes
    // give 118 and 120.
    UNICODE_STRING registry{(USHORT)(sizeof(path) - sizeof(WCHAR)), (USHORT)sizeof(path), path};
    if (!NT_SUCCESS(entry(driver, &registry)))
        violation("driver entry failed");
    return driver;
}

// The checks come before DriverUnload, so the devices must already be gone when this is called. A
// queued ExQueueWorkItem entry holds no reference that would keep the driver's code in place.
void unloadDriver(PDRIVER_OBJECT driver) {
    if (driver->DeviceObject != nullptr)
        violation("driver unloaded while it still has devices");
    for (PDEVICE_OBJECT d : K().deletedDevices) {
        if (d->DriverObject == driver)
            violation("driver unloaded while a deleted device of it is still referenced");
    }
    for (PWORK_QUEUE_ITEM w : K().workItems) {
        if (ioWorkItemOf(w) == nullptr)
            violation("driver unloaded while a work item (ExQueueWorkItem) is still queued");
    }
    if (driver->DriverUnload != nullptr)
        driver->DriverUnload(driver);
    std::free(driver);
}

NTSTATUS addDevice(PDRIVER_OBJECT driver, UsbPrinter &printer) {
    return driver->DriverExtension->AddDevice(driver, printer.pdo());
}

// Completes a request by running other work, one piece at a time and with no time limit. When
// nothing is left to run, it records a violation and returns with done still false.
void wait(const RequestPtr &request) {
    while (!request->done) {
        if (!runOne(UINT64_MAX)) {
            violation("a request that can never complete");
            return;
        }
    }
}

RequestPtr sendTop(PDEVICE_OBJECT top, const std::function<void(PIRP)> &setup, PFILE_OBJECT file, PMDL mdl,
                   RequestPtr request, std::function<void(PIRP)> finish) {
    if (!request)
        request = std::make_shared<Request>();
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    request->irp = irp;
    irp->MdlAddress = mdl;
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    irp->Tail.Overlay.OriginalFileObject = file;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->FileObject = file;
    setup(irp);
    // Registered before the driver is called, because the request may complete inside that call.
    // The lambda shares ownership of the Request, so the result outlives the IRP.
    K().finalizers[irp] = [r = request, finish = std::move(finish)](PIRP done) {
        r->done = true;
        r->status = done->IoStatus.Status;
        r->information = done->IoStatus.Information;
        r->irp = nullptr;
        if (finish)
            finish(done);
        // The MDL belongs to the request from here on and is freed after finish, which may still
        // need it.
        if (done->MdlAddress != nullptr)
            IoFreeMdl(done->MdlAddress);
        IoFreeIrp(done);
    };
    request->returned = IofCallDriver(top, irp);
    K().deletionHazard = false;
    // The IRP may be freed by now, so only the Request is read. Any return value but
    // STATUS_PENDING promises that completion has already happened, with that same status.
    if (request->returned != STATUS_PENDING) {
        if (!request->done)
            violation("dispatch routine returned a final status without completing the request");
        else if (request->returned != request->status)
            violation("dispatch routine returned a status other than the one it completed with");
    }
    return request;
}

static NTSTATUS sendAndWait(UsbPrinter &printer, const std::function<void(PIRP)> &setup) {
    auto request = sendTop(printer.top(), setup);
    wait(request);
    return request->status;
}

NTSTATUS pnp(UsbPrinter &printer, UCHAR minor) {
    // Capturing by reference is fine here: sendTop runs the callback before it sends the request.
    return sendAndWait(printer, [&](PIRP irp) {
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_PNP;
        next->MinorFunction = minor;
    });
}

NTSTATUS queryCapabilities(UsbPrinter &printer, DEVICE_CAPABILITIES &caps) {
    return sendAndWait(printer, [&](PIRP irp) {
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_PNP;
        next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
        next->Parameters.DeviceCapabilities.Capabilities = &caps;
    });
}

static NTSTATUS powerIrp(UsbPrinter &printer, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state) {
    // Kept separately because the finalizer clears request->irp; after the wait the pointer serves
    // only as a map key.
    PIRP irp = nullptr;
    auto request = sendTop(printer.top(), [&](PIRP sent) {
        irp = sent;
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(sent);
        next->MajorFunction = IRP_MJ_POWER;
        next->MinorFunction = minor;
        next->Parameters.Power.Type = type;
        next->Parameters.Power.State = state;
    });
    wait(request);
    // A request that was never released has no entry, so the lookup creates one with 0 and the
    // message reports 0 times.
    if (K().powerStarts[irp] != 1)
        violation("a power request was released for the next one " + std::to_string(K().powerStarts[irp]) +
                  " times instead of once");
    // Without this, a later IRP allocated at the same address would start with the old count.
    K().powerStarts.erase(irp);
    return request->status;
}

NTSTATUS systemPower(UsbPrinter &printer, SYSTEM_POWER_STATE state) {
    POWER_STATE ps;
    ps.SystemState = state;
    return powerIrp(printer, IRP_MN_SET_POWER, SystemPowerState, ps);
}

NTSTATUS devicePowerIrp(UsbPrinter &printer, UCHAR minor, DEVICE_POWER_STATE state) {
    POWER_STATE ps;
    ps.DeviceState = state;
    return powerIrp(printer, minor, DevicePowerState, ps);
}

NTSTATUS systemControl(UsbPrinter &printer) {
    return sendAndWait(printer, [&](PIRP irp) {
        IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_SYSTEM_CONTROL;
        irp->IoStatus.Information = 1234;
    });
}

} // namespace ntsim
