// Message boxes, WinHelp, thread hooks and registered messages of the headless user interface.
#include <windows.h>
#include <winapi_sim_user.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "control_panel.h"
#include "text.h"
#include "thread_input.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

// Answers user-interface calls without a screen: message boxes take their answer from the scripted
// steps, and boxes and help calls end up as records. Hooks, registered message ids and the action
// run during a box are shared by all threads and accessed under UserLock. Hook procedures and that
// action are copied out under the lock and called after it is released. SetWindowsHookExW fills
// the table that RunMessageFilterHooks reads, and each hook sees only messages of the thread that
// installed it.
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
// Raised by 4 before each use, so the first handle is 0x7004. Handles grow with each installation,
// which makes the map's key order the installation order.
ULONG_PTR nextHook = 0x7000;

std::function<void(const winapi_sim::MessageBoxRecord &)> &WhileBoxShown() {
    static std::function<void(const winapi_sim::MessageBoxRecord &)> action;
    return action;
}

// The buttons of a box, from left to right.
std::vector<int> BoxButtons(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case 2: // MB_ABORTRETRYIGNORE
        return {IDABORT, IDRETRY, IDIGNORE};
    case 3: // MB_YESNOCANCEL
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case 5: // MB_RETRYCANCEL
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

// The button a box returns when the user just presses Enter.
int DefaultButton(UINT type) {
    std::vector<int> buttons = BoxButtons(type);
    size_t index = 0;
    if ((type & 0xF00) == 0x100) // MB_DEFBUTTON2
        index = 1;
    else if ((type & 0xF00) == 0x200) // MB_DEFBUTTON3
        index = 2;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

} // namespace

namespace winapi_internal {

bool RunMessageFilterHooks(MSG *message) {
    // Procedures are collected first, so one that installs or removes a hook does not disturb the
    // loop over the map.
    std::vector<HOOKPROC> procs;
    {
        std::lock_guard<std::recursive_mutex> guard(UserLock());
        for (auto &h : Hooks()) {
            if (h.second.thread == std::this_thread::get_id())
                procs.push_back(h.second.proc);
        }
    }
    // Newest hook first; the first nonzero result ends the pass and reports the message as taken.
    for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
        if ((*it)(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(message)))
            return true;
    }
    return false;
}

} // namespace winapi_internal

namespace winapi_sim {

int InstalledHooks() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return (int)Hooks().size();
}
HWND ApplicationWindow() {
    return H(Application());
}
void WhileMessageBoxShown(std::function<void(const MessageBoxRecord &)> action) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    WhileBoxShown() = std::move(action);
}
// Installed hooks and registered message ids survive the reset.
void ResetUser() {
    WhileMessageBoxShown(nullptr);
    winapi_internal::ClearInputAttachments();
    winapi_internal::ClearAppletCalls();
    ResetStepsAndRecords();
}

} // namespace winapi_sim

extern "C" DWORD WINAPI GetCurrentThreadId() {
    return (DWORD)std::hash<std::thread::id>()(std::this_thread::get_id());
}

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    int answer = DefaultButton(uType);
    winapi_sim::UserStep step;
    // Peeks first because only an Answer step belongs to a box. A step of another kind stays
    // queued for whoever handles it, and the box returns its default button.
    if (PeekStep(&step) && step.kind == winapi_sim::UserStep::Answer) {
        NextStep(&step);
        // A box answers only with one of its own buttons.
        std::vector<int> buttons = BoxButtons(uType);
        // The step is already consumed here. An answer the box has no button for, such as IDYES on
        // an OK box, is logged as ignored and the default stands.
        if (std::find(buttons.begin(), buttons.end(), step.answer) != buttons.end())
            answer = step.answer;
        else
            RecordIgnored(WideFromUtf8("answer " + std::to_string(step.answer)));
    }
    Window *owner = hWnd != nullptr ? W(hWnd) : nullptr;
    // True only for an owner other than the desktop and the application's window; a box without an
    // owner gives false.
    bool overDialog = owner != nullptr && owner != Desktop() && owner != Application();
    winapi_sim::MessageBoxRecord record{lpText ? std::u16string(View(lpText)) : u"",
                                        lpCaption ? std::u16string(View(lpCaption)) : u"", uType, answer,
                                        overDialog};
    // Recorded before the action runs, so the action already finds this box in MessageBoxes.
    RecordMessageBox(record);
    std::function<void(const winapi_sim::MessageBoxRecord &)> whileShown;
    {
        std::lock_guard<std::recursive_mutex> guard(UserLock());
        whileShown = WhileBoxShown();
    }
    // Run outside the user lock: the action may take locks of its own or wait for other threads.
    if (whileShown)
        whileShown(record);
    return answer;
}

extern "C" BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    winapi_sim::HelpRecord record{lpszHelp ? std::u16string(View(lpszHelp)) : u"", uCommand, dwData, 0, {}};
    if (Window *w = hWndMain ? W(hWndMain) : nullptr)
        record.windowId = w->id;
    if (uCommand == HELP_WM_HELP && dwData != 0) {
        // The pairs of control ids and help contexts, up to the pair of zeros.
        const DWORD *ids = reinterpret_cast<const DWORD *>(dwData);
        // The caller's table must end with a zero id, the only thing that stops the loop: 10, 500,
        // 11, 501, 0, 0 gives two pairs.
        for (; ids[0] != 0; ids += 2)
            record.ids.push_back({ids[0], ids[1]});
        // For this command the value was the table's address, meaningless in a record; other
        // commands keep their number.
        record.data = 0;
    }
    RecordHelp(record);
    return TRUE;
}

extern "C" UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
    if (lpString == nullptr || *lpString == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string key(View(lpString));
    // Folding makes names that differ only in case share one id.
    for (char16_t &c : key)
        c = FoldCase(c);
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    auto &ids = RegisteredMessages();
    auto it = ids.find(key);
    if (it != ids.end())
        return it->second;
    // Taken before the insertion below enlarges the map, so the first name gets 0xC000 and the
    // second 0xC001. Entries are not removed, so the size does not fall back to an earlier id.
    UINT id = 0xC000 + (UINT)ids.size();
    ids[key] = id;
    return id;
}

// Accepts message-filter hooks only. The module and thread arguments are ignored; the hook belongs
// to the calling thread.
extern "C" HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD) {
    if (idHook != WH_MSGFILTER || lpfn == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    nextHook += 4;
    Hooks()[nextHook] = Hook{lpfn, std::this_thread::get_id()};
    return reinterpret_cast<HHOOK>(nextHook);
}

extern "C" BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    if (Hooks().erase(reinterpret_cast<ULONG_PTR>(hhk)) == 0) {
        SetLastError(1404); // ERROR_INVALID_HOOK_HANDLE
        return FALSE;
    }
    return TRUE;
}

// RunMessageFilterHooks walks the hooks itself, so nothing is called from here. A hook that
// returns this 0 lets the next older one see the message.
extern "C" LRESULT WINAPI CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
    return 0;
}
