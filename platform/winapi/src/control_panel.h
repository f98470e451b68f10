// The record of the messages control-panel applets of the simulated machine were sent.
#pragma once

#include <string>

#include <windows.h>

namespace winapi_internal {

void RecordAppletCall(const std::u16string &applet, HWND owner, UINT message, LPARAM lParam1, LPARAM lParam2);
void ClearAppletCalls();

} // namespace winapi_internal
