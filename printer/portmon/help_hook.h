// F1 in the monitor's dialogs: a message-filter hook turns the key into the registered
// "Print Manager Help Message", posted to the dialog. Each thread that shows a dialog has its
// own hook, so dialogs on two spooler threads never unhook each other.
#pragma once

#include <windows.h>
#include <wstr.h>

// The thread-local slot of the hook handles, taken at process attach and given back at detach.
BOOL AllocateHelpHookSlot(void);
void FreeHelpHookSlot(void);

// Install and remove the calling thread's hook.
void InstallHelpHook(void);
void RemoveHelpHook(void);
// The registered help message id (0 before the first InstallHelpHook).
UINT HelpMessageId(void);
LRESULT CALLBACK HelpHookProc(int code, WPARAM wParam, LPARAM lParam);
// Follows the parents of a child window up to its top-level window.
HWND TopLevelWindowOf(HWND window);
