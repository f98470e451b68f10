/*
 * Puts a device on top of the simulated printer's stack and routes its requests to whatever
 * handlers a test has set. The constructor resets the simulation, loads the driver, attaches the
 * device and publishes its interface name in link. Requests to the device then pass through one
 * dispatch routine, which finds the probe through a file-wide pointer. URBs from submit and
 * configure go straight to the printer's device below, past the handlers. The destructor removes
 * the device, lets remaining work run and unloads the driver, in that order.
 */
#include "probe_driver.h"

#include <usbdlib.h>

#include <cstring>

static ProbeDriver *current = nullptr;

static NTSTATUS NTAPI probeDispatch(PDEVICE_OBJECT, PIRP irp) {
    UCHAR major = IoGetCurrentIrpStackLocation(irp)->MajorFunction;
    if (current->handler[major])
        return current->handler[major](irp);
    return ProbeDriver::complete(irp, STATUS_SUCCESS);
}

static NTSTATUS NTAPI probeEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    for (auto &f : driver->MajorFunction)
        f = probeDispatch;
    return STATUS_SUCCESS;
}

static const GUID probeInterface = {0x1C0FFEE0, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

ProbeDriver::ProbeDriver(ULONG characteristics) {
    ntsim::reset();
    current = this;
    driver_ = ntsim::loadDriver(probeEntry);
    IoCreateDevice(driver_, 0, nullptr, FILE_DEVICE_UNKNOWN, characteristics, FALSE, &device);
    IoAttachDeviceToDeviceStack(device, printer.pdo());
    // The I/O manager lets nobody open a device created outside the driver's entry routine until
    // this flag is cleared.
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    UNICODE_STRING name{};
    IoRegisterDeviceInterface(printer.pdo(), &probeInterface, nullptr, &name);
    IoSetDeviceInterfaceState(&name, TRUE);
    // Length counts bytes and link counts UTF-16 units, hence the division. The copy is made
    // before the name is freed.
    link.assign(reinterpret_cast<const char16_t *>(name.Buffer), name.Length / sizeof(WCHAR));
    RtlFreeUnicodeString(&name);
}

ProbeDriver::~ProbeDriver() {
    remove();
    ntsim::runUntilIdle();
    ntsim::unloadDriver(driver_);
    current = nullptr;
}

void ProbeDriver::remove() {
    // The destructor calls this again after a test has removed the device itself, and then there
    // is nothing left to do.
    if (device == nullptr)
        return;
    // Handlers may capture a test's locals by reference, so they are dropped here; a later request
    // would simply complete with STATUS_SUCCESS.
    for (auto &h : handler)
        h = nullptr;
    IoDetachDevice(printer.pdo());
    IoDeleteDevice(device);
    device = nullptr;
}

NTSTATUS ProbeDriver::complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    // Returns the parameter, as the IRP may no longer be touched once it is completed.
    return status;
}

NTSTATUS ProbeDriver::submit(PURB urb) {
    KEVENT event;
    IO_STATUS_BLOCK iosb{};
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, printer.pdo(), nullptr, 0,
                                             nullptr, 0, TRUE, &event, &iosb);
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    NTSTATUS status = IoCallDriver(printer.pdo(), irp);
    // The event, the status block and usually the URB live on a stack, so a pending request is
    // waited for before returning. Its final status is then in iosb.
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
        status = iosb.Status;
    }
    return status;
}

std::vector<USBD_PIPE_INFORMATION> ProbeDriver::configure() {
    auto *config = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(printer.configDescriptor.data());
    USHORT size = 0;
    PURB urb = USBD_CreateConfigurationRequest(config, &size);
    urb->UrbSelectConfiguration.ConfigurationDescriptor = config;
    std::vector<USBD_PIPE_INFORMATION> pipes;
    if (NT_SUCCESS(submit(urb))) {
        auto &info = urb->UrbSelectConfiguration.Interface;
        // The pipes are copied out before the URB that holds them is freed. If the selection
        // fails, the caller gets an empty vector.
        pipes.assign(info.Pipes, info.Pipes + info.NumberOfPipes);
    }
    ExFreePool(urb);
    return pipes;
}
