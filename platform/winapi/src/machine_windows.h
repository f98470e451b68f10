// Top-level windows that every process of the simulated machine can reach: each gets a handle
// number that is unique on the machine (as a window handle is unique in a Windows session), is
// registered in the machine folder with the process and thread that own it, and has a mailbox
// there into which other processes post messages.
#pragma once

#include <optional>
#include <vector>

#include <windows.h>

namespace winapi_internal {

// Whether a handle value is of the machine's numbering (never an address of this process).
bool IsMachineHandle(HWND handle);

// A new machine-wide handle for a window of the calling thread; 0 when the machine folder
// cannot be written.
UINT_PTR RegisterMachineWindow(DWORD thread);
// The window is gone: its registration and mailbox are removed.
void ForgetMachineWindow(UINT_PTR handle);

struct MachineWindowOwner {
    DWORD process;
    DWORD thread;
};
// The owner of a live machine window (its process still running), or nullopt.
std::optional<MachineWindowOwner> MachineWindowOwnerOf(UINT_PTR handle);

// Appends a message to the window's mailbox; FALSE (ERROR_INVALID_WINDOW_HANDLE) when the
// window is not alive.
BOOL PostToMachineMailbox(UINT_PTR handle, UINT message, WPARAM wParam, LPARAM lParam);
// The messages that arrived in a window's mailbox since the last call, in order.
std::vector<MSG> TakeMailbox(UINT_PTR handle);

} // namespace winapi_internal
