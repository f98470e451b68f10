// Security descriptors of this layer: a block that carries its DACL as SDDL text.
#pragma once

#include <string>

#include <windows.h>

namespace winapi_internal {

// "NULL" for a descriptor with a null DACL, else the DACL's SDDL text; "" when the pointer is
// not a descriptor of this layer.
std::string DescriptorText(PVOID descriptor);

} // namespace winapi_internal
