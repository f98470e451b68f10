/* The USBD helper routines that build configuration requests and walk configuration descriptors. */
#ifndef QVX_NTKERNEL_USBDLIB_H
#define QVX_NTKERNEL_USBDLIB_H

#include <usbdi.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds a SELECT_CONFIGURATION request for the configuration's first interface (alternate setting 0)
 * in pool memory; *Siz receives its length. Null when the descriptor holds no usable interface. */
PURB NTAPI USBD_CreateConfigurationRequest(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                           PUSHORT Siz);

/* The first interface descriptor at or after StartPosition that matches every criterion other than -1. */
PUSB_INTERFACE_DESCRIPTOR NTAPI USBD_ParseConfigurationDescriptorEx(
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, PVOID StartPosition, LONG InterfaceNumber,
    LONG AlternateSetting, LONG InterfaceClass, LONG InterfaceSubClass, LONG InterfaceProtocol);

#ifdef __cplusplus
}
#endif

#endif
