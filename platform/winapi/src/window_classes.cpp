// Window classes of this process, the windows made of them, the default window procedure, and
// icons and cursors. Such a window answers SendMessage through its class's procedure (Dispatch);
// a top-level one has a handle number of the machine, so that other processes can post to it.
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "machine_windows.h"
#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

// What Register keeps of a class. Create copies name, proc and ansi into each window it makes, so
// a window does not depend on this record afterwards.
struct WindowClass {
    ATOM atom = 0;
    std::u16string name;
    WNDPROC proc = nullptr;
    bool ansi = false;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// Keyed by the folded name, which makes class names unique without regard to case. Callers hold
// UserLock, and keep holding it while they use a pointer into the map.
std::map<std::u16string, WindowClass> &Classes() {
    static std::map<std::u16string, WindowClass> classes;
    return classes;
}
// Read and advanced in Register under UserLock, so two threads registering at once cannot draw the
// same atom.
ATOM nextAtom = 0xC100;

// This process's top-level windows by their machine handle number. Create adds an entry and
// SendDestroyMessages removes it; child windows have machineHandle 0 and are not listed.
std::map<UINT_PTR, Window *> &MachineWindows() {
    static std::map<UINT_PTR, Window *> windows;
    return windows;
}

std::u16string Folded(std::u16string_view name) {
    std::u16string key(name);
    for (char16_t &c : key)
        c = FoldCase(c);
    return key;
}

// The class a CreateWindowEx names: by name, or by its atom in the low word.
WindowClass *FindClass(LPCWSTR name) {
    // A null name would also count as an atom here, so Create tests for null before it calls. The
    // map is keyed by name, hence the linear search for an atom: 0xC100 finds the first class
    // registered, if it is still there.
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto &entry : Classes()) {
            if (entry.second.atom == atom)
                return &entry.second;
        }
        return nullptr;
    }
    auto it = Classes().find(Folded(View(name)));
    return it == Classes().end() ? nullptr : &it->second;
}

// Files the class under its folded name and returns its new atom, or returns 0 with the last error
// set when the procedure or name is missing or the name is taken. The check and the insertion
// share one lock, so two threads cannot both register the same name.
ATOM Register(WindowClass c) {
    if (c.proc == nullptr || c.name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    std::u16string key = Folded(c.name);
    if (Classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    c.atom = nextAtom++;
    ATOM atom = c.atom;
    Classes()[key] = std::move(c);
    return atom;
}

// Removes the class record without looking at windows made from it: they hold their own copy of
// the procedure and class name and go on working.
BOOL Unregister(std::u16string_view name) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    if (Classes().erase(Folded(name)) == 0) {
        SetLastError(1411); // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    return TRUE;
}

// The texts CreateWindowEx hands on, in the form the window's procedure reads.
struct CreateTexts {
    std::u16string name, className;
    std::string ansiName, ansiClass;
};

// Makes a window in three stages: it looks up the class and parent, fills in and lists the Window,
// then lets the window's procedure accept or refuse it through WM_NCCREATE and WM_CREATE. A null
// return means that no window is left behind.
HWND Create(DWORD exStyle, LPCWSTR className, const std::u16string &windowName, DWORD style, int x, int y,
            int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass cls;
    {
        std::lock_guard<std::recursive_mutex> guard(UserLock());
        WindowClass *found = className ? FindClass(className) : nullptr;
        if (found == nullptr) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // Copied while the lock is held, because the pointer into the map would dangle if another
        // thread, or the window procedure called below, unregistered the class.
        cls = *found;
    }
    Window *parent = nullptr;
    if (parentHandle != nullptr) {
        parent = W(parentHandle);
        if (parent == nullptr)
            return nullptr;
    } else if (style & WS_CHILD) {
        SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
        return nullptr;
    }
    auto *w = new Window;
    w->parent = parent;
    w->style = style;
    w->text = windowName;
    w->className = cls.name;
    w->wndProc = cls.proc;
    w->ansi = cls.ansi;
    w->instance = instance;
    w->thread = GetCurrentThreadId();
    // For a child window the menu argument carries the control id, not a menu.
    w->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(menu)) : 0;
    // A default x also discards y, and a default width also discards height: x and width both
    // CW_USEDEFAULT with y = 50 and height = 100 give the rectangle 0, 0, 640, 480. A default y
    // with an explicit x becomes 0.
    int left = x == CW_USEDEFAULT ? 0 : x;
    int top = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? 0 : y;
    int cx = width == CW_USEDEFAULT ? 640 : width;
    int cy = width == CW_USEDEFAULT ? 480 : height;
    w->rect = RECT{left, top, left + cx, top + cy};
    // This comes before the window is put in any list, so on failure deleting it is all the
    // cleanup needed.
    if (!(style & WS_CHILD)) {
        w->machineHandle = RegisterMachineWindow(w->thread);
        if (w->machineHandle == 0) {
            delete w;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    {
        // The window is listed before its first message, so code run by WM_NCCREATE already finds
        // it through MachineWindow or among its parent's children. The lock is released before the
        // messages are sent, so the window procedure does not run under this guard.
        std::lock_guard<std::recursive_mutex> guard(UserLock());
        if (w->machineHandle != 0)
            MachineWindows()[w->machineHandle] = w;
        if (parent != nullptr && (style & WS_CHILD))
            parent->children.push_back(w);
        Adopt(w);
    }
    HWND handle = H(w);

    // Owns the strings that createW and createA point into. It has to stay alive and unchanged
    // until both creation messages have returned.
    CreateTexts texts{windowName,
                      IS_INTRESOURCE(className) ? std::u16string() : std::u16string(View(className)),
                      AnsiFromWide(windowName),
                      {}};
    // Filled in a second step because it converts texts.className. It must be set before createA
    // takes its c_str(), as a later assignment could leave that pointer dangling.
    texts.ansiClass = AnsiFromWide(texts.className);
    CREATESTRUCTW createW{param,
                          instance,
                          menu,
                          parentHandle,
                          cy,
                          cx,
                          top,
                          left,
                          static_cast<LONG>(style),
                          reinterpret_cast<LPCWSTR>(texts.name.c_str()),
                          IS_INTRESOURCE(className) ? className
                                                    : reinterpret_cast<LPCWSTR>(texts.className.c_str()),
                          exStyle};
    CREATESTRUCTA createA{param,
                          instance,
                          menu,
                          parentHandle,
                          cy,
                          cx,
                          top,
                          left,
                          static_cast<LONG>(style),
                          texts.ansiName.c_str(),
                          IS_INTRESOURCE(className) ? reinterpret_cast<LPCSTR>(className)
                                                    : texts.ansiClass.c_str(),
                          exStyle};
    // The class decides the form, not the function that was called: a class from RegisterClassA
    // gets a CREATESTRUCTA even when the window is made with CreateWindowExW.
    LPARAM create = cls.ansi ? reinterpret_cast<LPARAM>(&createA) : reinterpret_cast<LPARAM>(&createW);
    // WM_CREATE is sent only after WM_NCCREATE has returned nonzero. The two refuse differently:
    // WM_NCCREATE with 0, WM_CREATE with -1, so a 0 from WM_CREATE lets the window live.
    if (!SendMessageW(handle, WM_NCCREATE, 0, create) || SendMessageW(handle, WM_CREATE, 0, create) == -1) {
        // The window may already have destroyed itself while it was being created.
        if (W(handle) != nullptr)
            DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

// Icons and cursors: one record per module and name, never freed (as shared icons are not).
struct IconRecord {
    HMODULE module;
    ULONG_PTR name;
};
// Guards Icons() alone; the icon code does not take UserLock.
std::mutex iconLock;
// Each record sits in its own allocation, whose address serves as the HICON or HCURSOR value.
// Entries are not erased, so a handle once given out stays valid.
std::map<std::pair<HMODULE, std::u16string>, std::unique_ptr<IconRecord>> &Icons() {
    static std::map<std::pair<HMODULE, std::u16string>, std::unique_ptr<IconRecord>> icons;
    return icons;
}

// Shared by icons and cursors. A null instance means the system's own images, which are accepted
// by id range; for a module the resource must exist. Repeated loads of one name return the same
// handle.
HICON LoadGroup(HINSTANCE instance, LPCWSTR name, LPCWSTR groupType, WORD firstSystem, WORD lastSystem) {
    std::u16string key;
    if (IS_INTRESOURCE(name)) {
        WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        if (instance == nullptr && (id < firstSystem || id > lastSystem)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Ids and names share one key space of text: id 32512 becomes "#32512".
        key = u"#" + WideFromUtf8(std::to_string(id));
    } else {
        key = Folded(View(name));
        if (instance == nullptr) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
    }
    // The last error is left as FindResourceW set it.
    if (instance != nullptr && FindResourceW(instance, name, groupType) == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(iconLock);
    auto &record = Icons()[{instance, key}];
    // operator[] has just created an empty entry if the key was new, so an empty pointer marks the
    // first load.
    if (!record)
        record = std::make_unique<IconRecord>(IconRecord{instance, reinterpret_cast<ULONG_PTR>(name)});
    return reinterpret_cast<HICON>(record.get());
}

} // namespace

namespace winapi_internal {

// Gives null for a number that is not one of this process's listed top-level windows, which
// includes windows of other processes.
Window *MachineWindow(HWND handle) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    auto it = MachineWindows().find(reinterpret_cast<UINT_PTR>(handle));
    return it == MachineWindows().end() ? nullptr : it->second;
}

// Returns a copy of the numbers, so the caller can go through them without the lock while windows
// come and go. A window may therefore be gone by the time its number is used.
std::vector<UINT_PTR> MachineWindowsOfThread(DWORD thread) {
    std::vector<UINT_PTR> handles;
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    for (const auto &entry : MachineWindows()) {
        if (entry.second->thread == thread)
            handles.push_back(entry.first);
    }
    return handles;
}

// Calls the window's procedure directly, both times the one it had on entry, and without taking
// the lock first. The machine number is dropped last, so MachineWindow still finds the window
// while WM_DESTROY and WM_NCDESTROY are handled. The Window must outlive both calls, since it is
// read again after them.
void SendDestroyMessages(Window *w) {
    WNDPROC proc = w->wndProc;
    HWND handle = H(w);
    proc(handle, WM_DESTROY, 0, 0);
    proc(handle, WM_NCDESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    if (w->machineHandle != 0)
        MachineWindows().erase(w->machineHandle);
}

} // namespace winapi_internal

extern "C" ATOM WINAPI RegisterClassA(const WNDCLASSA *c) {
    if (c == nullptr || c->lpszClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The leading 0 is replaced by the atom that Register assigns. The true marks an ANSI class,
    // whose procedure gets ANSI creation texts.
    return Register({0, WideFromAnsi(c->lpszClassName), c->lpfnWndProc, true, c->hInstance, c->hIcon,
                     c->hCursor, c->hbrBackground});
}

extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW *c) {
    if (c == nullptr || c->lpszClassName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register({0, std::u16string(View(c->lpszClassName)), c->lpfnWndProc, false, c->hInstance, c->hIcon,
                     c->hCursor, c->hbrBackground});
}

extern "C" BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
    // The converted name is a temporary that lives until Unregister has returned, which is long
    // enough for the view it takes.
    return lpClassName ? Unregister(WideFromAnsi(lpClassName)) : FALSE;
}

extern "C" BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
    return lpClassName ? Unregister(View(lpClassName)) : FALSE;
}

extern "C" HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                       DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                                       HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    // Kept in a local because Create receives just a pointer to the converted text and reads it
    // throughout the call.
    WideArg className(lpClassName);
    return Create(dwExStyle, lpClassName ? className.get() : nullptr,
                  lpWindowName ? WideFromAnsi(lpWindowName) : std::u16string(), dwStyle, X, Y, nWidth,
                  nHeight, hWndParent, hMenu, hInstance, lpParam);
}

extern "C" HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                       DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                                       HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    return Create(dwExStyle, lpClassName,
                  lpWindowName ? std::u16string(View(lpWindowName)) : std::u16string(), dwStyle, X, Y, nWidth,
                  nHeight, hWndParent, hMenu, hInstance, lpParam);
}

namespace {

// Does the work of both DefWindowProc forms. The ansi flag comes from the form that was called,
// not from the window's class, and tells how text behind lParam is encoded. Messages without a
// case answer 0, which for WM_CREATE means that creation goes on.
LRESULT DefaultAnswer(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, bool ansi) {
    Window *w = W(hWnd);
    if (w == nullptr)
        return 0;
    switch (Msg) {
    case WM_NCCREATE:
        // Create takes a 0 here as a refusal, so a procedure that passes WM_NCCREATE on depends on
        // this TRUE.
        return TRUE;
    case WM_CLOSE:
        // w may no longer be valid after this call, so nothing below it may use w.
        DestroyWindow(hWnd);
        return 0;
    case WM_SETTEXT:
        if (lParam == 0)
            w->text.clear();
        else
            w->text = ansi ? WideFromAnsi(reinterpret_cast<LPCSTR>(lParam))
                           : std::u16string(View(reinterpret_cast<LPCWSTR>(lParam)));
        return TRUE;
    case WM_GETTEXTLENGTH:
        // Counts UTF-16 units without the terminator, for the ANSI form as well.
        return static_cast<LRESULT>(w->text.size());
    case WM_GETTEXT: {
        int max = static_cast<int>(wParam);
        if (max <= 0 || lParam == 0)
            return 0;
        // wParam counts the terminator too, so one place is kept for it: a wide read of "Hello"
        // with wParam 4 copies "Hel", adds the 0 and returns 3.
        int n = std::min(static_cast<int>(w->text.size()), max - 1);
        if (ansi) {
            std::string text = AnsiFromWide(w->text.substr(0, static_cast<size_t>(n)));
            std::copy(text.begin(), text.end(), reinterpret_cast<LPSTR>(lParam));
            reinterpret_cast<LPSTR>(lParam)[n] = 0;
        } else {
            std::copy(w->text.begin(), w->text.begin() + n, reinterpret_cast<LPWSTR>(lParam));
            reinterpret_cast<LPWSTR>(lParam)[n] = 0;
        }
        return n;
    }
    case WM_SETFONT:
        // Just remembers the handle for WM_GETFONT; lParam, the redraw flag, is not looked at.
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    }
    return 0;
}

} // namespace

extern "C" LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return DefaultAnswer(hWnd, Msg, wParam, lParam, true);
}

extern "C" LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return DefaultAnswer(hWnd, Msg, wParam, lParam, false);
}

// Works only on the thread that created the window; another thread gets ERROR_ACCESS_DENIED and
// the window stays as it was.
extern "C" BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window *w = W(hWnd);
    if (w == nullptr)
        return FALSE;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(UserLock());
        // Mirrors the condition under which Create added the window to the list. It is taken out
        // before Destroy, so the parent does not keep a pointer to a window that is going away.
        if (w->parent != nullptr && (w->style & WS_CHILD)) {
            auto &siblings = w->parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
        }
    }
    Destroy(w);
    return TRUE;
}

extern "C" HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    // The system's icons: IDI_APPLICATION to IDI_WINLOGO.
    return LoadGroup(hInstance, lpIconName, RT_GROUP_ICON, 32512, 32517);
}

extern "C" HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    WideArg name(lpIconName);
    // The null test is made on the original argument, so a null name returns null without reaching
    // LoadIconW.
    return lpIconName ? LoadIconW(hInstance, name.get()) : nullptr;
}

extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    // The system's cursors: IDC_ARROW to IDC_HELP.
    return LoadGroup(hInstance, lpCursorName, RT_GROUP_CURSOR, 32512, 32651);
}

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    WideArg name(lpCursorName);
    return lpCursorName ? LoadCursorW(hInstance, name.get()) : nullptr;
}
