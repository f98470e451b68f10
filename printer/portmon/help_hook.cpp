#include "help_hook.h"

static volatile LONG s_helpMessage = 0;
static HHOOK s_hook = NULL;

UINT HelpMessageId(void) {
    return (UINT)InterlockedCompareExchange(&s_helpMessage, 0, 0);
}

HWND TopLevelWindowOf(HWND window) {
    while (window != NULL && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
        HWND parent = GetParent(window);
        if (parent == NULL)
            break;
        window = parent;
    }
    return window;
}

LRESULT CALLBACK HelpHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code < 0)
        return CallNextHookEx(s_hook, code, wParam, lParam);
    const MSG *msg = (const MSG *)lParam;
    if (code == MSGF_DIALOGBOX && msg != NULL && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        PostMessageW(TopLevelWindowOf(msg->hwnd), HelpMessageId(), (WPARAM)msg->hwnd, 0);
        return TRUE;
    }
    return FALSE;
}

void InstallHelpHook(void) {
    if (HelpMessageId() == 0)
        InterlockedExchange(&s_helpMessage, (LONG)RegisterWindowMessageW(WSTR("Print Manager Help Message")));
    s_hook = SetWindowsHookExW(WH_MSGFILTER, HelpHookProc, NULL, GetCurrentThreadId());
}

void RemoveHelpHook(void) {
    if (s_hook != NULL) {
        UnhookWindowsHookEx(s_hook);
        s_hook = NULL;
    }
}
