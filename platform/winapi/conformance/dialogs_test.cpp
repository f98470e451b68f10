// Modal dialogs built from a template, as the monitor's dialogs use them: WM_INITDIALOG with
// the caller's parameter, the controls of the template with their ids, texts and parents,
// messages posted to the dialog, and EndDialog's result. Nothing here waits for a user.
#include "conformance.h"

#include "dialogs_ids.h"

using conformance::Text;
using conformance::WText;

namespace {

const UINT kFinish = WM_USER + 5;

// Lives in the test and is reached through a pointer: DialogProc fills it, and the test reads it
// once the dialog is gone.
struct Seen {
    LPARAM initParam = 0;
    HWND dialog = nullptr;
    bool initialised = false;
    bool finished = false;
    WText caption, prompt, name, cut;
    int nameLength = -1;
    int promptId = 0;
    bool promptParentIsDialog = false;
    LONG_PTR user = 0;
    int missingItemTextLength = -1;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Seen *seen = reinterpret_cast<Seen *>(lParam);
        // Only WM_INITDIALOG carries the caller's parameter. It is stored in the dialog here so
        // that the kFinish branch can find the record again.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        seen->initParam = lParam;
        seen->dialog = dialog;
        seen->initialised = true;
        WCHAR text[64];
        GetWindowTextW(dialog, text, 64);
        seen->caption = text;
        GetDlgItemTextW(dialog, IDC_PROMPT, text, 64);
        seen->prompt = text;
        HWND prompt = GetDlgItem(dialog, IDC_PROMPT);
        // 0 stands for a prompt that was not found, and the parent check below then stays false as
        // well.
        seen->promptId = prompt ? static_cast<int>(GetWindowLongW(prompt, GWL_ID)) : 0;
        seen->promptParentIsDialog = prompt && GetParent(prompt) == dialog;

        SendDlgItemMessageW(dialog, IDC_NAME, EM_LIMITTEXT, 255, 0);
        SetDlgItemTextW(dialog, IDC_NAME, WSTR("C:\\out.prn"));
        seen->nameLength = static_cast<int>(SendDlgItemMessageW(dialog, IDC_NAME, WM_GETTEXTLENGTH, 0, 0));
        GetDlgItemTextW(dialog, IDC_NAME, text, 64);
        seen->name = text;
        // A size of 4 leaves room for three characters and the terminator, so "C:\out.prn" must
        // come back as "C:\".
        GetDlgItemTextW(dialog, IDC_NAME, text, 4); // cut to the buffer
        seen->cut = text;
        text[0] = '#';
        // No control has the id 999; the call must return a length of 0.
        seen->missingItemTextLength = static_cast<int>(GetDlgItemTextW(dialog, 999, text, 64));
        // The 7 travels as wParam and is added to 42 in EndDialog. The result of 49 thus proves
        // both that the posted message kept its parameter and that the dialog's result reached the
        // caller.
        PostMessageW(dialog, kFinish, 7, 0);
        return TRUE;
    }
    if (message == kFinish) {
        Seen *seen = reinterpret_cast<Seen *>(GetWindowLongPtrW(dialog, DWLP_USER));
        seen->finished = true;
        seen->user = GetWindowLongPtrW(dialog, DWLP_USER);
        EndDialog(dialog, 42 + static_cast<INT_PTR>(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

CONFORMANCE_TEST(Dialogs, TemplateControlsAndResult) {
    Seen seen;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONFORMANCE), nullptr,
                                     DialogProc, reinterpret_cast<LPARAM>(&seen));
    CHECK_EQ(result, 49);
    CHECK(seen.initialised);
    CHECK(seen.finished);
    CHECK(seen.initParam == reinterpret_cast<LPARAM>(&seen));
    CHECK(seen.user == reinterpret_cast<LONG_PTR>(&seen));
    CHECK_EQ(seen.caption, Text(WSTR("Print to File")));
    CHECK_EQ(seen.prompt, Text(WSTR("&Output file name:")));
    CHECK_EQ(seen.promptId, IDC_PROMPT);
    CHECK(seen.promptParentIsDialog);
    CHECK_EQ(seen.name, Text(WSTR("C:\\out.prn")));
    CHECK_EQ(seen.nameLength, 10);
    CHECK_EQ(seen.cut, Text(WSTR("C:\\")));
    CHECK_EQ(seen.missingItemTextLength, 0);
    // The handle was saved during WM_INITDIALOG for this check.
    CHECK(!IsWindow(seen.dialog)); // gone once DialogBoxParamW returned
}

CONFORMANCE_TEST(Dialogs, AMissingTemplateFails) {
    Seen seen;
    SetLastError(0);
    // Without a template no window is made, so DialogProc is never called and the record keeps its
    // start values. The failure shows as -1, which EndDialog's results here cannot be mistaken
    // for.
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(999), nullptr, DialogProc,
                                     reinterpret_cast<LPARAM>(&seen));
    CHECK_EQ(result, -1);
    CHECK_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    CHECK(!seen.initialised);
}

CONFORMANCE_TEST(Windows, RegisteredMessagesAreSharedByName) {
    UINT help = RegisterWindowMessageW(WSTR("QvxConformanceHelp"));
    // Registered messages have this range to themselves, apart from the WM_USER numbers used
    // above. The lower bound also catches 0, the result of a failed call.
    CHECK(help >= 0xC000 && help <= 0xFFFF);
    CHECK_EQ(RegisterWindowMessageW(WSTR("qvxconformancehelp")), help); // names ignore case
    // A different name must get a different number, or two programs' messages would be confused.
    CHECK(RegisterWindowMessageW(WSTR("QvxConformanceOther")) != help);
    CHECK(!IsWindow(nullptr));
}
