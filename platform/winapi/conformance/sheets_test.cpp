// Property sheets and the report list view as the parallel-port sheet uses them: pages built
// when first shown, the notifications in the order the sheet sends them, a page that refuses to
// be left, the sheet's Cancel button reached from a page, and an owner-drawn list view's
// columns, items and selection. The pages drive the sheet themselves (posted PSM_ messages);
// nothing waits for a user.
#include "conformance.h"

#include <commctrl.h>

#include "sheets_ids.h"

using conformance::Text;
using conformance::WText;

namespace {

// What the pages saw, as one line per event: "init 0", "setactive 1", "apply 0 lParam 1", ...
std::vector<std::string> events;
// What page 0 does on its first PSN_KILLACTIVE: refuse (then cancel) or let go.
bool refuseFirstLeave = false;
// Goes up only while refuseFirstLeave is set, since the && in PageProc stops before leaves++
// otherwise. RunSheet puts it back to 0.
int leaves = 0;
// Each starts with the opposite of what the first sheet test expects, so a page 0 that was never
// built fails the checks.
bool cancelWasEnabled = false, cancelAfterDisable = true, cancelAfterEnable = false;
WText initialText;

// The number is stored in the window's user data during WM_INITDIALOG. Before that the slot reads
// 0, which looks like page 0, so nothing may be logged for a page earlier.
int PageNumber(HWND page) {
    return static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA));
}

void Event(const std::string &what, HWND page) {
    events.push_back(what + " " + std::to_string(PageNumber(page)));
}

// A dialog procedure's own return value only says that the message was handled. The sheet reads
// the real answer from DWLP_MSGRESULT, so both are needed: Answer(page, TRUE) to PSN_KILLACTIVE
// keeps the page, while a plain return TRUE would leave the refusal unsaid.
BOOL Answer(HWND page, LONG_PTR value) {
    SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // For a property sheet page, WM_INITDIALOG carries the page's own record, whose lParam is
        // the index RunSheet gave it. It must be stored before Event reads it back.
        const PROPSHEETPAGEW *record = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
        SetWindowLongPtrW(page, GWLP_USERDATA, record->lParam);
        Event("init", page);
        if (record->lParam == 0) {
            WCHAR text[64];
            GetWindowTextW(page, text, 64);
            initialText = text;
            // The button belongs to the sheet, not to the page, so it is looked up in the parent.
            // It ends up enabled again, as the sheet had it.
            HWND cancel = GetDlgItem(GetParent(page), IDCANCEL);
            cancelWasEnabled = cancel != nullptr && IsWindowEnabled(cancel);
            EnableWindow(cancel, FALSE);
            cancelAfterDisable = IsWindowEnabled(cancel) != FALSE;
            EnableWindow(cancel, TRUE);
            cancelAfterEnable = IsWindowEnabled(cancel) != FALSE;
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        const PSHNOTIFY *notify = reinterpret_cast<const PSHNOTIFY *>(lParam);
        HWND sheet = GetParent(page);
        CHECK(notify->hdr.hwndFrom == sheet);
        switch (notify->hdr.code) {
        case PSN_SETACTIVE:
            // The next step is posted, not sent, so the sheet completes this activation before its
            // message loop takes up the page change or the button. Sent, it would run inside the
            // notification.
            Event("setactive", page);
            // Page 0 moves on to page 1; page 1 presses OK.
            if (PageNumber(page) == 0)
                PostMessageW(sheet, PSM_SETCURSEL, 1, 0);
            else
                PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
            return Answer(page, 0);
        case PSN_KILLACTIVE:
            Event("killactive", page);
            // TRUE keeps the page, and only the first time. With refusal on, page 0 stays where it
            // is and the posted Cancel is what then ends the sheet; without that the modal loop
            // would wait for a user.
            if (refuseFirstLeave && PageNumber(page) == 0 && leaves++ == 0) {
                PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                return Answer(page, TRUE);
            }
            return Answer(page, FALSE);
        // lParam is nonzero when the sheet is applied by OK. It is logged as 0 or 1 so that the
        // expected text does not depend on the exact value.
        case PSN_APPLY:
            events.push_back("apply " + std::to_string(PageNumber(page)) + " lParam " +
                             std::to_string(notify->lParam != 0));
            return Answer(page, PSNRET_NOERROR);
        case PSN_RESET:
            Event("reset", page);
            return TRUE;
        case PSN_QUERYCANCEL:
            Event("querycancel", page);
            // FALSE lets the cancel go on, so PSN_RESET follows.
            return Answer(page, FALSE);
        }
        return FALSE;
    }
    case WM_DESTROY:
        Event("destroy", page);
        return FALSE;
    }
    return FALSE;
}

// Runs a modal sheet and returns only once it is closed: a positive value after OK, 0 after
// Cancel. The records therefore need to live no longer than the call. They have the older, shorter
// layout; each one's dwSize tells the sheet which layout it has, which is what makes the cast to
// the current type workable.
INT_PTR ShowPages(const PROPSHEETPAGEW_V1 *records, UINT count, const WCHAR *caption) {
    PROPSHEETHEADERW header;
    ZeroMemory(&header, sizeof(header));
    header.dwSize = PROPSHEETHEADERW_V1_SIZE;
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of records instead of an array of
    // page handles.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = caption;
    header.nPages = count;
    header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(records);
    return PropertySheetW(&header);
}

// Takes at most 2 pages, the size of the arrays. The pages share one template and one procedure
// and differ only in title and lParam, so lParam is the sole thing by which PageProc tells them
// apart.
INT_PTR RunSheet(int pages) {
    PROPSHEETPAGEW_V1 records[2];
    const WCHAR *titles[2] = {WSTR("General"), WSTR("LPT2")};
    for (int i = 0; i < pages; i++) {
        ZeroMemory(&records[i], sizeof(records[i]));
        records[i].dwSize = sizeof(records[i]);
        records[i].dwFlags = PSP_USETITLE;
        records[i].hInstance = GetModuleHandleW(nullptr);
        records[i].pszTemplate = MAKEINTRESOURCEW(IDD_PAGE);
        records[i].pszTitle = titles[i];
        records[i].pfnDlgProc = PageProc;
        records[i].lParam = i;
    }
    // The log and the counter are shared by the tests, so a run must start from empty.
    // refuseFirstLeave is not reset here; the caller sets it first.
    events.clear();
    leaves = 0;
    return ShowPages(records, (UINT)pages, WSTR("Parallel Port Settings"));
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : ", ") + line;
    return text;
}

} // namespace

// Page 0 asks for page 1 when activated, and page 1 presses OK. Page 1's "init" comes only after
// page 0 has agreed to be left. OK first asks the active page alone whether it can be left, then
// applies both pages in order, page 0 included though it is no longer shown.
CONFORMANCE_TEST(PropertySheets, PagesAreBuiltWhenShownAndAllAppliedOnOk) {
    InitCommonControls();
    refuseFirstLeave = false;
    INT_PTR result = RunSheet(2);
    CHECK(result > 0);
    CHECK_EQ(Joined(events),
             std::string("init 0, setactive 0, killactive 0, init 1, setactive 1, killactive 1, "
                         "apply 0 lParam 1, apply 1 lParam 1, destroy 0, destroy 1"));
    // PSP_USETITLE gives the page the title "General", yet during WM_INITDIALOG its window text is
    // still the caption from the template.
    CHECK_EQ(initialText, Text(WSTR("Template caption")));
    CHECK(cancelWasEnabled);
    CHECK(!cancelAfterDisable);
    CHECK(cancelAfterEnable);
}

// The refused PSM_SETCURSEL means that page 1 is never built, so it appears nowhere in the log,
// not even with a "destroy". Cancel asks page 0 first (querycancel) and then tells it to drop its
// changes (reset).
CONFORMANCE_TEST(PropertySheets, APageThatRefusesToBeLeftStaysAndCancelResetsIt) {
    InitCommonControls();
    refuseFirstLeave = true;
    INT_PTR result = RunSheet(2);
    CHECK_EQ(result, 0);
    CHECK_EQ(Joined(events),
             std::string("init 0, setactive 0, killactive 0, querycancel 0, reset 0, destroy 0"));
}

// ---- The owner-drawn report list view ----
namespace {

std::vector<std::string> listEvents;
UINT measuredId = 0;
// Results are gathered while the page exists and checked after the sheet has closed, when the list
// is gone. Every starting value is one the checks reject, so a step that did not run shows up. The
// searches start at -2 because -1 is what LVM_GETNEXTITEM gives for no match.
struct ListSeen {
    int columnsInserted[2] = {-1, -1};
    int widths[2] = {-1, -1};
    BOOL deletedFirst = FALSE;
    int widthAfterDelete = -1;
    int count = -1;
    WText subItem, item;
    LPARAM data = 0;
    int selected = -2, focused = -2, selectedAfter = -2, stateOfFirst = -1;
    int countAfterClear = -1;
    int clientWidth = 0;
} listSeen;

INT_PTR CALLBACK ListPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    // This arrives while the dialog's controls are still being created, so it can rely on nothing
    // that WM_INITDIALOG sets up. The proposed height is left as it is.
    if (message == WM_MEASUREITEM) {
        listEvents.push_back("measure");
        measuredId = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam)->CtlID;
        return TRUE;
    }
    if (message == WM_INITDIALOG) {
        listEvents.push_back("init");
        HWND list = GetDlgItem(page, IDC_PAGE_LIST);
        RECT client;
        GetClientRect(list, &client);
        listSeen.clientWidth = client.right - client.left;
        LVCOLUMNW column;
        ZeroMemory(&column, sizeof(column));
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        WCHAR name[] = WSTR("Resource type"), value[] = WSTR("Setting");
        for (int i = 0; i < 2; i++) {
            // Widths 60 and 70 differ on purpose: once column 0 is deleted, a width of 70 at index
            // 0 shows that the second column moved down.
            column.cx = 60 + 10 * i;
            column.pszText = i == 0 ? name : value;
            column.iSubItem = i;
            listSeen.columnsInserted[i] =
                (int)SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
            listSeen.widths[i] = (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0);
        }
        WCHAR texts[3][24] = {WSTR("Input/Output Range"), WSTR("Interrupt Request"), WSTR("DMA Channel")};
        for (int row = 0; row < 3; row++) {
            LVITEMW item;
            ZeroMemory(&item, sizeof(item));
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = row;
            item.pszText = texts[row];
            // Gives 100, 101 and 102, so the value read back from row 1 must be 101.
            item.lParam = 100 + row;
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            WCHAR cell[] = WSTR("07");
            // An item is inserted with its column 0 text only; the other cell needs a message of
            // its own. That message takes the row from wParam and the column from iSubItem, so the
            // same structure can be reused.
            item.iSubItem = 1;
            item.pszText = cell;
            SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        }
        listSeen.count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        WCHAR text[32];
        LVITEMW get;
        ZeroMemory(&get, sizeof(get));
        get.iSubItem = 1;
        get.pszText = text;
        get.cchTextMax = 32;
        SendMessageW(list, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&get));
        listSeen.subItem = text;
        // Unlike LVM_GETITEMTEXTW, LVM_GETITEMW fills only what the mask names. The text buffer is
        // used again here, which is why the sub-item's text was copied out first.
        get.mask = LVIF_TEXT | LVIF_PARAM;
        get.iItem = 1;
        get.iSubItem = 0;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
        listSeen.item = text;
        listSeen.data = get.lParam;

        LVITEMW state;
        ZeroMemory(&state, sizeof(state));
        // stateMask says which bits the message may change, and state gives their new values.
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
        // Starting from -1 searches from the first row on. After row 2 is selected below, an
        // answer of 2 thus also proves that row 1 is no longer selected, since it would have been
        // found first.
        listSeen.selected =
            (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
        listSeen.focused = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_FOCUSED, 0));
        SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
        listSeen.selectedAfter =
            (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
        listSeen.stateOfFirst = (int)SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED);

        listSeen.deletedFirst = (BOOL)SendMessageW(list, LVM_DELETECOLUMN, 0, 0);
        listSeen.widthAfterDelete = (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0);
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        listSeen.countAfterClear = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        // Posted, so the sheet is cancelled once it has finished starting up, and ShowPages
        // returns 0.
        PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// All the work happens in ListPageProc while the sheet runs; what follows the call only compares.
// listEvents is not cleared, so the log holds just this one run.
CONFORMANCE_TEST(ListViews, AnOwnerDrawnReportList) {
    InitCommonControls();
    PROPSHEETPAGEW_V1 record;
    ZeroMemory(&record, sizeof(record));
    record.dwSize = sizeof(record);
    record.hInstance = GetModuleHandleW(nullptr);
    record.pszTemplate = MAKEINTRESOURCEW(IDD_LIST_PAGE);
    record.pfnDlgProc = ListPageProc;
    CHECK_EQ(ShowPages(&record, 1, WSTR("List")), 0);
    // The list asks its row height while it is created, before the page's WM_INITDIALOG.
    REQUIRE(!listEvents.empty());
    CHECK_EQ(listEvents[0], std::string("measure"));
    // Only the first and last events are fixed, so more than one measure request is allowed.
    CHECK_EQ(listEvents.back(), std::string("init"));
    CHECK_EQ(measuredId, (UINT)IDC_PAGE_LIST);
    CHECK(listSeen.clientWidth > 0);
    CHECK_EQ(listSeen.columnsInserted[0], 0);
    CHECK_EQ(listSeen.columnsInserted[1], 1);
    CHECK_EQ(listSeen.widths[0], 60);
    CHECK_EQ(listSeen.widths[1], 70);
    CHECK_EQ(listSeen.count, 3);
    CHECK_EQ(listSeen.subItem, Text(WSTR("07")));
    CHECK_EQ(listSeen.item, Text(WSTR("Interrupt Request")));
    CHECK_EQ(listSeen.data, 101);
    CHECK_EQ(listSeen.selected, 1);
    CHECK_EQ(listSeen.focused, 1);
    CHECK_EQ(listSeen.selectedAfter, 2); // one selection in a single-selection list
    CHECK_EQ(listSeen.stateOfFirst, 0);  // and one focus
    CHECK(listSeen.deletedFirst != FALSE);
    CHECK_EQ(listSeen.widthAfterDelete, 70);
    CHECK_EQ(listSeen.countAfterClear, 0);
}
