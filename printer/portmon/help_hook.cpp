/*
 * Keeps one registered message id for the process and one hook handle for each thread in a
 * thread-local slot. AllocateHelpHookSlot has to succeed first, because InstallHelpHook sets no
 * hook without a slot. RemoveHelpHook empties the thread's slot value, which lets a later install
 * set a hook again.
 */
#include "help_hook.h"

static volatile LONG s_helpMessage = 0;
// Thread-local slot holding the calling thread's hook handle. Slots of kernel32 rather than the
// compiler's thread-local variables: NT 4.0 gives those no storage in a library loaded at run
// time.
static DWORD s_hookSlot = TLS_OUT_OF_INDEXES;

BOOL AllocateHelpHookSlot(void) {
    s_hookSlot = TlsAlloc();
    return s_hookSlot != TLS_OUT_OF_INDEXES;
}

void FreeHelpHookSlot(void) {
    if (s_hookSlot != TLS_OUT_OF_INDEXES)
        TlsFree(s_hookSlot);
    s_hookSlot = TLS_OUT_OF_INDEXES;
}

static HHOOK ThreadHook(void) {
    return s_hookSlot == TLS_OUT_OF_INDEXES ? NULL : (HHOOK)TlsGetValue(s_hookSlot);
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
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
        return CallNextHookEx(ThreadHook(), code, wParam, lParam);
    const MSG *msg = (const MSG *)lParam;
    if (code == MSGF_DIALOGBOX && msg != NULL && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        // wParam tells the dialog which window had the key, and the TRUE below keeps the key from
        // being processed further.
        PostMessageW(TopLevelWindowOf(msg->hwnd), HelpMessageId(), (WPARAM)msg->hwnd, 0);
        return TRUE;
    }
    return FALSE;
}

void InstallHelpHook(void) {
    // Two threads may both register here: the same string yields the same id, so either store is
    // right.
    if (HelpMessageId() == 0)
        InterlockedExchange(&s_helpMessage, (LONG)RegisterWindowMessageW(WSTR("Print Manager Help Message")));
    if (s_hookSlot == TLS_OUT_OF_INDEXES || ThreadHook() != NULL)
        return; // the thread's hook is in place already
    HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, HelpHookProc, NULL, GetCurrentThreadId());
    TlsSetValue(s_hookSlot, (LPVOID)hook);
}

void RemoveHelpHook(void) {
    HHOOK hook = ThreadHook();
    if (hook != NULL) {
        UnhookWindowsHookEx(hook);
        TlsSetValue(s_hookSlot, NULL);
    }
}
