// The windows of the headless user interface: dialogs built from templates, their controls,
// property sheets, and how messages reach them.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <winapi_sim_user.h>
#include <winapi/window_classes.h>

namespace winapi_internal {

struct Window;
// The window procedure of a control or of a sheet's frame.
typedef LRESULT (*ClassProc)(Window *w, UINT message, WPARAM wParam, LPARAM lParam);

struct ListColumn {
    std::u16string text;
    int width = 0;
    int format = 0;
};
struct ListRow {
    std::vector<std::u16string> texts; // item text, then sub-items
    LPARAM data = 0;
    UINT state = 0;
};
struct Sheet;

struct Window {
    Window *parent = nullptr; // child windows: the parent; top-level windows: the owner
    DWORD style = 0;
    int id = 0;
    std::u16string text, className;
    RECT rect{};                   // in the parent's client area, pixels
    LONG_PTR userData = 0;         // GWLP_USERDATA
    LONG_PTR dialogUser = 0;       // DWLP_USER
    LONG_PTR msgResult = 0;        // DWLP_MSGRESULT
    DLGPROC proc = nullptr;        // dialogs and pages
    ClassProc classProc = nullptr; // controls and sheet frames
    HFONT font = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    std::deque<MSG> posted; // top-level windows
    std::vector<Window *> children;
    winapi_sim::DialogRecord *record = nullptr;
    DWORD thread = 0; // the thread that made the window
    int templateId = 0;
    Sheet *sheet = nullptr; // a sheet's frame
    // Windows of a registered class (CreateWindowEx).
    WNDPROC wndProc = nullptr;
    bool ansi = false;          // made by the A calls: its procedure gets 8-bit texts
    UINT_PTR machineHandle = 0; // top-level: its handle on the machine, else 0
    HINSTANCE instance = nullptr;
    // Controls.
    int limit = 0;
    int check = 0;
    DWORD selStart = 0, selEnd = 0;
    std::vector<std::u16string> items;
    std::vector<LPARAM> itemData;
    int selection = -1;
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    UINT itemHeight = 0;
};

std::recursive_mutex &UserLock();
// The window of a handle, or null (ERROR_INVALID_WINDOW_HANDLE) for one that is not alive.
Window *W(HWND h);
// A top-level window of a registered class is known by its machine-wide handle number, every
// other window by its address.
inline HWND H(Window *w) {
    return w != nullptr && w->machineHandle != 0 ? reinterpret_cast<HWND>(w->machineHandle)
                                                 : reinterpret_cast<HWND>(w);
}
Window *Desktop();
// A top-level window of another process: the printing client's application.
Window *Application();
void Adopt(Window *w);   // makes a window (and its children) alive
void Destroy(Window *w); // WM_DESTROY to dialogs among it, then frees it with its children
Window *Child(Window *w, int id);
bool IsEnabled(const Window *w);
bool IsVisible(const Window *w);

// The windows of this process that have a machine-wide handle (window_classes.cpp).
Window *MachineWindow(HWND handle);
std::vector<UINT_PTR> MachineWindowsOfThread(DWORD thread);
// A window of a registered class: its procedure gets WM_DESTROY and WM_NCDESTROY.
void SendDestroyMessages(Window *w);
// PostMessage to a window with a machine-wide handle (of this process or another one) or, for
// a null window, to the calling thread (message_loop.cpp).
BOOL PostToQueue(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// SendMessageW for a window of this layer: a control's or frame's procedure, or a dialog's
// procedure with the dialog manager's defaults around it.
LRESULT Dispatch(Window *w, UINT message, WPARAM wParam, LPARAM lParam);
// A control tells its parent (WM_COMMAND with the notification code).
void NotifyParent(Window *control, WORD code);
// The class procedure of a control class, or null.
ClassProc ControlClass(const std::u16string &className);

// A dialog built from its RT_DIALOG template, alive, not yet initialised; null when the
// template is damaged.
Window *BuildDialog(const BYTE *data, DWORD size, bool asChild);
// Builds the dialog of a module's template; null (with the last error) when there is none.
Window *LoadDialog(HINSTANCE instance, LPCWSTR name, bool asChild);
// The owner-drawn list views of a new dialog ask their row height (WM_MEASUREITEM, before
// WM_INITDIALOG), then WM_INITDIALOG; the texts after it are recorded when record is given.
void InitialiseDialog(Window *dialog, DLGPROC proc, LPARAM param);

// Runs a modal dialog or sheet until it ends, taking the user's steps.
void RunModal(Window *top);

// ---- The user's steps and the records ----
void ResetStepsAndRecords();
// The calling thread's message-filter hooks see a message of a dialog's loop; true when one
// took it.
bool RunMessageFilterHooks(MSG *message);
bool NextStep(winapi_sim::UserStep *step);
bool PeekStep(winapi_sim::UserStep *step);
void RecordIgnored(const std::u16string &what);
void RecordDialog(const winapi_sim::DialogRecord &record);
void RecordSnapshot(const winapi_sim::WindowSnapshot &snapshot);
void RecordSheet(const winapi_sim::SheetRecord &record);
void RecordMessageBox(const winapi_sim::MessageBoxRecord &record);
void RecordHelp(const winapi_sim::HelpRecord &record);
winapi_sim::ControlSnapshot SnapshotOf(const Window *control);

// ---- Controls ----
// The user types one character into an edit (replacing its selection).
void TypeCharacter(Window *edit, char16_t c);
// The user clicks a button: a check box changes its check, then the parent hears BN_CLICKED.
void ClickControl(Window *control);
// The user chooses an entry of a combo box or list box, or an item of a list view.
void PickEntry(Window *control, int index);
void ClickListItem(Window *list, int index, bool doubleClick);
// The control paints itself: a list view's owner-drawn rows, a list box with its parent's colours.
void PaintControl(Window *control);

// ---- Property sheets ----
// The user's step in a sheet; false when it is not one of the sheet's own.
bool SheetStep(Window *frame, const winapi_sim::UserStep &step);
// The shown page of a sheet's frame, or null.
Window *CurrentPage(Window *frame);
// The sheet closes as with its close box.
void CloseSheet(Window *frame);

// ---- Drawing ----
HDC CreateDcFor(Window *w);
void ReleaseDcOf(HDC dc);
HFONT DialogFont();

} // namespace winapi_internal
