// The USBD helpers: finding interface descriptors in a configuration descriptor and building the
// SELECT_CONFIGURATION request for its first interface. Both stay inside wTotalLength and stop at a
// descriptor whose length cannot be right.
#include "kernel.h"

#include <usbdlib.h>

#include <cstring>

namespace ntsim {

uint64_t configurationRequestsBuilt() {
    return K().configRequests;
}

// Calls fn(descriptor) for each well-formed descriptor from `start`; stops when fn returns true.
template <typename Fn>
static const uint8_t *walk(PUSB_CONFIGURATION_DESCRIPTOR config, const void *start, Fn fn) {
    const auto *base = reinterpret_cast<const uint8_t *>(config);
    const uint8_t *end = base + config->wTotalLength;
    const auto *p = static_cast<const uint8_t *>(start);
    // A start before the configuration or at its very end finds nothing, so a caller may pass the
    // position just past the last descriptor.
    if (p < base || p >= end)
        return nullptr;
    // Both the length byte and the type byte must lie inside the configuration, so a single
    // trailing byte ends the walk.
    while (p + 2 <= end) {
        uint8_t length = p[0];
        // A length of 0 would keep p in place forever. With wTotalLength 32, a 9-byte descriptor
        // at offset 25 would reach 34 and ends the walk.
        if (length < 2 || p + length > end)
            return nullptr;
        if (fn(p))
            return p;
        p += length;
    }
    return nullptr;
}

} // namespace ntsim

using namespace ntsim;

extern "C" {

// An argument of -1 matches any value. The descriptor at StartPosition is tested too, so to find
// the next match the caller must start past the previous one. The result points into the caller's
// configuration.
PUSB_INTERFACE_DESCRIPTOR NTAPI USBD_ParseConfigurationDescriptorEx(
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, PVOID StartPosition, LONG InterfaceNumber,
    LONG AlternateSetting, LONG InterfaceClass, LONG InterfaceSubClass, LONG InterfaceProtocol) {
    KernelCall call("USBD_ParseConfigurationDescriptorEx");
    auto matches = [&](const uint8_t *p) {
        // A short interface descriptor is skipped rather than ending the walk; the size check
        // keeps the field reads below inside it.
        if (p[1] != USB_INTERFACE_DESCRIPTOR_TYPE || p[0] < sizeof(USB_INTERFACE_DESCRIPTOR))
            return false;
        auto *d = reinterpret_cast<const USB_INTERFACE_DESCRIPTOR *>(p);
        return (InterfaceNumber == -1 || d->bInterfaceNumber == InterfaceNumber) &&
               (AlternateSetting == -1 || d->bAlternateSetting == AlternateSetting) &&
               (InterfaceClass == -1 || d->bInterfaceClass == InterfaceClass) &&
               (InterfaceSubClass == -1 || d->bInterfaceSubClass == InterfaceSubClass) &&
               (InterfaceProtocol == -1 || d->bInterfaceProtocol == InterfaceProtocol);
    };
    return (PUSB_INTERFACE_DESCRIPTOR)walk(ConfigurationDescriptor, StartPosition, matches);
}

// Returns null, leaving Siz unwritten, if no interface has alternate setting 0 or the pool
// allocation fails. The caller owns the returned block.
PURB NTAPI USBD_CreateConfigurationRequest(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                           PUSHORT Siz) {
    KernelCall call("USBD_CreateConfigurationRequest");
    PUSB_INTERFACE_DESCRIPTOR iface = USBD_ParseConfigurationDescriptorEx(
        ConfigurationDescriptor, ConfigurationDescriptor, -1, 0, -1, -1, -1);
    if (iface == nullptr)
        return nullptr;
    ULONG pipes = iface->bNumEndpoints;
    // The structure already holds one pipe entry, so 3 endpoints need 2 more, while 0 or 1 need
    // none; the test also keeps 0 - 1 from wrapping around.
    size_t extra = pipes > 1 ? (pipes - 1) * sizeof(USBD_PIPE_INFORMATION) : 0;
    size_t size = sizeof(struct _URB_SELECT_CONFIGURATION) + extra;
    auto *urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, size, 0x44425355));
    if (urb == nullptr)
        return nullptr;
    std::memset(urb, 0, size);
    urb->UrbHeader.Length = (USHORT)size;
    urb->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    // Only the pointer is stored, so the configuration descriptor must outlive the request.
    urb->UrbSelectConfiguration.ConfigurationDescriptor = ConfigurationDescriptor;
    USBD_INTERFACE_INFORMATION *info = &urb->UrbSelectConfiguration.Interface;
    // This length covers the interface part with its extra pipes, not the whole request as the
    // header's length does.
    info->Length = (USHORT)(sizeof(USBD_INTERFACE_INFORMATION) + extra);
    info->InterfaceNumber = iface->bInterfaceNumber;
    info->AlternateSetting = iface->bAlternateSetting;
    info->NumberOfPipes = pipes;
    for (ULONG i = 0; i < pipes; i++)
        info->Pipes[i].MaximumTransferSize = 4096;
    *Siz = (USHORT)size;
    K().configRequests++;
    return urb;
}

} // extern "C"
