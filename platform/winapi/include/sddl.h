// Security descriptors written in the security descriptor definition language.
#pragma once

#include <windows.h>

#define SDDL_REVISION_1 1

extern "C" {
// Understands the DACL form "D:" followed by allow entries "(A;;<mask>;;;<SY|BA|WD>)", with the
// mask in hexadecimal (0x...). The descriptor is freed with LocalFree.
BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR *SecurityDescriptor,
                                                                 ULONG *SecurityDescriptorSize);
}
