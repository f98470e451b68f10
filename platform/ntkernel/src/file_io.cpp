// What a user-mode program does through a device interface, as the I/O manager carries it out: open a
// name below the device (checked against the device's security when the device asks for it), read, write
// and device-control requests with the buffers their method asks for and the access they need on the
// handle, and the close that reaches the driver once the handle is closed and its last request is done.
#include "kernel.h"

#include <cstdlib>
#include <cstring>

namespace ntsim {

struct File::Open {
    PFILE_OBJECT file = nullptr;
    PDEVICE_OBJECT device = nullptr;
    std::u16string name;
    ACCESS_MASK granted = 0;
    int requests = 0; // in progress
    bool handleClosed = false;
};

static ACCESS_MASK mapGeneric(ACCESS_MASK access) {
    ACCESS_MASK mapped = access & 0x0FFFFFFF;
    if (access & kGenericRead)
        mapped |= kFileGenericRead;
    if (access & kGenericWrite)
        mapped |= kFileGenericWrite;
    if (access & 0x10000000) // GENERIC_ALL
        mapped |= kFileAllAccess;
    return mapped;
}

static bool stackAsksForSecureOpen(PDEVICE_OBJECT pdo) {
    for (PDEVICE_OBJECT d = pdo; d != nullptr; d = d->AttachedDevice) {
        if (d->Characteristics & FILE_DEVICE_SECURE_OPEN)
            return true;
    }
    return false;
}

// IRP_MJ_CLOSE: the file object's last reference is gone. The I/O manager waits for the driver and lets
// go of the device object only when the driver's close routine has returned.
static void sendClose(const std::shared_ptr<File::Open> &open) {
    wait(sendTop(
        open->device, [](PIRP irp) { IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_CLOSE; },
        open->file));
    dereferenceDevice(open->device);
    std::free(open->file);
    open->file = nullptr;
}

static void requestDone(const std::shared_ptr<File::Open> &open) {
    if (--open->requests == 0 && open->handleClosed)
        K().passiveCalls.push_back([open] { sendClose(open); });
}

// The I/O manager's own MDL for a caller's buffer, its pages locked for `access`: injected MDL failures are
// the driver's, not this one's.
static PMDL lockCallerBuffer(void *buffer, uint32_t length, int access) {
    auto saved = K().mdlFailure;
    K().mdlFailure = nullptr;
    PMDL mdl = IoAllocateMdl(buffer, length, FALSE, FALSE, nullptr);
    K().mdlFailure = saved;
    lockPages(mdl, access);
    return mdl;
}

// Sends a request on the handle's file object; the request keeps the file object until it is back.
static RequestPtr sendOnHandle(const std::shared_ptr<File::Open> &open,
                               const std::function<void(PIRP)> &setup, PMDL mdl, RequestPtr request,
                               std::function<void(PIRP)> finish) {
    open->requests++;
    return sendTop(open->device, setup, open->file, mdl, std::move(request),
                   [open, finish = std::move(finish)](PIRP done) {
                       finish(done);
                       requestDone(open);
                   });
}

static RequestPtr refused(NTSTATUS status) {
    auto request = std::make_shared<Request>();
    request->done = true;
    request->returned = request->status = status;
    return request;
}

File::~File() {
    close();
}

PFILE_OBJECT File::fileObject() const {
    return open_ ? open_->file : nullptr;
}

NTSTATUS File::open(const std::u16string &path, ACCESS_MASK access, Account account) {
    close();
    for (auto &i : K().interfaces) {
        if (!i.enabled || path.compare(0, i.link.size(), i.link) != 0)
            continue;
        auto o = std::make_shared<Open>();
        o->name = path.substr(i.link.size());
        o->device = topOf(i.pdo);
        o->granted = mapGeneric(access);
        // A name below the device is the driver's namespace: the device's security applies to it only
        // when the device says so.
        if (o->name.empty() || stackAsksForSecureOpen(i.pdo)) {
            UsbPrinter *printer = printerOfPdo(i.pdo);
            ACCESS_MASK allowed = printer != nullptr ? printer->openAccess[account] : kFileAllAccess;
            if ((o->granted & ~allowed) != 0)
                return STATUS_ACCESS_DENIED;
        }
        o->file = static_cast<PFILE_OBJECT>(std::calloc(1, sizeof(FILE_OBJECT)));
        o->file->DeviceObject = o->device;
        o->file->FileName.Buffer = reinterpret_cast<PWSTR>(o->name.data());
        o->file->FileName.Length = (USHORT)(o->name.size() * sizeof(WCHAR));
        o->file->FileName.MaximumLength = o->file->FileName.Length;
        IO_SECURITY_CONTEXT security{};
        security.DesiredAccess = o->granted;
        auto request = sendTop(
            o->device,
            [&](PIRP irp) {
                PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
                next->MajorFunction = IRP_MJ_CREATE;
                next->Parameters.Create.SecurityContext = &security;
            },
            o->file);
        wait(request);
        if (!NT_SUCCESS(request->status)) {
            std::free(o->file);
            return request->status;
        }
        o->device->ReferenceCount++;
        open_ = std::move(o);
        return request->status;
    }
    return (NTSTATUS)0xC0000034; // STATUS_OBJECT_NAME_NOT_FOUND
}

void File::close() {
    if (!open_)
        return;
    auto o = std::move(open_);
    o->handleClosed = true;
    if (o->requests == 0)
        sendClose(o);
}

RequestPtr File::send(UCHAR major, void *buffer, uint32_t length) {
    if (!open_)
        return refused(STATUS_INVALID_HANDLE);
    ACCESS_MASK needed = major == IRP_MJ_WRITE ? FILE_WRITE_DATA : FILE_READ_DATA;
    if ((open_->granted & needed) == 0)
        return refused(STATUS_ACCESS_DENIED);
    // A write only reads the caller's buffer: its pages are locked for read access.
    PMDL mdl = length != 0
                   ? lockCallerBuffer(buffer, length, major == IRP_MJ_WRITE ? IoReadAccess : IoWriteAccess)
                   : nullptr;
    std::vector<uint8_t> before;
    if (major == IRP_MJ_WRITE && length != 0)
        before.assign(static_cast<uint8_t *>(buffer), static_cast<uint8_t *>(buffer) + length);
    return sendOnHandle(
        open_,
        [&](PIRP irp) {
            PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
            next->MajorFunction = major;
            next->Parameters.Read.Length = length;
            irp->UserBuffer = buffer;
        },
        mdl, nullptr,
        [buffer, length, before = std::move(before)](PIRP done) {
            if (done->IoStatus.Information > length)
                violation("driver reported more bytes than the caller's buffer holds");
            if (!before.empty() && std::memcmp(before.data(), buffer, length) != 0)
                violation("the driver changed the caller's buffer of a write request");
        });
}

RequestPtr File::readAsync(void *buffer, uint32_t length) {
    return send(IRP_MJ_READ, buffer, length);
}

RequestPtr File::writeAsync(const void *buffer, uint32_t length) {
    return send(IRP_MJ_WRITE, const_cast<void *>(buffer), length);
}

RequestPtr File::ioctlAsync(uint32_t code, const void *in, uint32_t inLength, void *out, uint32_t outLength) {
    if (!open_)
        return refused(STATUS_INVALID_HANDLE);
    // The code says which access it needs on the handle and how its buffers are passed.
    ACCESS_MASK needed = 0;
    if (code & (FILE_READ_ACCESS << 14))
        needed |= FILE_READ_DATA;
    if (code & (FILE_WRITE_ACCESS << 14))
        needed |= FILE_WRITE_DATA;
    if ((open_->granted & needed) != needed)
        return refused(STATUS_ACCESS_DENIED);
    uint32_t method = code & 3;
    auto request = std::make_shared<Request>();
    PMDL mdl = nullptr;
    if (method == METHOD_BUFFERED) {
        request->systemBuffer.assign(std::max(inLength, outLength), 0xEE);
        if (inLength)
            std::memcpy(request->systemBuffer.data(), in, inLength);
    } else if (method == METHOD_IN_DIRECT || method == METHOD_OUT_DIRECT) {
        request->systemBuffer.assign(inLength, 0xEE);
        if (inLength)
            std::memcpy(request->systemBuffer.data(), in, inLength);
        if (outLength != 0)
            mdl = lockCallerBuffer(out, outLength, method == METHOD_IN_DIRECT ? IoReadAccess : IoWriteAccess);
    }
    request->userOut = method == METHOD_BUFFERED && outLength ? out : nullptr;
    request->outLength = outLength;
    return sendOnHandle(
        open_,
        [&](PIRP irp) {
            PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
            next->MajorFunction = IRP_MJ_DEVICE_CONTROL;
            next->Parameters.DeviceIoControl.IoControlCode = code;
            next->Parameters.DeviceIoControl.InputBufferLength = inLength;
            next->Parameters.DeviceIoControl.OutputBufferLength = outLength;
            if (method == METHOD_NEITHER) {
                next->Parameters.DeviceIoControl.Type3InputBuffer = const_cast<void *>(in);
                irp->UserBuffer = out;
            } else {
                irp->AssociatedIrp.SystemBuffer =
                    request->systemBuffer.empty() ? nullptr : request->systemBuffer.data();
            }
        },
        mdl, request,
        [r = request.get()](PIRP done) {
            if (done->IoStatus.Information > r->outLength)
                violation("driver returned more bytes than the output buffer holds");
            if (r->userOut != nullptr)
                std::memcpy(r->userOut, r->systemBuffer.data(), std::min(r->information, r->outLength));
        });
}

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
