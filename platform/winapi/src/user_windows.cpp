// The windows of the headless user interface: the table of live windows, what a program asks of
// a window, and how a sent message reaches a control's procedure or a dialog's.
#include <algorithm>
#include <set>

#include <unistd.h>

#include "machine_windows.h"
#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

// A function-local static, so the set exists at the first call even when that comes while other
// globals are still being built. Users take UserLock around it.
std::set<Window *> &Live() {
    static std::set<Window *> live;
    return live;
}

// Windows of other processes: the desktop, and a top-level window of the printing client's
// user interface that owns the dialogs the spooler shows for it.
constexpr DWORD kDesktopThread = 0x0A0C;
constexpr DWORD kApplicationThread = 0x0B14;
// Reported by GetWindowThreadProcessId for both windows below; every other window that W finds
// there gets the real getpid().
constexpr DWORD kOtherProcess = 0x0B10;
Window desktop = [] {
    Window w;
    w.thread = kDesktopThread;
    return w;
}();
Window application = [] {
    Window w;
    w.thread = kApplicationThread;
    w.text = u"Printers";
    return w;
}();

// The two static windows are known by their address, not by an entry in Live. W accepts them, but
// Dispatch answers 0 for them and PostMessageW refuses them, as no procedure here stands behind
// them.
bool OfAnotherProcess(const Window *w) {
    return w == &desktop || w == &application;
}

// Messages whose answer is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    return message == WM_INITDIALOG || message == WM_CTLCOLORLISTBOX ||
           (message >= 0x0132 && message <= 0x0138);
}

// What the dialog manager does with a message the dialog procedure left alone.
LRESULT DefaultDialogAnswer(Window *dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs only after the procedure returned 0 for a message that AnswersDirectly does not claim.
    // A message without a case here is answered 0.
    switch (message) {
    case WM_GETFONT:
        return (LRESULT)dialog->font;
    case WM_CLOSE: {
        Window *cancel = Child(dialog, IDCANCEL);
        // Closing acts as a press of Cancel, so a disabled Cancel button blocks it. A dialog
        // without such a button still gets the IDCANCEL command, with a null control, so that its
        // procedure can end it.
        if (cancel == nullptr || IsEnabled(cancel))
            Dispatch(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)H(cancel));
        return 0;
    }
    case WM_HELP:
        // A child dialog (a page) passes help on to its parent.
        if ((dialog->style & WS_CHILD) && dialog->parent != nullptr)
            return Dispatch(dialog->parent, message, wParam, lParam);
        return 0;
    }
    return 0;
}

} // namespace

namespace winapi_internal {

// Recursive because one thread takes it again while holding it: Adopt locks once more for each
// child it visits.
std::recursive_mutex &UserLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Turns a handle into its window, or gives nullptr with the last error set. An ordinary handle is
// the window's address; it is only compared with known addresses and not dereferenced first, so a
// handle to a destroyed window is turned down without touching freed memory.
Window *W(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    // Machine handles are not addresses and must be sorted out before the cast below.
    if (IsMachineHandle(h)) {
        if (Window *mine = MachineWindow(h))
            return mine;
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return nullptr;
    }
    Window *w = reinterpret_cast<Window *>(h);
    if (OfAnotherProcess(w) || Live().count(w))
        return w;
    SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
    return nullptr;
}

Window *Desktop() {
    return &desktop;
}

Window *Application() {
    return &application;
}

// Enters a whole tree, parent first. Until then W rejects the handles of these windows, so calls
// made with them fail.
void Adopt(Window *w) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Live().insert(w);
    for (Window *c : w->children)
        Adopt(c);
}

// The window hears of its end before its children do, and all of them are still in Live then, so a
// procedure can read its controls during WM_DESTROY. The lock is taken only after the procedures
// have run. The window is deleted here, so no pointer to it may be used afterwards.
void Destroy(Window *w) {
    if (w->proc != nullptr)
        w->proc(H(w), WM_DESTROY, 0, 0);
    else if (w->wndProc != nullptr)
        SendDestroyMessages(w);
    for (Window *c : w->children)
        Destroy(c);
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Live().erase(w);
    // The machine handle has to go before the delete, or it would still lead to a freed window.
    if (w->machineHandle != 0)
        ForgetMachineWindow(w->machineHandle);
    delete w;
}

// Looks at direct children only; with duplicate ids the first in the list wins. It sets no error,
// GetDlgItem does that.
Window *Child(Window *w, int id) {
    for (Window *c : w->children) {
        if (c->id == id)
            return c;
    }
    return nullptr;
}

// Climbs as long as the window is a WS_CHILD, so a control on a disabled page counts as disabled.
// The climb ends at the first window that is not a child: a disabled owner of a dialog does not
// matter.
bool IsEnabled(const Window *w) {
    for (; w != nullptr; w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        if (w->style & WS_DISABLED)
            return false;
    }
    return true;
}

bool IsVisible(const Window *w) {
    for (; w != nullptr; w = (w->style & WS_CHILD) ? w->parent : nullptr) {
        if (!(w->style & WS_VISIBLE))
            return false;
    }
    return true;
}

// Delivers a message at once, on the caller's thread, and returns its answer. A window with its
// own wndProc gets everything raw. For the others the font and text messages are answered first,
// then a control goes to classProc and a dialog to proc, with DefaultDialogAnswer as the last
// resort.
LRESULT Dispatch(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (w == nullptr || OfAnotherProcess(w))
        return 0;
    if (w->wndProc != nullptr)
        return w->wndProc(H(w), message, wParam, lParam);
    switch (message) {
    case WM_SETFONT:
        w->font = (HFONT)wParam;
        return 0;
    case WM_GETTEXTLENGTH:
        return (LRESULT)w->text.size();
    case WM_GETTEXT: {
        // The room includes the terminator: for "Printers" and a room of 5, n is 4, "Prin" and a
        // zero are written and 4 is returned. A room of 1 yields just the terminator.
        int max = (int)wParam;
        LPWSTR out = reinterpret_cast<LPWSTR>(lParam);
        if (max <= 0 || out == nullptr)
            return 0;
        int n = std::min((int)w->text.size(), max - 1);
        std::copy(w->text.begin(), w->text.begin() + n, out);
        out[n] = 0;
        return n;
    }
    }
    if (w->classProc != nullptr)
        return w->classProc(w, message, wParam, lParam);
    if (w->proc == nullptr)
        return message == WM_GETFONT ? (LRESULT)w->font : 0;
    // Reached for dialogs only; a control's classProc has already taken WM_SETTEXT above. A null
    // text empties the title.
    if (message == WM_SETTEXT) {
        w->text = lParam ? std::u16string(View(reinterpret_cast<LPCWSTR>(lParam))) : u"";
        return TRUE;
    }
    // Cleared so that a procedure which handles the message without setting DWLP_MSGRESULT answers
    // 0, not the result of an earlier message.
    w->msgResult = 0;
    INT_PTR handled = w->proc(H(w), message, wParam, lParam);
    if (AnswersDirectly(message))
        return handled;
    if (handled)
        return w->msgResult;
    return DefaultDialogAnswer(w, message, wParam, lParam);
}

// The parent gets the control's id in the low word and the code in the high word, and has dealt
// with it before this returns. A window without WS_CHILD notifies nobody, even if it has an owner
// in parent.
void NotifyParent(Window *control, WORD code) {
    if (control->parent != nullptr && (control->style & WS_CHILD))
        Dispatch(control->parent, WM_COMMAND, MAKEWPARAM(control->id, code), (LPARAM)H(control));
}

} // namespace winapi_internal

extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch(W(hWnd), Msg, wParam, lParam);
}

extern "C" BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Tested before W, which would reject a null handle; here null is a valid target that
    // PostToQueue deals with.
    if (hWnd == nullptr || IsMachineHandle(hWnd))
        return PostToQueue(hWnd, Msg, wParam, lParam);
    Window *w = W(hWnd);
    if (!w || OfAnotherProcess(w))
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    // Posted messages wait at the outermost window of the child chain, so one list keeps the order
    // for a dialog and all its controls. The entry still names the window it was posted to.
    Window *top = w;
    while ((top->style & WS_CHILD) && top->parent != nullptr)
        top = top->parent;
    top->posted.push_back(MSG{hWnd, Msg, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

extern "C" HWND WINAPI GetParent(HWND hWnd) {
    Window *w = W(hWnd);
    // A window placed directly on the desktop is reported as having no parent.
    return w && w->parent != &desktop ? H(w->parent) : nullptr;
}

extern "C" LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
    Window *w = W(hWnd);
    if (!w)
        return 0;
    if (nIndex == GWL_STYLE)
        return (LONG)w->style;
    if (nIndex == GWL_ID)
        return w->id;
    return 0;
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
    Window *w = W(hWnd);
    if (!w)
        return 0;
    switch (nIndex) {
    case GWLP_USERDATA:
        return w->userData;
    case DWLP_USER:
        return w->dialogUser;
    case DWLP_MSGRESULT:
        return w->proc ? w->msgResult : 0;
    }
    // Style and id are served by the 32-bit call, which answers 0 for an index it does not know.
    return GetWindowLongW(hWnd, nIndex);
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window *w = W(hWnd);
    if (!w)
        return 0;
    // A slot that stays null means the index does not exist for this window: the two DWLP_ slots
    // belong to windows with a dialog procedure only. Style is held as a DWORD, so it cannot go
    // through the slot and returns its old value directly.
    LONG_PTR *slot = nullptr;
    LONG_PTR style = (LONG_PTR)w->style;
    switch (nIndex) {
    case GWLP_USERDATA:
        slot = &w->userData;
        break;
    case DWLP_USER:
        slot = w->proc ? &w->dialogUser : nullptr;
        break;
    case DWLP_MSGRESULT:
        slot = w->proc ? &w->msgResult : nullptr;
        break;
    case GWL_STYLE:
        w->style = (DWORD)dwNewLong;
        return style;
    }
    if (slot == nullptr) {
        SetLastError(1413); // ERROR_INVALID_INDEX
        return 0;
    }
    LONG_PTR old = *slot;
    *slot = dwNewLong;
    return old;
}

extern "C" BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    // The handle is checked first so that a bad one gives FALSE; otherwise the result is whatever
    // the window answers to WM_SETTEXT.
    return W(hWnd) ? (BOOL)SendMessageW(hWnd, WM_SETTEXT, 0, (LPARAM)lpString) : FALSE;
}

extern "C" int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    return W(hWnd) ? (int)SendMessageW(hWnd, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString) : 0;
}

extern "C" BOOL WINAPI BringWindowToTop(HWND hWnd) {
    return W(hWnd) != nullptr;
}
extern "C" HWND WINAPI SetFocus(HWND hWnd) {
    return W(hWnd) ? hWnd : nullptr;
}
extern "C" HWND WINAPI GetFocus() {
    return nullptr;
}
extern "C" HWND WINAPI GetDesktopWindow() {
    return H(&desktop);
}
extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    // A machine handle without a window in this process may belong to another one. It is looked up
    // among the owners before W, which would call it invalid.
    if (IsMachineHandle(hWnd) && MachineWindow(hWnd) == nullptr) {
        auto owner = MachineWindowOwnerOf((UINT_PTR)hWnd);
        if (!owner) {
            SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
            return 0;
        }
        if (lpdwProcessId)
            *lpdwProcessId = owner->process;
        return owner->thread;
    }
    Window *w = W(hWnd);
    if (!w)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = OfAnotherProcess(w) ? kOtherProcess : (DWORD)getpid();
    return w->thread;
}
extern "C" BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    return W(hWnd) != nullptr && W(hWnd) != &desktop;
}
extern "C" BOOL WINAPI IsWindow(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    if (IsMachineHandle(hWnd))
        return MachineWindow(hWnd) != nullptr || MachineWindowOwnerOf((UINT_PTR)hWnd) ? TRUE : FALSE;
    return Live().count(reinterpret_cast<Window *>(hWnd)) ? TRUE : FALSE;
}

// Sets or clears one style bit of a window; whether it was set.
static BOOL SwitchStyle(HWND hWnd, DWORD bit, bool set) {
    Window *w = W(hWnd);
    if (!w)
        return FALSE;
    BOOL was = (w->style & bit) ? TRUE : FALSE;
    if (set)
        w->style |= bit;
    else
        w->style &= ~bit;
    return was;
}

extern "C" BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    // The bit means disabled, hence the negation, and the result is TRUE when the window was
    // disabled before. ShowWindow likewise returns whether the window was visible.
    return SwitchStyle(hWnd, WS_DISABLED, !bEnable);
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    Window *w = W(hWnd);
    // Only the window's own bit counts here; IsEnabled also asks the parents.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    return SwitchStyle(hWnd, WS_VISIBLE, nCmdShow != SW_HIDE);
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hWnd) {
    Window *w = W(hWnd);
    return w && IsVisible(w) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    Window *w = W(hWnd);
    if (!w || lpRect == nullptr)
        return FALSE;
    *lpRect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window *w = W(hDlg);
    if (!w)
        return nullptr;
    // A bad dialog handle leaves the error set by W, a missing control sets its own, so callers
    // can tell the two apart.
    Window *c = Child(w, nIDDlgItem);
    if (c == nullptr)
        SetLastError(1421); // ERROR_CONTROL_ID_NOT_FOUND
    return H(c);
}

extern "C" int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window *w = W(hWnd);
    return w && (w->style & WS_CHILD) ? w->id : 0;
}

extern "C" BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

extern "C" UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        // Without the control the caller still gets an empty string, provided there is room for
        // the terminator.
        if (cchMax > 0)
            lpString[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextW(item, lpString, cchMax);
}

extern "C" LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                              LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

// Leading blanks, a minus sign when signed, then decimal digits up to the first other
// character; no digit at all, or a value out of range, is no number.
extern "C" UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned) {
    if (lpTranslated)
        *lpTranslated = FALSE;
    WCHAR text[64];
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return 0;
    GetWindowTextW(item, text, 64);
    std::u16string_view s = View(text);
    size_t i = 0;
    while (i < s.size() && s[i] == u' ')
        i++;
    bool negative = false;
    if (bSigned && i < s.size() && s[i] == u'-') {
        negative = true;
        i++;
    }
    size_t start = i;
    uint64_t value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; i++) {
        value = value * 10 + (uint64_t)(s[i] - u'0');
        // Checked at every digit, so value cannot wrap however long the text is: 4294967295
        // passes, 4294967296 ends the call with lpTranslated still FALSE.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    // Signed numbers run from -2147483648 to 2147483647, so the limit depends on the sign.
    if (i == start || (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)))
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    // Negated in 64 bits, where 2147483648 fits, then cut to 32: "-5" comes back as 0xFFFFFFFB.
    return negative ? (UINT)(-(int64_t)value) : (UINT)value;
}

extern "C" BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // The longest text, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    if (bSigned)
        std::snprintf(text, sizeof(text), "%d", (int)uValue);
    else
        std::snprintf(text, sizeof(text), "%u", uValue);
    std::u16string wide(text, text + std::strlen(text));
    return SetDlgItemTextW(hDlg, nIDDlgItem, (LPCWSTR)wide.c_str());
}

extern "C" BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item ? (UINT)SendMessageW(item, BM_GETCHECK, 0, 0) : 0;
}
