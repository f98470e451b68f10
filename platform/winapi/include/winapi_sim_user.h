// The simulated user in front of headless dialogs, property sheets and message boxes, for tests:
// the steps the user takes, and records of what was shown and asked.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

// One step of the user, taken in the dialog or property sheet that is open at that moment (in a
// sheet: its OK, Cancel and Apply buttons, else the controls of the page shown). A step the user
// could not take (a disabled or hidden control, a control that is not there) is recorded as
// ignored and changes nothing.
struct UserStep {
    enum Kind {
        Type,        // select all of an edit's text and type text, key by key
        Click,       // click a button (a check box changes its check first)
        PressF1,     // F1 with the focus in a control
        Answer,      // the button a message box returns
        Pick,        // choose entry `index` of a combo box or list box
        SelectItem,  // click item `index` of a list view
        DoubleClick, // double-click item `index` of a list view
        SelectPage,  // click page `index` of a property sheet
        Snapshot,    // record what the open dialog shows (Snapshots())
        Paint,       // the control paints itself (owner-drawn items, list box colours)
        Close,       // the close box of the dialog or sheet
    } kind;
    int control = 0;
    std::u16string text; // Type: the keys; Snapshot: the label
    int answer = 0;      // Answer: the button
    int index = 0;       // Pick, SelectItem, DoubleClick, SelectPage
};
inline UserStep TypeText(int control, std::u16string text) {
    return {UserStep::Type, control, std::move(text)};
}
inline UserStep ClickButton(int control) {
    return {UserStep::Click, control};
}
inline UserStep PressF1In(int control) {
    return {UserStep::PressF1, control};
}
inline UserStep AnswerMessageBox(int button) {
    return {UserStep::Answer, 0, {}, button};
}
inline UserStep PickEntry(int control, int index) {
    return {UserStep::Pick, control, {}, 0, index};
}
inline UserStep SelectListItem(int control, int index) {
    return {UserStep::SelectItem, control, {}, 0, index};
}
inline UserStep DoubleClickItem(int control, int index) {
    return {UserStep::DoubleClick, control, {}, 0, index};
}
inline UserStep SelectSheetPage(int index) {
    return {UserStep::SelectPage, 0, {}, 0, index};
}
inline UserStep TakeSnapshot(std::u16string label) {
    return {UserStep::Snapshot, 0, std::move(label)};
}
inline UserStep PaintControl(int control) {
    return {UserStep::Paint, control};
}
inline UserStep CloseWindow() {
    return {UserStep::Close};
}

// Replaces the steps still to come. A dialog or sheet whose steps run out is closed as with its
// close box (cancelled); a message box without an Answer step returns its default button.
void ScriptUser(std::vector<UserStep> steps);
// Steps for the calling thread only: its dialogs take these and never the shared ones.
void ScriptUserOnThisThread(std::vector<UserStep> steps);
size_t UserStepsLeft();

struct DialogRecord {
    int templateId;                      // the numeric template name (0 for a string name)
    std::u16string caption;              // after WM_INITDIALOG
    std::map<int, std::u16string> texts; // control texts after WM_INITDIALOG
    std::map<int, int> limits;           // EM_LIMITTEXT per control
    INT_PTR result = 0;
};
struct MessageBoxRecord {
    std::u16string text, caption;
    UINT type;
    int answer;
    bool ownerIsDialog; // shown over a dialog of this layer
};
struct HelpRecord {
    std::u16string file;
    UINT command;
    ULONG_PTR data; // HELP_WM_HELP: 0, the pairs are in `ids`
    int windowId;   // the control id of the window given (HELP_WM_HELP: the control asked about)
    std::vector<std::pair<DWORD, DWORD>> ids; // HELP_WM_HELP: control id and help context pairs
};
struct ControlSnapshot {
    int id = 0;
    std::u16string className, text;
    bool enabled = true, visible = true;
    int check = 0;
    std::vector<std::u16string> items; // list box and combo box entries
    int selection = -1;
    std::vector<std::pair<std::u16string, int>> columns; // list view: title and width
    std::vector<std::vector<std::u16string>> rows;       // list view: item and sub-item texts
    std::vector<UINT> rowStates;                         // list view: LVIS_* per item
    UINT itemHeight = 0;                                 // list view: the measured row height
};
struct WindowSnapshot {
    std::u16string label;
    int templateId = 0;           // the dialog's or the shown page's template
    std::u16string caption, page; // sheet: its caption and the shown page's title
    std::vector<ControlSnapshot> controls;
    const ControlSnapshot *Find(int id) const;
};
struct SheetRecord {
    std::u16string caption;
    std::vector<std::u16string> pages; // titles, in order
    INT_PTR result = 0;
};

// A top-level window of another process (the printing client's user interface, on a thread of
// its own) to own the dialogs a test asks for.
HWND ApplicationWindow();

// AttachThreadInput calls, and the thread pairs whose input is attached now.
struct InputAttachRecord {
    DWORD thread, toThread;
    bool attach;
    bool result;
};
std::vector<InputAttachRecord> InputAttachCalls();
int AttachedInputPairs();

// Messages sent to control-panel applets (the simulated ports.cpl), in order.
struct AppletCall {
    std::u16string applet;
    HWND owner;
    UINT message;
    LPARAM lParam1, lParam2;
};
std::vector<AppletCall> AppletCalls();

// Something that happens elsewhere on the machine while a message box waits for its answer: the
// action runs on the thread that shows the box, after the box is recorded and before it returns,
// so a test sees what the program holds while its user has not answered yet. One action for the
// process; an empty one (or ResetUser) removes it.
void WhileMessageBoxShown(std::function<void(const MessageBoxRecord &)> action);

std::vector<DialogRecord> Dialogs();
std::vector<MessageBoxRecord> MessageBoxes();
std::vector<HelpRecord> HelpCalls();
std::vector<WindowSnapshot> Snapshots();
std::vector<SheetRecord> Sheets();
std::vector<std::u16string> IgnoredSteps();
// Hooks installed and not removed, on any thread.
int InstalledHooks();
// Clears the steps, the records (applet calls included), the input attachments and the action
// run while a box is shown.
void ResetUser();

// ---- The user of another process (a program run against the same machine) ----
// Steps for the next program that shows a dialog or a box; from then on that program records
// what it showed in the machine's folder.
void ScriptProgramUser(const std::vector<UserStep> &steps);
struct ProgramRecords {
    std::vector<DialogRecord> dialogs;
    std::vector<MessageBoxRecord> boxes;
    std::vector<HelpRecord> help;
    std::vector<WindowSnapshot> snapshots;
    std::vector<SheetRecord> sheets;
    std::vector<std::u16string> ignored;
};
ProgramRecords ReadProgramRecords();

} // namespace winapi_sim
