// The simulated user in front of headless dialogs and message boxes, for tests: the steps the
// user takes, and records of what was shown and asked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <windows.h>

namespace winapi_sim {

struct UserStep {
    enum Kind { Type, Click, PressF1, Answer } kind;
    int control = 0;     // Type, Click, PressF1: the control id
    std::u16string text; // Type
    int answer = 0;      // Answer: the button a message box returns
};
inline UserStep TypeText(int control, std::u16string text) {
    return {UserStep::Type, control, std::move(text), 0};
}
inline UserStep ClickButton(int control) {
    return {UserStep::Click, control, {}, 0};
}
inline UserStep PressF1In(int control) {
    return {UserStep::PressF1, control, {}, 0};
}
inline UserStep AnswerMessageBox(int button) {
    return {UserStep::Answer, 0, {}, button};
}

// Replaces the steps still to come. A dialog whose steps run out is cancelled (IDCANCEL);
// a message box without an Answer step returns IDOK.
void ScriptUser(std::vector<UserStep> steps);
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
    ULONG_PTR data;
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

std::vector<DialogRecord> Dialogs();
std::vector<MessageBoxRecord> MessageBoxes();
std::vector<HelpRecord> HelpCalls();
// Hooks installed and not removed, on any thread.
int InstalledHooks();
// Clears the steps, the records (applet calls included) and the input attachments.
void ResetUser();

} // namespace winapi_sim
