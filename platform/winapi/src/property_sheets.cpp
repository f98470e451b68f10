// Property sheets without a screen: a frame with its tab control, OK, Cancel and Apply buttons,
// and the pages, each built from its template the first time it is shown. The pages hear of
// the user's actions as Windows tells them: PSN_SETACTIVE when shown, PSN_KILLACTIVE before they
// are left (a page may refuse), then for OK PSN_APPLY to every page created so far, in page
// order, and for Cancel PSN_QUERYCANCEL to the shown page and PSN_RESET to the created ones.
#include <memory>

#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace winapi_internal {

struct Sheet {
    HINSTANCE instance = nullptr;
    std::vector<std::vector<BYTE>> pageRecords; // each page's record as the program gave it
    std::vector<Window *> pages;                // created pages (null: not yet shown)
    std::vector<std::u16string> titles;
    int current = -1;
};

} // namespace winapi_internal

namespace {

constexpr int kTabControlId = 0x3020;

const PROPSHEETPAGEW *PageRecord(const Sheet *sheet, int index) {
    return reinterpret_cast<const PROPSHEETPAGEW *>(sheet->pageRecords[(size_t)index].data());
}

LRESULT Notify(Window *frame, Window *page, UINT code, LPARAM lParam) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = H(frame);
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    return Dispatch(page, WM_NOTIFY, 0, (LPARAM)&notify);
}

// Builds a page the first time it is shown: its template as a child of the frame, then
// WM_INITDIALOG with the address of the page's record.
Window *CreatePage(Window *frame, int index) {
    Sheet *sheet = frame->sheet;
    if (sheet->pages[(size_t)index] != nullptr)
        return sheet->pages[(size_t)index];
    const PROPSHEETPAGEW *record = PageRecord(sheet, index);
    Window *page = LoadDialog(record->hInstance, record->pszTemplate, true);
    if (page == nullptr)
        return nullptr;
    page->parent = frame;
    page->style &= ~(DWORD)(WS_VISIBLE | WS_DISABLED); // as comctl32 makes its pages
    frame->children.push_back(page);
    sheet->pages[(size_t)index] = page;
    InitialiseDialog(page, record->pfnDlgProc, (LPARAM)record);
    return page;
}

void ShowOnly(Window *frame, Window *shown) {
    for (Window *page : frame->sheet->pages) {
        if (page == nullptr)
            continue;
        if (page == shown)
            page->style |= WS_VISIBLE;
        else
            page->style &= ~(DWORD)(WS_VISIBLE | WS_DISABLED); // as comctl32 makes its pages
    }
}

// Shows page index after the shown page agreed to be left; false when it did not.
bool SelectPage(Window *frame, int index) {
    Sheet *sheet = frame->sheet;
    if (index < 0 || (size_t)index >= sheet->pages.size())
        return false;
    if (index == sheet->current)
        return true;
    Window *old = sheet->current >= 0 ? sheet->pages[(size_t)sheet->current] : nullptr;
    if (old != nullptr && Notify(frame, old, PSN_KILLACTIVE, 0) != 0)
        return false;
    Window *page = CreatePage(frame, index);
    if (page == nullptr)
        return false;
    sheet->current = index;
    ShowOnly(frame, page);
    Notify(frame, page, PSN_SETACTIVE, 0);
    return true;
}

// OK (close) and Apply: the shown page may refuse to be left; then every created page applies.
void Apply(Window *frame, bool close) {
    Sheet *sheet = frame->sheet;
    Window *shown = CurrentPage(frame);
    if (shown != nullptr && Notify(frame, shown, PSN_KILLACTIVE, 0) != 0)
        return;
    for (size_t i = 0; i < sheet->pages.size(); i++) {
        Window *page = sheet->pages[i];
        if (page == nullptr)
            continue;
        LRESULT answer = Notify(frame, page, PSN_APPLY, close ? TRUE : FALSE);
        if (answer == PSNRET_INVALID_NOCHANGEPAGE)
            return;
        if (answer == PSNRET_INVALID) {
            SelectPage(frame, (int)i);
            return;
        }
    }
    if (Window *apply = Child(frame, ID_APPLY_NOW))
        apply->style |= WS_DISABLED;
    if (close) {
        frame->result = 1;
        frame->ended = true;
    }
}

void Cancel(Window *frame) {
    Sheet *sheet = frame->sheet;
    Window *shown = CurrentPage(frame);
    if (shown != nullptr && Notify(frame, shown, PSN_QUERYCANCEL, 0) != 0)
        return;
    for (Window *page : sheet->pages) {
        if (page != nullptr)
            Notify(frame, page, PSN_RESET, 0);
    }
    frame->result = 0;
    frame->ended = true;
}

LRESULT SheetFrameProc(Window *frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        frame->text = lParam ? std::u16string(View(reinterpret_cast<LPCWSTR>(lParam))) : u"";
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return 0;
        if (LOWORD(wParam) == IDOK)
            Apply(frame, true);
        else if (LOWORD(wParam) == IDCANCEL)
            Cancel(frame);
        else if (LOWORD(wParam) == ID_APPLY_NOW)
            Apply(frame, false);
        return 0;
    case WM_CLOSE:
        Cancel(frame);
        return 0;
    case PSM_PRESSBUTTON:
        if (wParam == PSBTN_OK)
            Apply(frame, true);
        else if (wParam == PSBTN_CANCEL)
            Cancel(frame);
        return 0;
    case PSM_SETCURSEL:
        return SelectPage(frame, (int)wParam);
    case PSM_GETCURRENTPAGEHWND:
        return (LRESULT)H(CurrentPage(frame));
    }
    return 0;
}

Window *Button(Window *frame, int id, const char16_t *text, LONG left) {
    auto *b = new Window();
    b->parent = frame;
    b->id = id;
    b->className = u"BUTTON";
    b->text = text;
    b->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b->rect = RECT{left, 300, left + 75, 323};
    b->classProc = ControlClass(b->className);
    b->font = frame->font;
    b->thread = frame->thread;
    frame->children.push_back(b);
    return b;
}

std::u16string PageTitle(const PROPSHEETPAGEW *record) {
    if (!(record->dwFlags & PSP_USETITLE) || record->pszTitle == nullptr)
        return u"";
    if (!IS_INTRESOURCE(record->pszTitle))
        return std::u16string(View(record->pszTitle));
    WCHAR text[256];
    int n = LoadStringW(record->hInstance, (UINT) reinterpret_cast<ULONG_PTR>(record->pszTitle), text, 256);
    return std::u16string(text, text + (n > 0 ? n : 0));
}

} // namespace

namespace winapi_internal {

Window *CurrentPage(Window *frame) {
    Sheet *sheet = frame->sheet;
    return sheet != nullptr && sheet->current >= 0 ? sheet->pages[(size_t)sheet->current] : nullptr;
}

bool SheetStep(Window *frame, const winapi_sim::UserStep &step) {
    if (step.kind == winapi_sim::UserStep::SelectPage) {
        if (step.index < 0 || (size_t)step.index >= frame->sheet->pages.size())
            RecordIgnored(u"select page");
        else
            SelectPage(frame, step.index);
        return true;
    }
    return false;
}

void CloseSheet(Window *frame) {
    Cancel(frame);
}

} // namespace winapi_internal

extern "C" INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
    if (header == nullptr || header->dwSize < PROPSHEETHEADERW_V1_SIZE ||
        !(header->dwFlags & PSH_PROPSHEETPAGE) || header->nPages == 0 || header->ppsp == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto sheet = std::make_unique<Sheet>();
    sheet->instance = header->hInstance;
    // The page records follow each other, each as long as its own dwSize says.
    const BYTE *next = reinterpret_cast<const BYTE *>(header->ppsp);
    for (UINT i = 0; i < header->nPages; i++) {
        const PROPSHEETPAGEW *record = reinterpret_cast<const PROPSHEETPAGEW *>(next);
        if (record->dwSize < PROPSHEETPAGEW_V1_SIZE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        sheet->pageRecords.emplace_back(next, next + record->dwSize);
        sheet->titles.push_back(PageTitle(record));
        next += record->dwSize;
    }
    sheet->pages.assign(header->nPages, nullptr);

    auto *frame = new Window();
    frame->className = u"#32770";
    frame->style = WS_POPUP | WS_CAPTION;
    frame->text = header->pszCaption && !IS_INTRESOURCE(header->pszCaption)
                      ? std::u16string(View(header->pszCaption))
                      : u"";
    frame->parent = header->hwndParent ? W(header->hwndParent) : nullptr;
    frame->rect = RECT{0, 0, 400, 330};
    frame->font = DialogFont();
    frame->thread = GetCurrentThreadId();
    frame->classProc = SheetFrameProc;
    frame->sheet = sheet.get();
    auto *tabs = new Window();
    tabs->parent = frame;
    tabs->id = kTabControlId;
    tabs->className = u"SysTabControl32";
    tabs->style = WS_CHILD | WS_VISIBLE;
    tabs->classProc = ControlClass(tabs->className);
    tabs->thread = frame->thread;
    frame->children.push_back(tabs);
    Button(frame, IDOK, u"OK", 160);
    Button(frame, IDCANCEL, u"Cancel", 240);
    if (!(header->dwFlags & PSH_NOAPPLYNOW))
        Button(frame, ID_APPLY_NOW, u"&Apply", 320)->style |= WS_DISABLED;
    Adopt(frame);

    UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
    INT_PTR result = -1;
    if (SelectPage(frame, (int)start)) {
        RunModal(frame);
        result = frame->result;
    }
    winapi_sim::SheetRecord record{frame->text, sheet->titles, result};
    frame->sheet = nullptr;
    Destroy(frame);
    RecordSheet(record);
    return result;
}
