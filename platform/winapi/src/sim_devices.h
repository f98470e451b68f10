// Internal view of the simulated devices.
#pragma once

#include <memory>
#include <string>

#include <winapi_sim_devices.h>

namespace winapi_internal {

// The device an NT path names, or null.
std::shared_ptr<winapi_sim::SimDevice> DeviceAt(std::u16string_view ntPath);
void ClearDosDevices();
// The first target of a DOS device name (case ignored, one trailing colon ignored), or false.
bool FirstDosTarget(std::u16string_view name, std::u16string *target);
// The device behind a handle, or null (ERROR_INVALID_HANDLE, or ERROR_INVALID_FUNCTION for a file).
std::shared_ptr<winapi_sim::SimDevice> DeviceOfHandle(HANDLE handle);

} // namespace winapi_internal
