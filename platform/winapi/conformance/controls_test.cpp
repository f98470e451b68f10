// The controls of dialogs as the parallel-port pages use them: check boxes, combo and list
// boxes, edits and the notifications they send, numbers in edits, enabled and visible states,
// the dialog's user data and its answers through DWLP_MSGRESULT. Everything runs from the
// dialog's own messages; nothing waits for a user.
#include "conformance.h"

#include "controls_ids.h"

using conformance::Text;
using conformance::WText;

namespace {

// The dialog's own messages. Init posts kFinish as its last step; the kFinish branch then sends
// the other two to see which result reaches the sender.
const UINT kFinish = WM_USER + 7;
const UINT kAnswer = WM_USER + 8;
const UINT kNoAnswer = WM_USER + 9;

// The two halves of a WM_COMMAND's wParam: the control's id in the low word, the notification code
// in the high word.
struct Notice {
    int control;
    int code;
};

// Filled while the dialog runs and checked after it has closed. Start values such as -2 for the
// selections differ from the expected answers, CB_ERR (-1) included, so a step that never ran
// shows up.
struct Seen {
    std::vector<Notice> notices;
    bool recording = false;
    std::vector<Notice> setText, typed, checkClick, comboSet;
    WText longText, intText;
    DWORD selStart = 9, selEnd = 9;
    UINT checkAfterSet = 9, checkAfterClick = 9;
    int comboCount = -1, comboSel = -2, comboSelAfterReset = -2, comboCountAfterReset = -1;
    WText comboText;
    int listCount = -1, listTextLength = -1;
    WText listText;
    BOOL disabledWasDisabled = 9, enabledWasDisabled = 9, enabledAfterDisable = 9, enabledAfterEnable = 9;
    BOOL hideWasVisible = 9, visibleAfterHide = 9, visibleDuringInit = 9, visibleAfterPost = 9;
    bool hiddenStyle = true, shownStyle = false;
    LONG_PTR userData = 0;
    LRESULT answered = -1, unanswered = -1;
};

// Null until Init has stored the pointer. A dialog gets messages before WM_INITDIALOG, which is
// why the WM_COMMAND branch tests for it.
Seen *SeenOf(HWND dialog) {
    return reinterpret_cast<Seen *>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

// What one call did: the notifications it sent, in order.
template <typename F> std::vector<Notice> Notices(Seen *seen, F call) {
    seen->notices.clear();
    seen->recording = true;
    // Controls send WM_COMMAND straight to the dialog procedure, so the notifications have arrived
    // when the call returns. Those that come outside a recording are dropped.
    call();
    seen->recording = false;
    return seen->notices;
}

void Init(HWND dialog, Seen *seen) {
    // Has to come first: DialogProc finds the record through this value, and the very next line
    // already counts notifications.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(seen));
    seen->setText = Notices(seen, [&] { SetDlgItemTextW(dialog, IDC_EDIT, WSTR("12")); });
    // A limit of 6 followed by a text of 8 characters set by the program, to see whether the limit
    // cuts it.
    SendDlgItemMessageW(dialog, IDC_EDIT, EM_LIMITTEXT, 6, 0);
    SetDlgItemTextW(dialog, IDC_EDIT, WSTR("12345678"));
    WCHAR text[32];
    GetDlgItemTextW(dialog, IDC_EDIT, text, 32);
    seen->longText = text;
    // From 0 to -1 selects the whole text, so EM_GETSEL should give 0 and 8 for the eight
    // characters.
    SendDlgItemMessageW(dialog, IDC_EDIT, EM_SETSEL, 0, -1);
    SendDlgItemMessageW(dialog, IDC_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&seen->selStart),
                        reinterpret_cast<LPARAM>(&seen->selEnd));
    SetDlgItemInt(dialog, IDC_EDIT, 999999, FALSE);
    GetDlgItemTextW(dialog, IDC_EDIT, text, 32);
    seen->intText = text;

    CheckDlgButton(dialog, IDC_CHECK, BST_CHECKED);
    seen->checkAfterSet = IsDlgButtonChecked(dialog, IDC_CHECK);
    // BM_CLICK acts as a user's click: the box, checked just above, becomes unchecked and sends
    // BN_CLICKED.
    seen->checkClick = Notices(seen, [&] { SendDlgItemMessageW(dialog, IDC_CHECK, BM_CLICK, 0, 0); });
    seen->checkAfterClick = IsDlgButtonChecked(dialog, IDC_CHECK);

    HWND combo = GetDlgItem(dialog, IDC_COMBO);
    for (const WCHAR *entry : {WSTR("None"), WSTR("05"), WSTR("07")})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Selects index 1, "05", while the text is read from index 2 further down. That tells a lookup
    // by index from one by selection, and "07" there also shows that the entries keep the order
    // they were added in; sorted, "None" would be last.
    seen->comboSet = Notices(seen, [&] { SendMessageW(combo, CB_SETCURSEL, 1, 0); });
    seen->comboCount = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    seen->comboSel = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    seen->comboText = text;
    // Emptying the box must drop the selection too: the count becomes 0 and the selection CB_ERR.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    seen->comboCountAfterReset = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    seen->comboSelAfterReset = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));

    HWND list = GetDlgItem(dialog, IDC_LIST);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WSTR("No conflicts.")));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WSTR("IRQ")));
    seen->listCount = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    // LB_GETTEXT returns the length without the terminator, 13 for "No conflicts.".
    seen->listTextLength =
        static_cast<int>(SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    seen->listText = text;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);

    HWND button = GetDlgItem(dialog, IDC_BUTTON);
    // EnableWindow returns whether the window was disabled before, not whether the call worked. So
    // this call gives FALSE for the enabled button, and the one that enables it again gives a
    // non-zero value.
    seen->disabledWasDisabled = EnableWindow(button, FALSE);
    seen->enabledAfterDisable = IsWindowEnabled(button);
    seen->enabledWasDisabled = EnableWindow(button, TRUE);
    seen->enabledAfterEnable = IsWindowEnabled(button);
    // IsWindowVisible also asks about the parents, and the dialog is not shown yet.
    seen->visibleDuringInit = IsWindowVisible(button);
    // ShowWindow answers by the button's own WS_VISIBLE style, so it reports "was visible"
    // although IsWindowVisible has just said no.
    seen->hideWasVisible = ShowWindow(button, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    // Posted, not sent, so that it is handled by the dialog's message loop after WM_INITDIALOG has
    // returned.
    PostMessageW(dialog, kFinish, 0, 0);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Seen *seen = SeenOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        Init(dialog, reinterpret_cast<Seen *>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (seen != nullptr && seen->recording)
            seen->notices.push_back({LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    case kAnswer:
        // The value reaches the sender only because TRUE is returned. In the kNoAnswer branch 78
        // is stored in the same way, but FALSE hands the message to the default handling, and the
        // sender gets 0.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 77);
        return TRUE;
    case kNoAnswer:
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 78);
        return FALSE;
    case kFinish:
        // The edit holds "999999" by now, which is as long as its limit of 6. Selecting everything
        // first lets the key replace the text; without that it would be refused and no
        // notification would come.
        seen->typed = Notices(seen, [&] {
            // Typing one key into the edit: WM_CHAR as the keyboard delivers it.
            SendDlgItemMessageW(dialog, IDC_EDIT, EM_SETSEL, 0, -1);
            SendDlgItemMessageW(dialog, IDC_EDIT, WM_CHAR, '5', 1);
        });
        seen->visibleAfterPost = IsWindowVisible(GetDlgItem(dialog, IDC_EDIT));
        seen->visibleAfterHide = IsWindowVisible(GetDlgItem(dialog, IDC_BUTTON));
        // Reads the style bit itself, apart from the parent's state. The hidden button must have
        // lost WS_VISIBLE, and the edit must have kept it although IsWindowVisible says FALSE for
        // it.
        seen->hiddenStyle = (GetWindowLongW(GetDlgItem(dialog, IDC_BUTTON), GWL_STYLE) & WS_VISIBLE) != 0;
        seen->shownStyle = (GetWindowLongW(GetDlgItem(dialog, IDC_EDIT), GWL_STYLE) & WS_VISIBLE) != 0;
        seen->userData = GetWindowLongPtrW(dialog, GWLP_USERDATA);
        seen->answered = SendMessageW(dialog, kAnswer, 0, 0);
        seen->unanswered = SendMessageW(dialog, kNoAnswer, 0, 0);
        // Only marks the dialog as finished; DialogBoxParamW destroys it and returns IDOK after
        // this message has been handled.
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

// The number, the order, the controls and the codes must all agree.
bool SameNotices(const std::vector<Notice> &got, std::initializer_list<Notice> want) {
    if (got.size() != want.size())
        return false;
    size_t i = 0;
    for (const Notice &n : want) {
        if (got[i].control != n.control || got[i].code != n.code)
            return false;
        i++;
    }
    return true;
}

// Makes lists comparable with CHECK_EQ, which then shows both on a failure: control 5 with codes 3
// and 4 gives "(5,3)(5,4)".
std::string Describe(const std::vector<Notice> &notices) {
    std::string text;
    for (const Notice &n : notices) {
        text += '(';
        text += std::to_string(n.control);
        text += ',';
        text += std::to_string(n.code);
        text += ')';
    }
    return text;
}

} // namespace

CONFORMANCE_TEST(Controls, WhatThePagesAskOfThem) {
    // May live on the stack, since DialogBoxParamW returns only when the dialog has ended.
    Seen seen;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONTROLS), nullptr,
                                     DialogProc, reinterpret_cast<LPARAM>(&seen));
    CHECK_EQ(result, IDOK);
    // Setting an edit's text tells the parent as typing does: EN_UPDATE, then EN_CHANGE.
    CHECK_EQ(Describe(seen.setText), Describe({{IDC_EDIT, EN_UPDATE}, {IDC_EDIT, EN_CHANGE}}));
    CHECK_EQ(Describe(seen.typed), Describe({{IDC_EDIT, EN_UPDATE}, {IDC_EDIT, EN_CHANGE}}));
    CHECK(SameNotices(seen.checkClick, {{IDC_CHECK, BN_CLICKED}}));
    CHECK(seen.comboSet.empty());                    // setting a selection does not notify
    CHECK_EQ(seen.longText, Text(WSTR("12345678"))); // the limit binds typing only
    CHECK_EQ(seen.selStart, 0u);
    CHECK_EQ(seen.selEnd, 8u);
    CHECK_EQ(seen.intText, Text(WSTR("999999")));
    CHECK_EQ(seen.checkAfterSet, (UINT)BST_CHECKED);
    CHECK_EQ(seen.checkAfterClick, (UINT)BST_UNCHECKED);
    CHECK_EQ(seen.comboCount, 3);
    CHECK_EQ(seen.comboSel, 1);
    CHECK_EQ(seen.comboText, Text(WSTR("07")));
    CHECK_EQ(seen.comboCountAfterReset, 0);
    CHECK_EQ(seen.comboSelAfterReset, CB_ERR);
    CHECK_EQ(seen.listCount, 2);
    CHECK_EQ(seen.listTextLength, 13);
    CHECK_EQ(seen.listText, Text(WSTR("No conflicts.")));
    CHECK_EQ(seen.disabledWasDisabled, FALSE);
    CHECK_EQ(seen.enabledAfterDisable, FALSE);
    CHECK(seen.enabledWasDisabled != FALSE);
    CHECK(seen.enabledAfterEnable != FALSE);
    CHECK_EQ(seen.visibleDuringInit, FALSE); // the dialog shows itself after WM_INITDIALOG
    CHECK(seen.hideWasVisible != FALSE);
    CHECK_EQ(seen.visibleAfterPost, FALSE); // and only once its queue is first empty
    CHECK_EQ(seen.visibleAfterHide, FALSE);
    CHECK(!seen.hiddenStyle);
    CHECK(seen.shownStyle);
    CHECK(seen.userData == reinterpret_cast<LONG_PTR>(&seen));
    CHECK_EQ(seen.answered, 77);
    CHECK_EQ(seen.unanswered, 0);
}

namespace {

// The value is kept as the UINT that GetDlgItemInt returns, so -5 stands as 4294967291.
struct NumberCase {
    const WCHAR *text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
};
// 4294967295 is the largest UINT; one more no longer fits, and the call must report failure and
// give 0 rather than wrap round.
const NumberCase kNumbers[] = {
    {WSTR("45"), FALSE, TRUE, 45},
    {WSTR("  7"), FALSE, TRUE, 7},
    {WSTR("0"), FALSE, TRUE, 0},
    {WSTR("999999"), FALSE, TRUE, 999999},
    {WSTR("4294967295"), FALSE, TRUE, 4294967295u},
    {WSTR("4294967296"), FALSE, FALSE, 0},
    {WSTR("-5"), TRUE, TRUE, (UINT)-5},
    {WSTR("12abc"), FALSE, TRUE, 12}, // up to the first other character
    {WSTR(""), FALSE, FALSE, 0},
    {WSTR("abc"), FALSE, FALSE, 0},
};

// The whole table runs inside WM_INITDIALOG, and EndDialog there closes the dialog before it is
// ever shown.
INT_PTR CALLBACK NumbersProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG)
        return FALSE;
    for (const NumberCase &c : kNumbers) {
        std::string label = "text ";
        label += conformance::Utf8(Text(c.text));
        // Lives for one pass of the loop, so a failure names the text it belongs to.
        conformance::Context context(label);
        SetDlgItemTextW(dialog, IDC_EDIT, c.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag untouched fails the check.
        BOOL translated = 9;
        UINT value = GetDlgItemInt(dialog, IDC_EDIT, &translated, c.isSigned);
        CHECK_EQ(translated, c.translated);
        CHECK_EQ(value, c.value);
    }
    EndDialog(dialog, IDOK);
    return TRUE;
}

} // namespace

CONFORMANCE_TEST(Controls, NumbersInAnEdit) {
    CHECK_EQ(
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, NumbersProc, 0),
        IDOK);
}
