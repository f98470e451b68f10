// The plug-and-play manager's requests to a driver, and what a user-mode program does through a device
// interface: open a pipe by name, read, write, send device-control requests, close.
#include "kernel.h"

#include <cstdlib>
#include <cstring>

namespace ntsim {

// The lists own raw pointers that the Kernel destructor would not free by itself, so their
// contents are released first. Rebuilding in the same storage keeps the object at its address.
void reset() {
    Kernel &k = K();
    for (auto &[p, b] : k.blocks)
        std::free(p);
    for (PMDL m : k.mdls)
        std::free(m);
    for (PIRP i : k.irps)
        std::free(i);
    for (PDEVICE_OBJECT d : k.deletedDevices)
        freeDeviceObject(d);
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
// unloadDriver releases both, and an unload routine the driver never sets stays null.
PDRIVER_OBJECT loadDriver(DRIVER_INITIALIZE *entry) {
    auto *driver =
        static_cast<PDRIVER_OBJECT>(std::calloc(1, sizeof(DRIVER_OBJECT) + sizeof(DRIVER_EXTENSION)));
    driver->DriverExtension = reinterpret_cast<PDRIVER_EXTENSION>(driver + 1);
    driver->DriverExtension->DriverObject = driver;
    static WCHAR path[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\JXUSB9X";
    // Both lengths are in bytes; Length leaves out the terminating null and MaximumLength includes
    // it.
    UNICODE_STRING registry{(USHORT)(sizeof(path) - sizeof(WCHAR)), (USHORT)sizeof(path), path};
    if (!NT_SUCCESS(entry(driver, &registry)))
        violation("driver entry failed");
    return driver;
}

// The driver's devices must be gone before this call. The driver pointer is invalid afterwards.
void unloadDriver(PDRIVER_OBJECT driver) {
    if (driver->DeviceObject != nullptr)
        violation("driver unloaded while it still has devices");
    if (driver->DriverUnload != nullptr)
        driver->DriverUnload(driver);
    std::free(driver);
}

// The driver's entry routine must have filled in AddDevice, which is called directly here.
NTSTATUS addDevice(PDRIVER_OBJECT driver, UsbPrinter &printer) {
    return driver->DriverExtension->AddDevice(driver, printer.pdo());
}

// Completion happens inside the work that runOne executes. If runOne returns false first, the
// function gives up and the request is still not done on return.
void wait(const RequestPtr &request) {
    while (!request->done) {
        if (!runOne(UINT64_MAX)) {
            violation("a request that can never complete");
            return;
        }
    }
}

// Sends a request from the top of the stack and runs the machine until it is back.
static RequestPtr sendTop(PDEVICE_OBJECT top, const std::function<void(PIRP)> &setup,
                          PFILE_OBJECT file = nullptr, PMDL mdl = nullptr, RequestPtr request = nullptr) {
    // ioctlAsync passes its own request because the system buffer must be filled before sending;
    // other callers get a fresh one.
    if (!request)
        request = std::make_shared<Request>();
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    request->irp = irp;
    irp->MdlAddress = mdl;
    // A driver that does not handle a plug-and-play request passes it down with its status
    // untouched, so this value comes back when nobody handled it.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    irp->Tail.Overlay.OriginalFileObject = file;
    // The sender fills the next stack location because IofCallDriver makes that one current for
    // the top driver. setup runs after these defaults and can override them.
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->FileObject = file;
    setup(irp);
    // Must be registered before IofCallDriver, since the driver may complete the request inside
    // that call. The captured shared pointer keeps the request alive even if the caller drops its
    // own.
    K().finalizers[irp] = [r = request](PIRP done) {
        {
            r->done = true;
            r->status = done->IoStatus.Status;
            r->information = done->IoStatus.Information;
            // Only device-control requests with an output buffer set userOut. If the driver
            // reports 12 bytes for an 8-byte buffer, that is a violation and the copy is limited
            // to 8.
            if (r->userOut != nullptr) {
                if (r->information > r->outLength)
                    violation("driver returned more bytes than the output buffer holds");
                std::memcpy(r->userOut, r->systemBuffer.data(), std::min(r->information, r->outLength));
            }
            // Cleared because the IRP is freed just below, while the request may live on in the
            // caller's hands.
            r->irp = nullptr;
        }
        if (done->MdlAddress != nullptr)
            IoFreeMdl(done->MdlAddress);
        IoFreeIrp(done);
    };
    request->returned = IofCallDriver(top, irp);
    // STATUS_PENDING leaves the outcome open, and wait() collects it later. Any other value
    // requires that completion has already happened, with the same status.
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
    return sendAndWait(printer, [&](PIRP irp) {
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_PNP;
        next->MinorFunction = minor;
    });
}

// The driver writes straight into caps, which the caller keeps alive while this function waits.
NTSTATUS queryCapabilities(UsbPrinter &printer, DEVICE_CAPABILITIES &caps) {
    return sendAndWait(printer, [&](PIRP irp) {
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_PNP;
        next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
        next->Parameters.DeviceCapabilities.Capabilities = &caps;
    });
}

// Besides the status, this checks that the driver released the power request exactly once; a count
// of 0 or 2 is a violation.
static NTSTATUS powerIrp(UsbPrinter &printer, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state) {
    PIRP irp = nullptr;
    auto request = sendTop(printer.top(), [&](PIRP sent) {
        // setup runs inside sendTop, so irp is set before the wait. After completion the pointer
        // is freed memory and serves only as a key in powerStarts.
        irp = sent;
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(sent);
        next->MajorFunction = IRP_MJ_POWER;
        next->MinorFunction = minor;
        next->Parameters.Power.Type = type;
        next->Parameters.Power.State = state;
    });
    wait(request);
    if (K().powerStarts[irp] != 1)
        violation("a power request was released for the next one " + std::to_string(K().powerStarts[irp]) +
                  " times instead of once");
    // A later IRP may get the same address, so the old count must not remain. The lookup above
    // also inserts a zero entry when there was none.
    K().powerStarts.erase(irp);
    return request->status;
}

NTSTATUS systemPower(UsbPrinter &printer, SYSTEM_POWER_STATE state) {
    // POWER_STATE is a union, so the member set here must agree with the type passed to powerIrp.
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

// ---- files ----

File::~File() {
    // Destroying an open file sends a close request and runs the machine, so it has to happen
    // while the device still exists, before reset().
    close();
}

// Any file already open is closed first. The first enabled interface whose link is a prefix of
// path decides the result, even if its create request fails; the rest of path becomes the file
// name.
NTSTATUS File::open(const std::u16string &path) {
    close();
    for (auto &i : K().interfaces) {
        if (!i.enabled || path.compare(0, i.link.size(), i.link) != 0)
            continue;
        name_ = path.substr(i.link.size());
        device_ = topOf(i.pdo);
        file_ = static_cast<PFILE_OBJECT>(std::calloc(1, sizeof(FILE_OBJECT)));
        file_->DeviceObject = device_;
        // The file object points into name_, which must stay unchanged while the file is open.
        // Lengths are in bytes, so a 7-character name gives 14.
        file_->FileName.Buffer = reinterpret_cast<PWSTR>(name_.data());
        file_->FileName.Length = (USHORT)(name_.size() * sizeof(WCHAR));
        file_->FileName.MaximumLength = file_->FileName.Length;
        auto request = sendTop(
            device_, [](PIRP irp) { IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_CREATE; }, file_);
        wait(request);
        // A failed create gets no close request; clearing file_ makes a later close() do nothing.
        if (!NT_SUCCESS(request->status)) {
            std::free(file_);
            file_ = nullptr;
            device_ = nullptr;
        } else {
            device_->ReferenceCount++;
        }
        return request->status;
    }
    return (NTSTATUS)0xC0000034; // STATUS_OBJECT_NAME_NOT_FOUND
}

void File::close() {
    if (file_ == nullptr)
        return;
    // The file object is freed only after the wait, because the request refers to it.
    auto request = sendTop(
        device_, [](PIRP irp) { IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_CLOSE; }, file_);
    wait(request);
    // A device deleted while files were open waits in deletedDevices, and the last close frees it.
    // A device that was not deleted is left alone.
    if (--device_->ReferenceCount == 0 && K().deletedDevices.erase(device_))
        freeDeviceObject(device_);
    std::free(file_);
    file_ = nullptr;
    device_ = nullptr;
}

// The buffer is not copied, so it must stay valid until the request completes. A zero length sends
// no MDL.
RequestPtr File::send(UCHAR major, void *buffer, uint32_t length) {
    PMDL mdl = nullptr;
    if (length != 0) {
        // A configured MDL failure is meant for the driver's allocations, so it is set aside for
        // this one and then restored.
        auto saved = K().mdlFailure;
        K().mdlFailure = nullptr; // the I/O manager's own MDL for the caller's buffer
        mdl = IoAllocateMdl(buffer, length, FALSE, FALSE, nullptr);
        K().mdlFailure = saved;
        mdl->MdlFlags |= MDL_PAGES_LOCKED;
    }
    return sendTop(
        device_,
        [&](PIRP irp) {
            PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
            next->MajorFunction = major;
            // Read and write parameters both begin with Length in the same union, so this
            // assignment serves writes too.
            next->Parameters.Read.Length = length;
            irp->UserBuffer = buffer;
        },
        file_, mdl);
}

RequestPtr File::readAsync(void *buffer, uint32_t length) {
    return send(IRP_MJ_READ, buffer, length);
}

RequestPtr File::writeAsync(const void *buffer, uint32_t length) {
    return send(IRP_MJ_WRITE, const_cast<void *>(buffer), length);
}

// Input and output share one system buffer: with 4 bytes in and 16 out it has 16 bytes, the first
// 4 from the caller and the rest 0xEE. The input is copied before sending, but out must stay valid
// until completion.
RequestPtr File::ioctlAsync(uint32_t code, const void *in, uint32_t inLength, void *out, uint32_t outLength) {
    auto request = std::make_shared<Request>();
    request->systemBuffer.assign(std::max(inLength, outLength), 0xEE);
    if (inLength)
        std::memcpy(request->systemBuffer.data(), in, inLength);
    // With no output length the pointer stays null, which makes the finalizer skip both the size
    // check and the copy.
    request->userOut = outLength ? out : nullptr;
    request->outLength = outLength;
    return sendTop(
        device_,
        [&](PIRP irp) {
            PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
            next->MajorFunction = IRP_MJ_DEVICE_CONTROL;
            next->Parameters.DeviceIoControl.IoControlCode = code;
            next->Parameters.DeviceIoControl.InputBufferLength = inLength;
            next->Parameters.DeviceIoControl.OutputBufferLength = outLength;
            irp->AssociatedIrp.SystemBuffer =
                request->systemBuffer.empty() ? nullptr : request->systemBuffer.data();
        },
        file_, nullptr, request);
}

// The byte count is stored whatever the status, so got is written for a failed read as well.
NTSTATUS File::read(void *buffer, uint32_t length, size_t *got) {
    auto r = readAsync(buffer, length);
    wait(r);
    if (got != nullptr)
        *got = r->information;
    return r->status;
}

NTSTATUS File::write(const void *buffer, uint32_t length, size_t *done) {
    auto r = writeAsync(buffer, length);
    wait(r);
    if (done != nullptr)
        *done = r->information;
    return r->status;
}

NTSTATUS File::ioctl(uint32_t code, const void *in, uint32_t inLength, void *out, uint32_t outLength,
                     size_t *got) {
    auto r = ioctlAsync(code, in, inLength, out, outLength);
    wait(r);
    if (got != nullptr)
        *got = r->information;
    return r->status;
}

} // namespace ntsim
