// The sheet as the user meets it: pages, the IRQ and DMA dialogs, conflicts, the write
// time-out, applying, help and painting, in the monitor's variant and in the settings
// program's.
#include <winapi_sim_faults.h>
#include <winapi_sim_gdi.h>
#include <winapi_sim_user.h>

#include <language_resource_ids.h>

#include "lpt_list.h"
#include "lpt_machine.h"
#include "lpt_pages.h"

namespace {

using namespace winapi_sim;

// Runs one whole session: load, queue the user's steps, show the sheet. The steps must be queued
// beforehand because ShowLptSheet returns only once the sheet has closed. ResetUser comes after
// loading, so the records a test inspects hold only what the sheet itself did. A script that stops
// early shows up as steps left over. The returned state belongs to m and is valid only as long as
// m lives.
LptSettingsState *RunSheet(LptMachine &m, const std::vector<UserStep> &steps,
                           const LptSheetVariant *variant = &kMonitorSheet) {
    LptSettingsState *state = m.State(variant);
    EXPECT_EQ(LoadAndReconcileSettings(state), 0u);
    ResetUser();
    ScriptUser(steps);
    ShowLptSheet(state, nullptr);
    EXPECT_EQ(UserStepsLeft(), 0u);
    return state;
}

// Returns a copy of the first snapshot with this label, so labels within one test must differ. An
// unknown label fails the test and yields an empty snapshot.
WindowSnapshot Snap(const char16_t *label) {
    for (const WindowSnapshot &s : Snapshots()) {
        if (s.label == label)
            return s;
    }
    ADD_FAILURE() << "no snapshot";
    return WindowSnapshot();
}

// Texts come in the order the boxes appeared. Comparing the whole list therefore also proves that
// no further box was shown.
std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const MessageBoxRecord &b : MessageBoxes())
        texts.push_back(b.text);
    return texts;
}

TEST(Sheet, OnlyLpt2DetectedGivesTheGeneralPageAndAPageForLpt2) {
    LptMachine m;
    m.Controller(0, u"1", 0x278);
    // Bit 5 of 0x0020 is IRQ 5 and bit 1 of 0x02 is DMA 1, the values the list shows below as 05
    // and 01.
    m.PnpBios({ParallelNode(0x278, 0x0020, 0x02)});
    RunSheet(m, {SelectSheetPage(1), TakeSnapshot(u"lpt2"), ClickButton(IDCANCEL)});

    ASSERT_EQ(Sheets().size(), 1u);
    EXPECT_EQ(Sheets()[0].caption, Text(IDS_SHEET_CAPTION));
    EXPECT_EQ(Sheets()[0].pages, (std::vector<std::u16string>{Text(IDS_GENERAL_PAGE_TITLE), u"LPT2"}));
    // Closing with Cancel gives 0; the OK in the next test gives 1.
    EXPECT_EQ(Sheets()[0].result, 0);
    const WindowSnapshot s = Snap(u"lpt2");
    EXPECT_EQ(s.page, u"LPT2");
    EXPECT_EQ(s.templateId, IDD_LPT_PAGE);
    EXPECT_EQ(s.Find(IDC_LPT_LABEL)->text, Text(IDS_LPT2_LABEL));
    const ControlSnapshot *list = s.Find(IDC_RESOURCE_LIST);
    // The range covers three ports, from the base to the base plus 2: 0x278 to 0x27A.
    EXPECT_EQ(list->rows, (std::vector<std::vector<std::u16string>>{{Text(IDS_ROW_IO_RANGE), u"0278 - 027A"},
                                                                    {Text(IDS_ROW_IRQ), u"05"},
                                                                    {Text(IDS_ROW_DMA), u"01"}}));
    // The IRQ row starts out selected, which is why other tests can click the change button
    // straight away and get the IRQ dialog.
    EXPECT_EQ(list->rowStates, (std::vector<UINT>{0, LVIS_SELECTED | LVIS_FOCUSED, 0}));
    // A third of the list's width for the names, the rest but one pixel for the values.
    ASSERT_EQ(list->columns.size(), 2u);
    // A list 357 wide gives both numbers: 357 / 3 = 119, and 357 - 119 - 1 = 237.
    EXPECT_EQ(list->columns[0], std::make_pair(Text(IDS_COLUMN_NAME), 119));
    EXPECT_EQ(list->columns[1], std::make_pair(Text(IDS_COLUMN_VALUE), 237));
    EXPECT_EQ(list->itemHeight, (UINT)(kSimFontHeight + kSimFontExternalLeading));
    EXPECT_FALSE(s.Find(IDC_CHANGE_BUTTON)->enabled) << "the PnP BIOS fixed this port's resources";
    EXPECT_EQ(s.Find(IDC_DMA_CHECK)->check, BST_CHECKED);
    EXPECT_TRUE(s.Find(IDC_DMA_CHECK)->enabled);
    EXPECT_FALSE(s.Find(IDC_DMA_OPTION_CHECK)->visible) << "the settings program's option";
    EXPECT_EQ(s.Find(IDC_CONFLICT_LIST)->items, (std::vector<std::u16string>{Text(IDS_CONFLICT_NONE)}));
    EXPECT_TRUE(s.Find(IDCANCEL)->enabled);
}

// No controller is registered, so there is no port page to build. OK still closes the sheet with
// result 1, but with nothing edited the box about applied settings does not appear.
TEST(Sheet, WithoutAnyPortOnlyTheGeneralPage) {
    LptMachine m;
    RunSheet(m, {ClickButton(IDOK)});
    EXPECT_EQ(Sheets()[0].pages, (std::vector<std::u16string>{Text(IDS_GENERAL_PAGE_TITLE)}));
    EXPECT_EQ(Sheets()[0].result, 1);
    EXPECT_TRUE(MessageBoxes().empty()) << "nothing was applied";
}

// Picks IRQ 5, which the serial device claims, then DMA 1. The conflict question comes up twice:
// on leaving the page, where No keeps the user there, and again on OK, where Yes lets the write go
// ahead. Only these two questions take an AnswerMessageBox step; the other three boxes are shown
// without one.
TEST(Sheet, ChangingIrqAndDmaWithAConflictAsksBeforeLeavingAndOkWritesThePendingValues) {
    LptMachine m;
    PutPlainLpt2();
    m.Claim(u"Loader\\Serial", u"\\Device\\Serial1.Raw", 5, -1);
    LptSettingsState *state =
        RunSheet(m, {SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, 1), PickEntry(IDC_IRQ_COMBO, 1),
                     TakeSnapshot(u"irq"), ClickButton(IDOK), TakeSnapshot(u"after irq"),
                     DoubleClickItem(IDC_RESOURCE_LIST, 2), PickEntry(IDC_DMA_COMBO, 2), ClickButton(IDOK),
                     SelectSheetPage(0), AnswerMessageBox(IDNO), TakeSnapshot(u"stayed"), ClickButton(IDOK),
                     AnswerMessageBox(IDYES)});

    const WindowSnapshot irq = Snap(u"irq");
    EXPECT_EQ(irq.templateId, IDD_IRQ);
    EXPECT_EQ(irq.caption, Text(IDS_IRQ_CAPTION));
    EXPECT_EQ(irq.Find(IDC_IRQ_COMBO)->items,
              (std::vector<std::u16string>{Text(IDS_NONE_ENTRY), u"05", u"07", u"12", u"15"}));
    // Entry 1 is IRQ 5 because entry 0 is the one for none. The conflict list in the dialog
    // already reacts to the pick, before OK is clicked.
    EXPECT_EQ(irq.Find(IDC_IRQ_COMBO)->selection, 1);
    EXPECT_EQ(irq.Find(IDC_CONFLICT_LIST)->items, (std::vector<std::u16string>{Text(IDS_CONFLICT_IRQ)}));
    EXPECT_EQ(irq.Find(IDCANCEL)->text, Text(IDS_CANCEL));
    const WindowSnapshot afterIrq = Snap(u"after irq");
    EXPECT_EQ(afterIrq.Find(IDC_RESOURCE_LIST)->rows[1][1], u"05");
    EXPECT_EQ(afterIrq.Find(IDC_CONFLICT_LIST)->items, (std::vector<std::u16string>{Text(IDS_CONFLICT_IRQ)}));
    EXPECT_EQ(Snap(u"stayed").page, u"LPT2") << "No keeps the page";

    // One warning before each of the two edits, the question once for the page change and once for
    // OK, then the confirmation.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::u16string>{Text(IDS_WARN_BEFORE_CHANGE), Text(IDS_WARN_BEFORE_CHANGE),
                                           Text(IDS_CONFIRM_CONFLICT), Text(IDS_CONFIRM_CONFLICT),
                                           Text(IDS_SETTINGS_APPLIED)}));
    auto boxes = MessageBoxes();
    EXPECT_EQ(boxes[0].caption, Text(IDS_WARN_CAPTION));
    EXPECT_EQ(boxes[2].type, (UINT)(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(boxes[2].caption, Text(IDS_MESSAGE_CAPTION));
    EXPECT_EQ(boxes[4].type, (UINT)(MB_OK | MB_ICONWARNING));
    // 632 is 0x278 in decimal. All five fields are written, including those the user left alone.
    EXPECT_EQ(m.PendingValues(), (std::vector<std::string>{"CHG2_IOADDR=632", "CHG2_IRQ=5", "CHG2_DMA=1",
                                                           "CHG2_DMAON=1", "CHG2_FLAGS=0"}));
    // A successful write clears the change mark and moves the saved IRQ on to 5. Index 1 is LPT2,
    // since ports are counted from zero here.
    EXPECT_EQ(state->currentPorts[1].flags & LPTF_CHANGED, 0u);
    EXPECT_EQ(state->currentPorts[1].savedIrq, 5);
}

// Entry 4 is IRQ 15, which nothing claims, so no conflict question gets in the way. The first OK
// closes the IRQ dialog and the second closes the sheet, which is when the write is tried.
TEST(Sheet, AFailedWriteOnOkTellsWhyAndClaimsNothing) {
    LptMachine m;
    PutPlainLpt2();
    LptSettingsState *state = m.State();
    ASSERT_EQ(LoadAndReconcileSettings(state), 0u);
    ResetUser();
    ScriptUser({SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, 1), PickEntry(IDC_IRQ_COMBO, 4),
                ClickButton(IDOK), ClickButton(IDOK)});
    // Set up only after loading, so that it strikes the write made by OK and not one made while
    // the state was being loaded. RunSheet leaves no room for this, so its steps are spelled out
    // here.
    FailRegistryCall(RegistryCall::Write, 1, ERROR_ACCESS_DENIED);
    ShowLptSheet(state, nullptr);
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{Text(IDS_WARN_BEFORE_CHANGE), Text(IDS_ERR_READ)}));
    // The registry, the saved IRQ and the applied flag all keep their earlier state, while the
    // edit itself remains marked as not yet written.
    EXPECT_EQ(m.Get(u"CHG2_IRQ"), 7u);
    EXPECT_NE(state->currentPorts[1].flags & LPTF_CHANGED, 0u) << "the edit stays marked";
    EXPECT_EQ(state->currentPorts[1].savedIrq, 7);
    EXPECT_FALSE(state->settingsApplied);
}

// Covers the limits of the edit: 0 is replaced by the default 45, the seventh digit of 1234567 is
// dropped, and 999999, the largest six-digit number, is kept and written on OK.
TEST(Sheet, TheWriteTimeoutPutsABadValueBackAndKeepsAGoodOne) {
    LptMachine m;
    // Must be in win.ini before RunSheet, because the edit's first text is taken from there.
    WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("0"));
    RunSheet(m, {TakeSnapshot(u"start"), TypeText(IDC_RETRY_EDIT, u"0"), TakeSnapshot(u"zero"),
                 TypeText(IDC_RETRY_EDIT, u"1234567"), TakeSnapshot(u"long"),
                 TypeText(IDC_RETRY_EDIT, u"999999"), TakeSnapshot(u"max"), ClickButton(IDOK)});
    // A value win.ini holds that the edit could never show starts as the default.
    EXPECT_EQ(Snap(u"start").Find(IDC_RETRY_EDIT)->text, u"45");
    EXPECT_EQ(Snap(u"zero").Find(IDC_RETRY_EDIT)->text, u"45");
    EXPECT_EQ(Snap(u"long").Find(IDC_RETRY_EDIT)->text, u"123456");
    EXPECT_EQ(Snap(u"max").Find(IDC_RETRY_EDIT)->text, u"999999");
    EXPECT_EQ(Dialogs().size(), 0u);
    WCHAR text[16];
    GetProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR(""), text, 16);
    EXPECT_EQ(std::u16string((const char16_t *)text), u"999999");
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{Text(IDS_SETTINGS_APPLIED)}));
    const WindowSnapshot start = Snap(u"start");
    EXPECT_EQ(start.Find(IDC_RETRY_LABEL)->text, Text(IDS_RETRY_LABEL));
    EXPECT_EQ(start.Find(IDC_INFO_BUTTON)->text, Text(IDS_INFO_BUTTON));
}

// The failed write leads to no box at all, in particular not the one saying that the settings were
// applied.
TEST(Sheet, AFailedWinIniWriteIsNotReportedAsApplied) {
    LptMachine m;
    ResetProfileCalls();
    FailProfileCall(ProfileCall::Write, 1, ERROR_ACCESS_DENIED);
    RunSheet(m, {TypeText(IDC_RETRY_EDIT, u"90"), ClickButton(IDOK)});
    EXPECT_TRUE(MessageBoxes().empty());
    // The 45 is the default passed in this call. Getting it back, and not 90, shows that the typed
    // value did not reach win.ini.
    EXPECT_EQ(GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 45), 45u);
}

// The BIOS node covers the port at 0x378, so its I/O range, IRQ 7 and DMA 3 are all fixed. Each of
// the three double-clicks gives one refusal and opens no dialog.
TEST(Sheet, PnpPortsCannotChangeWhatTheBiosFixed) {
    LptMachine m;
    m.Controller(0, u"0", 0x378);
    m.PnpBios({ParallelNode(0x378, 0x0080, 0x08)});
    RunSheet(m, {SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, 0),
                 DoubleClickItem(IDC_RESOURCE_LIST, 1), DoubleClickItem(IDC_RESOURCE_LIST, 2),
                 ClickButton(IDC_CHANGE_BUTTON), ClickButton(IDCANCEL)});
    // No warning first: the message only. The disabled change button cannot be clicked.
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{Text(IDS_CANNOT_CHANGE), Text(IDS_CANNOT_CHANGE),
                                                       Text(IDS_CANNOT_CHANGE)}));
    // The one ignored step is the click on the disabled change button.
    EXPECT_EQ(IgnoredSteps().size(), 1u);
    EXPECT_TRUE(Dialogs().empty());
}

// The port's own driver claims IRQ 7 and DMA 3 in the resource map. Picking 7 again must not
// report that claim as a conflict, because LPT2_IRQ says 7 is already in use by this port.
// Choosing none afterwards clears and disables the DMA check box, since DMA is not offered without
// an IRQ.
TEST(Sheet, TheValueInUseIsNotSearchedAndNoneTurnsDmaOff) {
    LptMachine m;
    PutPlainLpt2();
    m.Claim(u"Loader\\Parallel", u"\\Device\\ParallelPort1.Raw", 7, 3); // the port's own claim
    LptSettingsState *state =
        RunSheet(m, {SelectSheetPage(1), ClickButton(IDC_CHANGE_BUTTON), PickEntry(IDC_IRQ_COMBO, 2),
                     TakeSnapshot(u"seven"), PickEntry(IDC_IRQ_COMBO, 0), ClickButton(IDOK),
                     TakeSnapshot(u"none"), ClickButton(IDOK)});
    EXPECT_EQ(Snap(u"seven").Find(IDC_CONFLICT_LIST)->items,
              (std::vector<std::u16string>{Text(IDS_CONFLICT_NONE)}));
    const WindowSnapshot none = Snap(u"none");
    EXPECT_EQ(none.Find(IDC_DMA_CHECK)->check, BST_UNCHECKED);
    EXPECT_FALSE(none.Find(IDC_DMA_CHECK)->enabled);
    // A missing IRQ is shown as an empty cell, while the registry stores it as 0xFFFFFFFF, the
    // DWORD form of -1.
    EXPECT_EQ(none.Find(IDC_RESOURCE_LIST)->rows[1][1], u"");
    EXPECT_EQ(state->currentPorts[1].dmaOn, 0u);
    EXPECT_EQ(m.Get(u"CHG2_IRQ"), 0xFFFFFFFFu);
    EXPECT_EQ(m.Get(u"CHG2_DMAON"), 0u);
}

// Runs once for the IRQ row and once for the DMA row, each with a fresh machine. Entry 0 is none
// in both dialogs, and either choice has to switch DMA off: without an IRQ as well as without a
// channel. The unrelated claim on IRQ 4 gives the resource map some content that a search would
// have to read.
TEST(Sheet, NoneNeedsNoSearchAndTurnsDmaOffEvenWhenTheResourceMapCannotBeRead) {
    struct Case {
        int row, combo;
        const char16_t *value;
    };
    for (const Case &c : {Case{1, IDC_IRQ_COMBO, u"CHG2_IRQ"}, Case{2, IDC_DMA_COMBO, u"CHG2_DMA"}}) {
        SCOPED_TRACE(c.row);
        LptMachine m;
        PutPlainLpt2();
        m.Claim(u"Loader\\Serial", u"\\Device\\Serial1.Raw", 4, -1);
        LptSettingsState *state = m.State();
        ASSERT_EQ(LoadAndReconcileSettings(state), 0u);
        // Every search from here on fails: the resource map's keys cannot be read.
        ResetRegistryCalls();
        FailRegistryCall(RegistryCall::QueryInfo, 1, ERROR_ACCESS_DENIED);
        ResetUser();
        ScriptUser({SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, c.row), PickEntry(c.combo, 0),
                    ClickButton(IDOK), TakeSnapshot(u"none"), ClickButton(IDOK)});
        ShowLptSheet(state, nullptr);
        EXPECT_EQ(UserStepsLeft(), 0u);
        const WindowSnapshot none = Snap(u"none");
        EXPECT_EQ(none.Find(IDC_DMA_CHECK)->check, BST_UNCHECKED);
        EXPECT_FALSE(none.Find(IDC_DMA_CHECK)->enabled);
        // The counters were reset after loading, so 0 means that the sheet itself never started a
        // search. A failing search alone would not prove this.
        EXPECT_EQ(RegistryCalls(RegistryCall::QueryInfo), 0) << "none claims nothing to search for";
        EXPECT_EQ(m.Get(c.value), 0xFFFFFFFFu);
        EXPECT_EQ(m.Get(u"CHG2_DMAON"), 0u);
    }
}

// With a library that has dialogs but no texts, the conflict question cannot be asked, and the box
// shown in its place offers only OK. That must count as No, or a conflict would be accepted
// without the user having agreed. The way out is to pick another value: entry 2 is IRQ 7, the one
// in use, and the page can then be left.
TEST(Sheet, WithoutTheQuestionsTextAConflictKeepsThePageUntilAnotherValueIsChosen) {
    LptMachine m;
    PutPlainLpt2();
    m.Claim(u"Loader\\Serial", u"\\Device\\Serial1.Raw", 5, -1);
    LptSettingsState *state = m.State(&kMonitorSheet, m.DialogsOnlyLibrary());
    ASSERT_EQ(LoadAndReconcileSettings(state), 0u);
    ResetUser();
    // The box shown instead of the question has nothing to say yes with.
    EXPECT_EQ(AskYesNoById(state, nullptr, IDS_CONFIRM_CONFLICT, IDS_MESSAGE_CAPTION), IDNO);
    // Drops the box from the direct call above, so that the count of three below covers only the
    // sheet.
    ResetUser();
    ScriptUser({SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, 1), PickEntry(IDC_IRQ_COMBO, 1),
                ClickButton(IDOK), SelectSheetPage(0), AnswerMessageBox(IDYES), TakeSnapshot(u"stayed"),
                DoubleClickItem(IDC_RESOURCE_LIST, 1), PickEntry(IDC_IRQ_COMBO, 2), ClickButton(IDOK),
                SelectSheetPage(0), TakeSnapshot(u"left"), ClickButton(IDOK)});
    ShowLptSheet(state, nullptr);
    EXPECT_EQ(UserStepsLeft(), 0u);
    EXPECT_EQ(Snap(u"stayed").page, u"LPT2");
    EXPECT_EQ(Snap(u"left").templateId, IDD_GENERAL_PAGE);
    EXPECT_EQ(IgnoredSteps().size(), 1u) << "the box has no Yes button";
    // The warning before each change and the question, each as the box that says texts are missing.
    ASSERT_EQ(MessageBoxes().size(), 3u);
    for (const MessageBoxRecord &b : MessageBoxes()) {
        EXPECT_EQ(b.text, u"Error. LoadString");
        EXPECT_EQ(b.caption, u"VORTA Printer Port");
        EXPECT_EQ(b.type, (UINT)(MB_OK | MB_ICONWARNING));
    }
    // The edit to 5 was replaced by 7 before OK, so the stored value ends where it began.
    EXPECT_EQ(m.Get(u"CHG2_IRQ"), 7u);
}

// PutPlainLpt2 stores DMAON as 1, and the click would turn it into 0. Finding 1 after Cancel shows
// that edits stay in memory until they are applied. Toggling the check box raises no warning
// either, unlike changing the IRQ or DMA value.
TEST(Sheet, CancelKeepsOnlyWhatTheStartWrote) {
    LptMachine m;
    PutPlainLpt2();
    RunSheet(m, {SelectSheetPage(1), ClickButton(IDC_DMA_CHECK), ClickButton(IDCANCEL)});
    EXPECT_EQ(m.Get(u"CHG2_DMAON"), 1u);
    EXPECT_TRUE(MessageBoxes().empty());
}

// F1 is pressed four times but yields three help calls, because the sheet's own OK button has no
// help; the two quits make five. The first OK closes the information dialog opened by the step
// before it, not the sheet.
TEST(Sheet, ContextHelpAndTheInformationDialog) {
    LptMachine m;
    PutPlainLpt2();
    RunSheet(m, {PressF1In(IDC_RETRY_EDIT), PressF1In(IDC_INFO_BUTTON), ClickButton(IDC_INFO_BUTTON),
                 ClickButton(IDOK), SelectSheetPage(1), PressF1In(IDC_DMA_CHECK), PressF1In(IDOK),
                 ClickButton(IDCANCEL)});
    auto help = HelpCalls();
    ASSERT_EQ(help.size(), 5u);
    // Pairs of control id and help topic. The whole table of the page is passed along with each
    // request, whichever control has the focus.
    std::vector<std::pair<DWORD, DWORD>> general = {
        {551, 0x2000}, {552, 0x2000}, {553, 0x2000}, {554, 0x2005}};
    EXPECT_EQ(help[0].file, u"VKWPHE.HLP");
    EXPECT_EQ(help[0].command, (UINT)HELP_WM_HELP);
    EXPECT_EQ(help[0].windowId, IDC_RETRY_EDIT);
    EXPECT_EQ(help[0].ids, general);
    EXPECT_EQ(help[1].windowId, IDC_INFO_BUTTON);
    EXPECT_EQ(help[2].windowId, IDC_DMA_CHECK);
    EXPECT_EQ(help[2].ids.size(), 8u);
    // Fifth of the eight pairs on the port page, so the order of that table matters here.
    EXPECT_EQ(help[2].ids[4], std::make_pair((DWORD)IDC_DMA_CHECK, (DWORD)0x2115));
    // Both pages quit help when the sheet closes; F1 on the sheet's own button asks nothing.
    EXPECT_EQ(help[3].command, (UINT)HELP_QUIT);
    EXPECT_EQ(help[4].command, (UINT)HELP_QUIT);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].templateId, IDD_LPT_INFO);
    EXPECT_EQ(Dialogs()[0].caption, Text(IDS_INFO_CAPTION));
    EXPECT_EQ(Dialogs()[0].texts[IDC_INFO_TEXT4], Text(IDS_INFO_TEXT4));
}

// Each row is painted with four calls in a fixed order: clear the name cell, draw the name, clear
// the value cell, draw the value. Three rows make the twelve calls. Only row 1, the selected one,
// has white on navy, and only in its name cell.
TEST(Sheet, TheListIsPaintedWithTheSelectedNameHighlighted) {
    LptMachine m;
    PutPlainLpt2();
    ClearDrawCalls();
    RunSheet(m, {SelectSheetPage(1), PaintControl(IDC_RESOURCE_LIST), ClickButton(IDCANCEL)});
    auto calls = DrawCalls();
    ASSERT_EQ(calls.size(), 12u);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), navy = RGB(0, 0, 128);
    const LONG top = 17, height = kSimFontHeight + kSimFontExternalLeading;
    const char16_t *values[] = {u"0278 - 027A", u"07", u"03"};
    for (int row = 0; row < 3; row++) {
        SCOPED_TRACE(row);
        // Calls 0 to 3 belong to row 0, 4 to 7 to row 1, and 8 to 11 to row 2.
        const DrawCall *c = &calls[(size_t)row * 4];
        // Relies on the three row names having consecutive string ids in row order.
        std::u16string name = Text(IDS_ROW_IO_RANGE + (UINT)row);
        LONG y = top + row * height;
        // The name cell is cleared right of its text, then the name drawn.
        EXPECT_EQ(c[0].kind, DrawCall::Rectangle);
        EXPECT_EQ(c[0].rect.left, (LONG)name.size() * kSimCharWidth);
        EXPECT_EQ(c[0].rect.right, 119);
        EXPECT_EQ(c[0].penColor, white);
        EXPECT_EQ(c[0].brushColor, white);
        EXPECT_EQ(c[1].kind, DrawCall::Text);
        EXPECT_EQ(c[1].text, name);
        EXPECT_EQ(c[1].rect.top, y);
        EXPECT_EQ(c[1].rect.bottom, y + height);
        EXPECT_EQ(c[1].format, (UINT)(DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX));
        EXPECT_EQ(c[1].bkMode, OPAQUE);
        EXPECT_EQ(c[1].textColor, row == 1 ? white : black);
        EXPECT_EQ(c[1].bkColor, row == 1 ? navy : white);
        EXPECT_EQ(c[1].windowId, IDC_RESOURCE_LIST);
        // The value cell: cleared whole, never highlighted.
        EXPECT_EQ(c[2].rect.left, 119);
        EXPECT_EQ(c[2].rect.right, 119 + 237);
        EXPECT_EQ(c[3].text, values[row]);
        EXPECT_EQ(c[3].textColor, black);
        EXPECT_EQ(c[3].bkColor, white);
    }
    EXPECT_EQ(GdiObjectsInUse(), 0);
    EXPECT_EQ(DeviceContextsInUse(), 0);
}

// Paints the conflict list on the page and then the one in the IRQ dialog. The first Cancel closes
// that dialog, the second the sheet.
TEST(Sheet, TheConflictListsAreBlackOnGrey) {
    LptMachine m;
    PutPlainLpt2();
    ClearDrawCalls();
    RunSheet(m, {SelectSheetPage(1), PaintControl(IDC_CONFLICT_LIST), ClickButton(IDC_CHANGE_BUTTON),
                 PaintControl(IDC_CONFLICT_LIST), PaintControl(IDC_IRQ_COMBO), ClickButton(IDCANCEL),
                 ClickButton(IDCANCEL)});
    std::vector<DrawCall> fills, texts;
    // Everything that is not a fill lands in texts. The two size checks therefore also prove that
    // painting the IRQ combo box recorded no call of its own.
    for (const DrawCall &c : DrawCalls())
        (c.kind == DrawCall::FillRect ? fills : texts).push_back(c);
    // The page's list and the IRQ dialog's: the sheet's grey brush, the text black on grey.
    ASSERT_EQ(fills.size(), 2u);
    for (const DrawCall &fill : fills) {
        EXPECT_EQ(fill.windowId, IDC_CONFLICT_LIST);
        EXPECT_EQ(fill.brushColor, RGB(192, 192, 192));
    }
    ASSERT_EQ(texts.size(), 2u);
    for (const DrawCall &text : texts) {
        EXPECT_EQ(text.text, Text(IDS_CONFLICT_NONE));
        EXPECT_EQ(text.textColor, RGB(0, 0, 0));
        EXPECT_EQ(text.bkColor, RGB(192, 192, 192));
    }
    EXPECT_EQ(GdiObjectsInUse(), 0) << "the brush is deleted with the sheet";
}

// A simulated character is 6 wide, so the 17 characters of the long text need 102. At 101, twelve
// characters plus the four of the ellipsis take 96, while thirteen would need 102 again. One
// character is kept even when nothing fits, and a text of one character or none is left without an
// ellipsis.
TEST(FitText, CutsCharacterByCharacterAndKeepsOne) {
    HDC dc = GetDC(nullptr);
    struct Case {
        const char16_t *text;
        int width;
        const char16_t *fitted;
    };
    const Case cases[] = {
        {u"Interrupt Request", 102, u"Interrupt Request"},
        {u"Interrupt Request", 101, u"Interrupt Re... "},
        {u"Interrupt Request", 0, u"I... "},
        {u"X", 0, u"X"},
        {u"", 0, u""},
        {u"AB", 11, u"A... "},
    };
    for (const Case &c : cases) {
        WCHAR out[40];
        FitTextWithEllipsis(dc, (LPCWSTR)c.text, c.width, out, 40);
        EXPECT_EQ(std::u16string((const char16_t *)out), c.fitted);
    }
    // A short buffer holds fewer characters of the text, still with the ellipsis.
    WCHAR small[8];
    // Eight elements hold seven characters and the terminator: three of the text and four of the
    // ellipsis. The width of 100 would have allowed twelve.
    FitTextWithEllipsis(dc, WSTR("Interrupt Request"), 100, small, 8);
    EXPECT_EQ(std::u16string((const char16_t *)small), u"Int... ");
    ReleaseDC(nullptr, dc);
}

// ---- The settings program's variant ----

TEST(SettingsProgramSheet, TheSecondDmaOptionFollowsTheFirst) {
    LptMachine m;
    PutPlainLpt2();
    HKEY key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\VORTA\\YV-Mirth\\VORTA YV Printer Port"), 0,
                  KEY_SET_VALUE, &key);
    // Must follow PutPlainLpt2, which stores a 1 under this name, and precede RunSheet, which
    // loads it.
    RegDeleteValueW(key, WSTR("CHG2_DMAON"));
    RegCloseKey(key);
    LptSettingsState *state =
        RunSheet(m,
                 {TakeSnapshot(u"general"), SelectSheetPage(1), TakeSnapshot(u"start"),
                  ClickButton(IDC_DMA_CHECK), TakeSnapshot(u"608 on"), ClickButton(IDC_DMA_OPTION_CHECK),
                  ClickButton(IDC_DMA_CHECK), TakeSnapshot(u"608 off"), ClickButton(IDC_DMA_CHECK),
                  ClickButton(IDC_DMA_OPTION_CHECK), ClickButton(IDC_CHANGE_BUTTON),
                  PickEntry(IDC_IRQ_COMBO, 0), ClickButton(IDOK), TakeSnapshot(u"no irq"), ClickButton(IDOK)},
                 &kSettingsProgramSheet);
    const WindowSnapshot general = Snap(u"general");
    // The write time-out belongs to the monitor's variant; here its label, edit and unit are
    // hidden while the information button stays.
    EXPECT_FALSE(general.Find(IDC_RETRY_LABEL)->visible);
    EXPECT_FALSE(general.Find(IDC_RETRY_UNIT)->visible);
    EXPECT_FALSE(general.Find(IDC_RETRY_EDIT)->visible);
    EXPECT_TRUE(general.Find(IDC_INFO_BUTTON)->visible);

    const WindowSnapshot start = Snap(u"start");
    EXPECT_EQ(start.Find(IDC_DMA_CHECK)->check, BST_UNCHECKED);
    EXPECT_EQ(start.Find(IDC_DMA_OPTION_CHECK)->check, BST_CHECKED) << "a missing DMAON reads as 2";
    EXPECT_FALSE(start.Find(IDC_DMA_OPTION_CHECK)->enabled);
    EXPECT_EQ(start.Find(IDC_DMA_OPTION_CHECK)->text, Text(IDS_DMA_OPTION_CHECK));
    EXPECT_TRUE(Snap(u"608 on").Find(IDC_DMA_OPTION_CHECK)->enabled);
    const WindowSnapshot off = Snap(u"608 off");
    // The option can be switched only while DMA itself is on, but its check mark is kept when it
    // is disabled.
    EXPECT_FALSE(off.Find(IDC_DMA_OPTION_CHECK)->enabled);
    EXPECT_EQ(off.Find(IDC_DMA_OPTION_CHECK)->check, BST_UNCHECKED);
    const WindowSnapshot noIrq = Snap(u"no irq");
    EXPECT_EQ(noIrq.Find(IDC_DMA_CHECK)->check, BST_UNCHECKED);
    EXPECT_FALSE(noIrq.Find(IDC_DMA_CHECK)->enabled);
    EXPECT_FALSE(noIrq.Find(IDC_DMA_OPTION_CHECK)->enabled);
    EXPECT_EQ(noIrq.Find(IDC_DMA_OPTION_CHECK)->check, BST_CHECKED) << "bit 1 stays";
    EXPECT_EQ(state->currentPorts[1].dmaOn, 2u);
    EXPECT_EQ(m.Get(u"CHG2_DMAON"), 2u);
    EXPECT_EQ(m.Get(u"CHG2_IRQ"), 0xFFFFFFFFu);
}

// Uses the same hardware for both variants: the settings program warns first and then refuses the
// change, whereas the monitor refuses at once. The DMA mask 0x20 has only bit 5 set, a channel
// above 3, so the lookup gives no usable one.
TEST(SettingsProgramSheet, TheIrqWarningFollowsTheDmaRule) {
    LptMachine m;
    m.Controller(0, u"0", 0x378);
    m.PnpBios({ParallelNode(0x378, 0x0080, 0x20)}); // fixed, DMA channel unusable
    RunSheet(m, {SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, 1), ClickButton(IDCANCEL)},
             &kSettingsProgramSheet);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::u16string>{Text(IDS_WARN_BEFORE_CHANGE), Text(IDS_CANNOT_CHANGE)}));
    ResetUser();
    // Stands beside m, which is still alive; being declared later, it is destroyed first, so the
    // two simulated roots are undone in reverse order.
    LptMachine monitor;
    monitor.Controller(0, u"0", 0x378);
    monitor.PnpBios({ParallelNode(0x378, 0x0080, 0x20)});
    RunSheet(monitor, {SelectSheetPage(1), DoubleClickItem(IDC_RESOURCE_LIST, 1), ClickButton(IDCANCEL)});
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{Text(IDS_CANNOT_CHANGE)}));
}

} // namespace
