/* Starting the device: descriptors, configuration, pipe records and the printer's mode flags; and
 * the reverse steps for stop and remove. */
#include "jxusb9x.h"

/* Brings the printer from plugged in to ready for requests, and back. StartDevice reads the device
   descriptor, then ReadConfigurationDescriptor fetches the whole configuration and passes it to
   SelectConfiguration, which keeps a copy of the interface USBD filled in. NamePipes needs that
   copy, because the pipe records point into it. The descriptors and the interface copy belong to
   the device extension until FreeDescriptorCopies releases them, on the next start or in
   ReleaseDeviceResources. UnconfigureDevice closes the request gate and deselects the
   configuration but frees none of these copies. */
static VOID BuildDescriptorRequest(struct _URB_CONTROL_DESCRIPTOR_REQUEST *Urb, UCHAR Type, PVOID Buffer,
                                   ULONG Length) {
    RtlZeroMemory(Urb, sizeof(*Urb));
    Urb->Hdr.Length = (USHORT)sizeof(*Urb);
    Urb->Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
    Urb->TransferBufferLength = Length;
    Urb->TransferBuffer = Buffer;
    Urb->Index = 0;
    Urb->DescriptorType = Type;
    Urb->LanguageId = 0;
}

/* Frees the descriptor and interface copies of an earlier start; the pipe records pointed into them. */
static VOID FreeDescriptorCopies(PDEVICE_EXTENSION Ext) {
    ULONG i;
    for (i = 0; i < JX_PIPE_COUNT; i++)
        Ext->Pipes[i].PipeInfo = NULL;
    /* Each pointer is cleared after its free, so a second call, for example a remove after a
       failed start, frees nothing twice. */
    if (Ext->DeviceDescriptor != NULL) {
        FreePool(Ext->DeviceDescriptor);
        Ext->DeviceDescriptor = NULL;
    }
    if (Ext->InterfaceInfo != NULL) {
        FreePool(Ext->InterfaceInfo);
        Ext->InterfaceInfo = NULL;
    }
    if (Ext->ConfigurationDescriptor != NULL) {
        FreePool(Ext->ConfigurationDescriptor);
        Ext->ConfigurationDescriptor = NULL;
    }
    Ext->OpenPipeCount = 0;
}

NTSTATUS StartDevice(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    struct _URB_CONTROL_DESCRIPTOR_REQUEST *urb;
    PUSB_DEVICE_DESCRIPTOR dd;
    USHORT flags = 0;
    NTSTATUS status;

    urb = (struct _URB_CONTROL_DESCRIPTOR_REQUEST *)AllocPool(NonPagedPool, sizeof(*urb));
    dd = (PUSB_DEVICE_DESCRIPTOR)AllocPool(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR));
    /* Either allocation can fail alone, so whichever one succeeded is given back. */
    if (urb == NULL || dd == NULL) {
        if (urb != NULL)
            FreePool(urb);
        if (dd != NULL)
            FreePool(dd);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    BuildDescriptorRequest(urb, USB_DEVICE_DESCRIPTOR_TYPE, dd, sizeof(USB_DEVICE_DESCRIPTOR));
    status = CallUsbd(DeviceObject, (PURB)urb);
    FreePool(urb);
    if (!NT_SUCCESS(status)) {
        FreePool(dd);
        return status;
    }
    /* The earlier copies go only after the new device descriptor has arrived; a failed read above
       leaves them in place. From here on the extension owns dd. */
    FreeDescriptorCopies(ext);
    ext->DeviceDescriptor = dd;

    status = ReadConfigurationDescriptor(DeviceObject);
    if (!NT_SUCCESS(status))
        return status;
    /* This has to follow the configuration step, which sets the InterfaceInfo that the pipe
       records point into. */
    NamePipes(DeviceObject);

    status = VendorGetDeviceFlags(DeviceObject, &flags);
    if (NT_SUCCESS(status)) {
        /* Flags of 0x0106 give f = 0x06: bit 0x02 sets StatusOverride and the masked value 0x04
           selects mode 1. Both mode bits together, 0x0C, fall to the default, mode 0. If the
           request fails, both fields keep their previous values. */
        UCHAR f = (UCHAR)(flags & 0xFF);
        ext->StatusOverride = (f & 0x02) != 0;
        switch (f & 0x0C) {
        case 0x04:
            ext->TransferMode = 1;
            break;
        case 0x08:
            ext->TransferMode = 2;
            break;
        default:
            ext->TransferMode = 0;
            break;
        }
    }
    ext->WriteTimeoutStatus = STATUS_TIMEOUT;
    SetDevicePowerState(DeviceObject, PowerDeviceD0);
    /* Set last, so the gate opens only after the pipe records and the transfer mode are in place. */
    ext->Started = 1;
    return status;
}

/* Clears the extension's pointer as well as freeing the copy, so that FreeDescriptorCopies does
   not free it again. The URB is gone too when this returns. */
static NTSTATUS RefuseConfiguration(PDEVICE_EXTENSION Ext, PVOID Urb) {
    FreePool(Ext->ConfigurationDescriptor);
    Ext->ConfigurationDescriptor = NULL;
    FreePool(Urb);
    return STATUS_DEVICE_DATA_ERROR;
}

NTSTATUS ReadConfigurationDescriptor(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    struct _URB_CONTROL_DESCRIPTOR_REQUEST *urb;
    ULONG size = JX_CONFIG_FIRST_READ;
    BOOLEAN reread = FALSE;
    NTSTATUS status;

    urb = (struct _URB_CONTROL_DESCRIPTOR_REQUEST *)AllocPool(NonPagedPool, sizeof(*urb));
    if (urb == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    for (;;) {
        ULONG got, total;
        /* The pointer is overwritten without a look at its old value, so an earlier copy must
           already have been freed; StartDevice does that through FreeDescriptorCopies. */
        ext->ConfigurationDescriptor = (PUSB_CONFIGURATION_DESCRIPTOR)AllocPool(NonPagedPool, size);
        if (ext->ConfigurationDescriptor == NULL) {
            FreePool(urb);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        BuildDescriptorRequest(urb, USB_CONFIGURATION_DESCRIPTOR_TYPE, ext->ConfigurationDescriptor, size);
        status = CallUsbd(DeviceObject, (PURB)urb);
        if (!NT_SUCCESS(status)) {
            FreePool(ext->ConfigurationDescriptor);
            ext->ConfigurationDescriptor = NULL;
            FreePool(urb);
            return status;
        }
        /* USBD replaces the requested length in the URB with the number of bytes actually
           transferred. */
        got = urb->TransferBufferLength;
        total = ext->ConfigurationDescriptor->wTotalLength;
        /* A descriptor too short to be one, or one whose length changes between two reads, is refused:
         * the parsers below trust wTotalLength to lie inside the copy. */
        if (got < sizeof(USB_CONFIGURATION_DESCRIPTOR) || total < sizeof(USB_CONFIGURATION_DESCRIPTOR))
            return RefuseConfiguration(ext, urb);
        /* The loop ends only when the buffer has exactly the size the descriptor states. If the
           first answer says 39 and the first buffer had another size, a 39-byte buffer is read
           next, and that answer must say 39 again. There is no third read. */
        if (total == size)
            break;
        if (reread)
            return RefuseConfiguration(ext, urb);
        FreePool(ext->ConfigurationDescriptor);
        ext->ConfigurationDescriptor = NULL;
        size = total;
        reread = TRUE;
    }
    FreePool(urb);
    /* The descriptor stays with the extension even if the selection fails; the next start or the
       release frees it. */
    return SelectConfiguration(DeviceObject, ext->ConfigurationDescriptor);
}

NTSTATUS SelectConfiguration(PDEVICE_OBJECT DeviceObject, PUSB_CONFIGURATION_DESCRIPTOR Descriptor) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    PUSBD_INTERFACE_INFORMATION info;
    USHORT size = 0;
    PURB urb;
    NTSTATUS status;
    ULONG i;

    urb = USBD_CreateConfigurationRequest(Descriptor, &size);
    if (urb == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    /* The -1 arguments match any interface, so this only checks that the descriptor contains one. */
    if (USBD_ParseConfigurationDescriptorEx(Descriptor, Descriptor, -1, -1, -1, -1, -1) == NULL) {
        FreePool(urb);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    /* This points into the URB, so whatever must outlive the request has to be copied out before
       the URB is freed. */
    info = &urb->UrbSelectConfiguration.Interface;
    for (i = 0; i < info->NumberOfPipes; i++) {
        /* USBD takes the transfer limit from the request, so it has to be set before the URB is
           sent. */
        info->Pipes[i].MaximumTransferSize = JX_MAX_TRANSFER_SIZE;
        info->Pipes[i].PipeFlags = 0;
    }
    urb->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    urb->UrbHeader.Length = size;
    urb->UrbSelectConfiguration.ConfigurationDescriptor = Descriptor;
    status = CallUsbd(DeviceObject, urb);
    if (NT_SUCCESS(status)) {
        /* For 3 pipes this is the offset of Pipes plus three pipe entries. A shorter Length would
           make the copy below too small for the entries that NamePipes points at. */
        ULONG needed = (ULONG)offsetof(USBD_INTERFACE_INFORMATION, Pipes) +
                       info->NumberOfPipes * (ULONG)sizeof(USBD_PIPE_INFORMATION);
        ext->ConfigurationHandle = urb->UrbSelectConfiguration.ConfigurationHandle;
        if (info->Length < needed) {
            status = STATUS_DEVICE_DATA_ERROR;
        } else {
            ext->InterfaceInfo = (PUSBD_INTERFACE_INFORMATION)AllocPool(NonPagedPool, info->Length);
            if (ext->InterfaceInfo == NULL)
                status = STATUS_INSUFFICIENT_RESOURCES;
            else
                RtlCopyMemory(ext->InterfaceInfo, info, info->Length);
        }
    }
    /* Built by USBD, so freed here without having been counted as our allocation. */
    FreePool(urb);
    return status;
}

VOID NamePipes(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    static const WCHAR pairJx[] = JX_WSTR("\\JX");
    static const WCHAR pairPv[] = JX_WSTR("\\PV");
    static const WCHAR single[] = JX_WSTR("\\PIPEX");
    ULONG i;

    if (ext->InterfaceInfo == NULL)
        return;
    /* With fewer pipes than records, the remaining records keep the NULL PipeInfo they got from
       FreeDescriptorCopies. */
    for (i = 0; i < ext->InterfaceInfo->NumberOfPipes && i < JX_PIPE_COUNT; i++) {
        PPIPE_CONTEXT pipe = &ext->Pipes[i];
        pipe->PipeInfo = &ext->InterfaceInfo->Pipes[i];
        RtlZeroMemory(pipe->PipeName, sizeof(pipe->PipeName));
        if (i < 2) {
            RtlCopyMemory(pipe->PipeName, pairJx, sizeof(pairJx));
        } else if (i < 4) {
            RtlCopyMemory(pipe->PipeName, pairPv, sizeof(pairPv));
        } else {
            RtlCopyMemory(pipe->PipeName, single, sizeof(single));
            /* Index 5 is the X of the template, so pipe 4 becomes \PIPE4. One digit is enough
               while the index stays below 10. */
            pipe->PipeName[5] = (WCHAR)('0' + i);
        }
    }
}

NTSTATUS UnconfigureDevice(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    struct _URB_SELECT_CONFIGURATION *urb;
    NTSTATUS status;

    /* The request gate stays closed from here until the device is started again, whether or not the
     * printer takes the deconfiguration: Started goes before the pending stop that kept the gate shut. */
    ext->Started = 0;
    ext->StopPending = 0;
    urb = (struct _URB_SELECT_CONFIGURATION *)AllocPool(NonPagedPool, sizeof(*urb));
    if (urb == NULL)
        return STATUS_INSUFFICIENT_RESOURCES;
    urb->Hdr.Length = (USHORT)sizeof(*urb);
    urb->Hdr.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    /* A select request without a descriptor puts the device back into the unconfigured state. */
    urb->ConfigurationDescriptor = NULL;
    status = CallUsbd(DeviceObject, (PURB)urb);
    FreePool(urb);
    return status;
}

VOID ReleaseDeviceResources(PDEVICE_OBJECT DeviceObject) {
    PDEVICE_EXTENSION ext = (PDEVICE_EXTENSION)DeviceObject->DeviceExtension;
    if (ext->InterfaceEnabled)
        SetInterfaceEnabled(ext, FALSE);
    FreeDescriptorCopies(ext);
}
