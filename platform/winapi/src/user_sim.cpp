// Windows, dialogs, message boxes, hooks and WinHelp without a screen. A modal dialog is built
// from its RT_DIALOG template, receives WM_INITDIALOG, and then runs the steps a test scripted
// (typing, clicks, F1, message-box answers) through its dialog procedure until it ends.
#include <windows.h>
#include <winapi_sim_user.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

#include "control_panel.h"
#include "text.h"
#include "thread_input.h"

using namespace winapi_internal;

namespace {

struct Window {
    Window *parent = nullptr;
    DWORD style = 0;
    int id = 0;
    std::u16string text;
    std::u16string className;
    int limit = 0;
    LONG_PTR user = 0;
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    std::deque<MSG> posted;
    std::vector<Window *> children;
    winapi_sim::DialogRecord *record = nullptr;
    DWORD thread = 0; // the thread that made the window
};

std::recursive_mutex userLock;
std::set<Window *> &Live() {
    static std::set<Window *> live;
    return live;
}
std::deque<winapi_sim::UserStep> &Steps() {
    static std::deque<winapi_sim::UserStep> steps;
    return steps;
}
std::vector<winapi_sim::DialogRecord> &DialogLog() {
    static std::vector<winapi_sim::DialogRecord> log;
    return log;
}
std::vector<winapi_sim::MessageBoxRecord> &BoxLog() {
    static std::vector<winapi_sim::MessageBoxRecord> log;
    return log;
}
std::vector<winapi_sim::HelpRecord> &HelpLog() {
    static std::vector<winapi_sim::HelpRecord> log;
    return log;
}
std::map<std::u16string, UINT> &RegisteredMessages() {
    static std::map<std::u16string, UINT> ids;
    return ids;
}

struct Hook {
    HOOKPROC proc;
    std::thread::id thread;
};
std::map<ULONG_PTR, Hook> &Hooks() {
    static std::map<ULONG_PTR, Hook> hooks;
    return hooks;
}
ULONG_PTR nextHook = 0x7000;
// Windows of other processes: the desktop, and a top-level window of the printing client's
// user interface that owns the dialogs the spooler shows for it.
constexpr DWORD kDesktopThread = 0x0A0C;
constexpr DWORD kApplicationThread = 0x0B14;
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

Window *W(HWND h) {
    Window *w = reinterpret_cast<Window *>(h);
    std::lock_guard<std::recursive_mutex> guard(userLock);
    if (w == &desktop || w == &application || Live().count(w))
        return w;
    SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
    return nullptr;
}
HWND H(Window *w) {
    return reinterpret_cast<HWND>(w);
}

Window *TopDialog(Window *w) {
    while (w != nullptr && (w->style & WS_CHILD) && w->parent != nullptr)
        w = w->parent;
    return w;
}

// ---- Template reading ----
struct Reader {
    const BYTE *p, *end;
    bool ok = true;
    WORD Word() {
        if (end - p < 2) {
            ok = false;
            return 0;
        }
        WORD v = (WORD)(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    DWORD Dword() {
        DWORD lo = Word();
        return lo | ((DWORD)Word() << 16);
    }
    std::u16string Sz() {
        std::u16string s;
        for (;;) {
            WORD c = Word();
            if (!ok || c == 0)
                return s;
            s += (char16_t)c;
        }
    }
    // A string or an ordinal (0xFFFF, value); an ordinal comes back as "#value".
    std::u16string SzOrOrd() {
        WORD first = Word();
        if (!ok || first == 0)
            return u"";
        if (first == 0xFFFF) {
            WORD ord = Word();
            std::string n = "#" + std::to_string(ord);
            return std::u16string(n.begin(), n.end());
        }
        p -= 2;
        return Sz();
    }
    void Align(const BYTE *base) {
        size_t off = (size_t)(p - base);
        off = (off + 3) & ~(size_t)3;
        p = base + off > end ? end : base + off;
    }
};

std::u16string ClassName(const std::u16string &raw) {
    static const std::map<std::u16string, std::u16string> known = {
        {u"#128", u"BUTTON"},  {u"#129", u"EDIT"},      {u"#130", u"STATIC"},
        {u"#131", u"LISTBOX"}, {u"#132", u"SCROLLBAR"}, {u"#133", u"COMBOBOX"}};
    auto it = known.find(raw);
    return it == known.end() ? raw : it->second;
}

Window *BuildDialog(const BYTE *data, DWORD size) {
    Reader r{data, data + size};
    bool ex = size >= 4 && r.p[0] == 1 && r.p[1] == 0 && r.p[2] == 0xFF && r.p[3] == 0xFF;
    DWORD style;
    WORD count;
    if (ex) {
        r.Word();
        r.Word();
        r.Dword(); // help id
        r.Dword(); // extended style
        style = r.Dword();
    } else {
        style = r.Dword();
        r.Dword();
    }
    count = r.Word();
    for (int i = 0; i < 4; i++)
        r.Word();
    r.SzOrOrd(); // menu
    r.SzOrOrd(); // class
    auto dialog = std::make_unique<Window>();
    dialog->style = style & ~(DWORD)WS_CHILD;
    dialog->text = r.Sz();
    dialog->className = u"#32770";
    dialog->thread = GetCurrentThreadId();
    if (style & 0x40) { // DS_SETFONT
        r.Word();
        if (ex) {
            r.Word();
            r.Word();
        }
        r.Sz();
    }
    for (WORD i = 0; i < count && r.ok; i++) {
        r.Align(data);
        auto item = std::make_unique<Window>();
        if (ex) {
            r.Dword();
            r.Dword();
            item->style = r.Dword();
        } else {
            item->style = r.Dword();
            r.Dword();
        }
        for (int k = 0; k < 4; k++)
            r.Word();
        item->id = ex ? (int)r.Dword() : (int)(SHORT)r.Word();
        item->className = ClassName(r.SzOrOrd());
        item->text = r.SzOrOrd();
        WORD extra = r.Word();
        r.p = (size_t)(r.end - r.p) < extra ? r.end : r.p + extra;
        item->style |= WS_CHILD;
        item->parent = dialog.get();
        item->thread = dialog->thread;
        dialog->children.push_back(item.release());
    }
    if (!r.ok) {
        for (Window *c : dialog->children)
            delete c;
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(userLock);
    Live().insert(dialog.get());
    for (Window *c : dialog->children)
        Live().insert(c);
    return dialog.release();
}

void DestroyDialog(Window *dialog) {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    for (Window *c : dialog->children) {
        Live().erase(c);
        delete c;
    }
    Live().erase(dialog);
    delete dialog;
}

Window *Child(Window *dialog, int id) {
    for (Window *c : dialog->children) {
        if (c->id == id)
            return c;
    }
    return nullptr;
}

bool NextStep(winapi_sim::UserStep *step) {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    if (Steps().empty())
        return false;
    *step = Steps().front();
    Steps().pop_front();
    return true;
}

void DeliverPosted(Window *dialog) {
    while (!dialog->ended && !dialog->posted.empty()) {
        MSG m = dialog->posted.front();
        dialog->posted.pop_front();
        dialog->proc(H(dialog), m.message, m.wParam, m.lParam);
    }
}

// F1 in a dialog: the thread's message-filter hooks see the key first.
void PressF1(Window *dialog, Window *target) {
    MSG m{};
    m.hwnd = H(target ? target : dialog);
    m.message = WM_KEYDOWN;
    m.wParam = VK_F1;
    std::vector<HOOKPROC> procs;
    {
        std::lock_guard<std::recursive_mutex> guard(userLock);
        for (auto &h : Hooks()) {
            if (h.second.thread == std::this_thread::get_id())
                procs.push_back(h.second.proc);
        }
    }
    for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
        if ((*it)(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&m)))
            return;
    }
}

void RecordTexts(Window *dialog) {
    if (!dialog->record)
        return;
    dialog->record->caption = dialog->text;
    for (Window *c : dialog->children) {
        dialog->record->texts[c->id] = c->text;
        if (c->limit)
            dialog->record->limits[c->id] = c->limit;
    }
}

} // namespace

namespace winapi_sim {

void ScriptUser(std::vector<UserStep> steps) {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    Steps().assign(steps.begin(), steps.end());
}
size_t UserStepsLeft() {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    return Steps().size();
}
std::vector<DialogRecord> Dialogs() {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    return DialogLog();
}
std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    return BoxLog();
}
std::vector<HelpRecord> HelpCalls() {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    return HelpLog();
}
int InstalledHooks() {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    return (int)Hooks().size();
}
HWND ApplicationWindow() {
    return H(&application);
}
void ResetUser() {
    winapi_internal::ClearInputAttachments();
    winapi_internal::ClearAppletCalls();
    std::lock_guard<std::recursive_mutex> guard(userLock);
    Steps().clear();
    DialogLog().clear();
    BoxLog().clear();
    HelpLog().clear();
}

} // namespace winapi_sim

extern "C" DWORD WINAPI GetCurrentThreadId() {
    return (DWORD)std::hash<std::thread::id>()(std::this_thread::get_id());
}

extern "C" INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    HRSRC res = FindResourceW(hInstance, lpTemplateName, RT_DIALOG);
    HGLOBAL loaded = res ? LoadResource(hInstance, res) : nullptr;
    const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : nullptr;
    if (data == nullptr || lpDialogFunc == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    Window *dialog = BuildDialog(data, SizeofResource(hInstance, res));
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    dialog->proc = lpDialogFunc;
    winapi_sim::DialogRecord record;
    record.templateId = IS_INTRESOURCE(lpTemplateName) ? (int)reinterpret_cast<ULONG_PTR>(lpTemplateName) : 0;
    dialog->record = &record;

    lpDialogFunc(H(dialog), WM_INITDIALOG, 0, dwInitParam);
    RecordTexts(dialog);
    bool cancelled = false;
    while (!dialog->ended) {
        DeliverPosted(dialog);
        if (dialog->ended)
            break;
        winapi_sim::UserStep step;
        if (!NextStep(&step)) {
            if (cancelled) {
                dialog->ended = true;
                dialog->result = -1;
                break;
            }
            cancelled = true; // the user closes a dialog the script does not finish
            lpDialogFunc(H(dialog), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            continue;
        }
        Window *target = Child(dialog, step.control);
        switch (step.kind) {
        case winapi_sim::UserStep::Type:
            if (target) {
                std::u16string t = step.text;
                if (target->limit > 0 && t.size() > (size_t)target->limit)
                    t.resize((size_t)target->limit);
                target->text = t;
            }
            break;
        case winapi_sim::UserStep::Click:
            lpDialogFunc(H(dialog), WM_COMMAND, MAKEWPARAM(step.control, BN_CLICKED),
                         reinterpret_cast<LPARAM>(target));
            break;
        case winapi_sim::UserStep::PressF1:
            PressF1(dialog, target);
            break;
        case winapi_sim::UserStep::Answer:
            break; // no message box is open: the answer is dropped
        }
    }
    lpDialogFunc(H(dialog), WM_DESTROY, 0, 0);
    record.result = dialog->result;
    INT_PTR result = dialog->result;
    {
        std::lock_guard<std::recursive_mutex> guard(userLock);
        DialogLog().push_back(record);
    }
    DestroyDialog(dialog);
    return result;
}

extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window *w = W(hDlg);
    if (!w)
        return FALSE;
    w->ended = true;
    w->result = nResult;
    return TRUE;
}

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    int answer = IDOK;
    {
        std::lock_guard<std::recursive_mutex> guard(userLock);
        if (!Steps().empty() && Steps().front().kind == winapi_sim::UserStep::Answer) {
            answer = Steps().front().answer;
            Steps().pop_front();
        }
    }
    bool overDialog = hWnd != nullptr && W(hWnd) != nullptr && W(hWnd) != &desktop && W(hWnd) != &application;
    std::lock_guard<std::recursive_mutex> guard(userLock);
    BoxLog().push_back({lpText ? std::u16string(View(lpText)) : u"",
                        lpCaption ? std::u16string(View(lpCaption)) : u"", uType, answer, overDialog});
    return answer;
}

extern "C" BOOL WINAPI WinHelpW(HWND, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    HelpLog().push_back({lpszHelp ? std::u16string(View(lpszHelp)) : u"", uCommand, dwData});
    return TRUE;
}

extern "C" UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
    if (lpString == nullptr || *lpString == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string key(View(lpString));
    for (char16_t &c : key)
        c = FoldCase(c);
    std::lock_guard<std::recursive_mutex> guard(userLock);
    auto &ids = RegisteredMessages();
    auto it = ids.find(key);
    if (it != ids.end())
        return it->second;
    UINT id = 0xC000 + (UINT)ids.size();
    ids[key] = id;
    return id;
}

extern "C" BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window *w = W(hWnd);
    if (!w || w == &desktop || w == &application)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(userLock);
    TopDialog(w)->posted.push_back(MSG{hWnd, Msg, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window *w = W(hWnd);
    if (!w)
        return 0;
    switch (Msg) {
    case EM_LIMITTEXT:
        w->limit = wParam == 0 ? 0x7FFFFFFE : (int)wParam;
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? std::u16string(View(reinterpret_cast<LPCWSTR>(lParam))) : u"";
        return TRUE;
    case WM_GETTEXTLENGTH:
        return (LRESULT)w->text.size();
    case WM_GETTEXT:
        return GetWindowTextW(hWnd, reinterpret_cast<LPWSTR>(lParam), (int)wParam);
    default:
        if (w->proc)
            return w->proc(hWnd, Msg, wParam, lParam);
        return 0;
    }
}

extern "C" HWND WINAPI GetParent(HWND hWnd) {
    Window *w = W(hWnd);
    return w ? H(w->parent) : nullptr;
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
    return nIndex == DWLP_USER ? w->user : GetWindowLongW(hWnd, nIndex);
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window *w = W(hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    if (nIndex == DWLP_USER) {
        old = w->user;
        w->user = dwNewLong;
    } else if (nIndex == GWL_STYLE) {
        old = (LONG_PTR)w->style;
        w->style = (DWORD)dwNewLong;
    }
    return old;
}

extern "C" BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    Window *w = W(hWnd);
    if (!w)
        return FALSE;
    w->text = lpString ? std::u16string(View(lpString)) : u"";
    return TRUE;
}

extern "C" int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    Window *w = W(hWnd);
    if (!w || nMaxCount <= 0)
        return 0;
    int n = std::min((int)w->text.size(), nMaxCount - 1);
    std::copy(w->text.begin(), w->text.begin() + n, lpString);
    lpString[n] = 0;
    return n;
}

extern "C" BOOL WINAPI BringWindowToTop(HWND hWnd) {
    return W(hWnd) != nullptr;
}
extern "C" HWND WINAPI SetFocus(HWND hWnd) {
    return W(hWnd) ? hWnd : nullptr;
}
extern "C" HWND WINAPI GetDesktopWindow() {
    return H(&desktop);
}
extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    Window *w = W(hWnd);
    if (!w)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = (w == &desktop || w == &application) ? kOtherProcess : (DWORD)getpid();
    return w->thread;
}
extern "C" BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    return W(hWnd) != nullptr && W(hWnd) != &desktop;
}
extern "C" BOOL WINAPI IsWindow(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    return Live().count(reinterpret_cast<Window *>(hWnd)) ? TRUE : FALSE;
}

extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window *w = W(hDlg);
    return w ? H(Child(w, nIDDlgItem)) : nullptr;
}

extern "C" BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

extern "C" UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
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

extern "C" HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD) {
    if (idHook != WH_MSGFILTER || lpfn == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(userLock);
    nextHook += 4;
    Hooks()[nextHook] = Hook{lpfn, std::this_thread::get_id()};
    return reinterpret_cast<HHOOK>(nextHook);
}

extern "C" BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
    std::lock_guard<std::recursive_mutex> guard(userLock);
    if (Hooks().erase(reinterpret_cast<ULONG_PTR>(hhk)) == 0) {
        SetLastError(1404); // ERROR_INVALID_HOOK_HANDLE
        return FALSE;
    }
    return TRUE;
}

extern "C" LRESULT WINAPI CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
    return 0;
}
