// A thread's message queue and its loop: posting (to windows of this process or of another
// process of the same machine), getting, dispatching, and the quit message.
#pragma once

#include <winapi/types.h>
#include <winapi/messages.h>

#define WM_QUIT 0x0012
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

extern "C" {
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// The next message of the calling thread (of hWnd only, and within the range, when given):
// posted messages first, WM_QUIT once the queue is empty. Waits until one comes. FALSE for
// WM_QUIT, -1 for a bad window handle.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// As GetMessage without waiting: FALSE when nothing is there.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// No keyboard here: nothing to translate.
BOOL WINAPI TranslateMessage(const MSG *lpMsg);
// Calls the window procedure of the message's window with it; 0 for a message without one.
LRESULT WINAPI DispatchMessageA(const MSG *lpMsg);
LRESULT WINAPI DispatchMessageW(const MSG *lpMsg);
// WM_QUIT with the exit code comes once the calling thread's queue is empty.
void WINAPI PostQuitMessage(int nExitCode);
}
