// Dialogs without a screen. A dialog is built from its RT_DIALOG template; its owner-drawn list
// views ask their row height; it receives WM_INITDIALOG; a modal dialog (or property sheet) then
// runs the steps a test scripted until it ends.
#include <map>
#include <memory>

#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

// Dialog units to pixels in the simulated dialog font (base units 6 x 13).
LONG PixelsX(int units) {
    // Multiplying before dividing keeps the precision, and the remainder is dropped: 7 units give
    // 42 / 4 = 10 pixels.
    return (LONG)(units * 6 / 4);
}
// 8 units are one text line, 8 * 13 / 8 = 13 pixels, which is also the starting row height of a
// list view.
LONG PixelsY(int units) {
    return (LONG)(units * 13 / 8);
}

// Reads little-endian template data with a sticky failure flag. A read past the end clears ok and
// returns 0, and nothing sets ok again, so BuildDialog can read many fields and test once at the
// end.
struct Reader {
    const BYTE *p, *end;
    bool ok = true;
    WORD Word() {
        if (end - p < 2) {
            ok = false;
            return 0;
        }
        WORD v = (WORD)(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    DWORD Dword() {
        DWORD lo = Word();
        return lo | ((DWORD)Word() << 16);
    }
    std::u16string Sz() {
        std::u16string s;
        for (;;) {
            WORD c = Word();
            // The ok test also stops an unterminated string: the failed read ends the loop and the
            // caller finds ok false.
            if (!ok || c == 0)
                return s;
            s += (char16_t)c;
        }
    }
    // A string or an ordinal (0xFFFF, value); an ordinal comes back as "#value".
    std::u16string SzOrOrd() {
        WORD first = Word();
        if (!ok || first == 0)
            return u"";
        if (first == 0xFFFF) {
            WORD ord = Word();
            std::string n = "#" + std::to_string(ord);
            return std::u16string(n.begin(), n.end());
        }
        // The first word was already part of the string, so the position goes back over it before
        // Sz reads the whole text.
        p -= 2;
        return Sz();
    }
    // Items start on 4-byte boundaries counted from the start of the template, not from the memory
    // address. Offset 34 becomes 36, and 36 stays. A boundary past the end stops at the end, where
    // the next read fails.
    void Align(const BYTE *base) {
        size_t off = (size_t)(p - base);
        off = (off + 3) & ~(size_t)3;
        p = base + off > end ? end : base + off;
    }
};

// The predefined classes are stored as ordinals, which SzOrOrd returns as "#128" and so on.
// Turning them into names lets the rest of the code compare class names alone. Other names pass
// unchanged.
std::u16string ClassName(const std::u16string &raw) {
    static const std::map<std::u16string, std::u16string> known = {
        {u"#128", u"BUTTON"},  {u"#129", u"EDIT"},      {u"#130", u"STATIC"},
        {u"#131", u"LISTBOX"}, {u"#132", u"SCROLLBAR"}, {u"#133", u"COMBOBOX"}};
    auto it = known.find(raw);
    return it == known.end() ? raw : it->second;
}

// Runs right after WM_INITDIALOG, so the record shows what the dialog presented before the user
// acted. Limits of 0, meaning none was set, are left out, and a window without a record is
// skipped.
void RecordTexts(Window *dialog) {
    if (!dialog->record)
        return;
    dialog->record->caption = dialog->text;
    for (Window *c : dialog->children) {
        dialog->record->texts[c->id] = c->text;
        if (c->limit)
            dialog->record->limits[c->id] = c->limit;
    }
}

void DeliverPosted(Window *top) {
    while (!top->ended && !top->posted.empty()) {
        // The message is copied and removed before it is dispatched, so a handler may post more;
        // those are delivered in the same loop. Once the window has ended, the rest of the queue
        // stays undelivered.
        MSG m = top->posted.front();
        top->posted.pop_front();
        Dispatch(W(m.hwnd), m.message, m.wParam, m.lParam);
    }
}

// F1 in a dialog: the thread's message-filter hooks see the key first; unless one takes it, the
// control asks for help (WM_HELP, which a child dialog passes on to its parent).
void PressF1(Window *dialog, Window *target) {
    MSG m{};
    m.hwnd = H(target ? target : dialog);
    m.message = WM_KEYDOWN;
    m.wParam = VK_F1;
    if (RunMessageFilterHooks(&m))
        return;
    Window *about = target ? target : dialog;
    HELPINFO help{};
    help.cbSize = sizeof(help);
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = about->id;
    help.hItemHandle = H(about);
    // The help request goes to the target's parent, which in a sheet is the page or the sheet
    // itself, depending on where the control was found. Without a target the dialog receives it
    // about itself.
    Dispatch(target ? target->parent : dialog, WM_HELP, 0, (LPARAM)&help);
}

std::u16string Describe(const winapi_sim::UserStep &step) {
    static const char *const names[] = {"type",     "click",       "F1",           "answer",
                                        "pick",     "select item", "double-click", "select page",
                                        "snapshot", "paint",       "close"};
    // step.kind indexes the table, so the names must stay in the order of the kinds in UserStep.
    // Click on control 5 gives "click 5".
    std::string text = std::string(names[step.kind]) + " " + std::to_string(step.control);
    return std::u16string(text.begin(), text.end());
}

// The control a step is aimed at: in a sheet, its own buttons or the shown page's controls.
Window *StepTarget(Window *top, int id) {
    if (top->sheet != nullptr) {
        // The shown page is searched first, so its control wins over one of the sheet with the
        // same id. Controls on pages that are not shown are not found.
        Window *page = CurrentPage(top);
        Window *c = page ? Child(page, id) : nullptr;
        return c ? c : Child(top, id);
    }
    return Child(top, id);
}

bool Usable(Window *control) {
    return control != nullptr && IsEnabled(control) && IsVisible(control);
}

winapi_sim::WindowSnapshot SnapshotOfTop(Window *top, const std::u16string &label) {
    winapi_sim::WindowSnapshot s;
    s.label = label;
    s.caption = top->text;
    s.templateId = top->templateId;
    if (top->sheet != nullptr) {
        if (Window *page = CurrentPage(top)) {
            s.page = page->text;
            s.templateId = page->templateId;
            for (Window *c : page->children)
                s.controls.push_back(SnapshotOf(c));
        }
    }
    for (Window *c : top->children) {
        // In a sheet, children with a dialog procedure are pages. They are left out here because
        // the shown page's controls were added above; what remains are the sheet's own controls.
        if (top->sheet == nullptr || !c->proc)
            s.controls.push_back(SnapshotOf(c));
    }
    return s;
}

// One step of the user in the modal window top.
void TakeStep(Window *top, const winapi_sim::UserStep &step) {
    using winapi_sim::UserStep;
    // A sheet gets the first chance at each step. What it declines is handled below like a step in
    // a plain dialog.
    if (top->sheet != nullptr && SheetStep(top, step))
        return;
    Window *target = StepTarget(top, step.control);
    switch (step.kind) {
    case UserStep::Type:
        if (!Usable(target) || !EqualNoCase(target->className, u"EDIT")) {
            RecordIgnored(Describe(step));
            return;
        }
        // Selecting the whole text makes the first character replace it, and the rest follow at
        // the caret. Each goes through WM_CHAR, so the edit's limit and its EN_CHANGE
        // notifications apply as for real keys.
        target->selStart = 0;
        target->selEnd = (DWORD)target->text.size();
        for (char16_t c : step.text)
            Dispatch(target, WM_CHAR, c, 1);
        return;
    case UserStep::Click:
        if (target == nullptr && top->sheet == nullptr &&
            (step.control == IDOK || step.control == IDCANCEL)) {
            // Enter or Esc in a dialog without that button.
            Dispatch(top, WM_COMMAND, MAKEWPARAM(step.control, BN_CLICKED), 0);
            return;
        }
        // A step the user could not carry out, on a missing, disabled or hidden control, is
        // recorded as ignored and the script goes on.
        if (!Usable(target)) {
            RecordIgnored(Describe(step));
            return;
        }
        ClickControl(target);
        return;
    case UserStep::PressF1:
        PressF1(top->sheet ? CurrentPage(top) : top, target);
        return;
    case UserStep::Answer:
        return; // no message box is open: the answer is dropped
    case UserStep::Pick:
        if (!Usable(target) || step.index < 0 || (size_t)step.index >= target->items.size()) {
            RecordIgnored(Describe(step));
            return;
        }
        PickEntry(target, step.index);
        return;
    case UserStep::SelectItem:
    case UserStep::DoubleClick:
        if (!Usable(target) || step.index < 0 || (size_t)step.index >= target->rows.size()) {
            RecordIgnored(Describe(step));
            return;
        }
        ClickListItem(target, step.index, step.kind == UserStep::DoubleClick);
        return;
    case UserStep::Snapshot:
        RecordSnapshot(SnapshotOfTop(top, step.text));
        return;
    case UserStep::Paint:
        // Painting needs a visible control but not an enabled one, since disabled controls are
        // drawn too.
        if (target == nullptr || !IsVisible(target)) {
            RecordIgnored(Describe(step));
            return;
        }
        PaintControl(target);
        return;
    case UserStep::Close:
        Dispatch(top, WM_CLOSE, 0, 0);
        return;
    case UserStep::SelectPage:
        RecordIgnored(Describe(step));
        return;
    }
}

} // namespace

namespace winapi_internal {

winapi_sim::ControlSnapshot SnapshotOf(const Window *c) {
    winapi_sim::ControlSnapshot s;
    s.id = c->id;
    s.className = c->className;
    s.text = c->text;
    s.enabled = IsEnabled(c);
    s.visible = IsVisible(c);
    s.check = c->check;
    s.items = c->items;
    s.selection = c->selection;
    for (const ListColumn &column : c->columns)
        s.columns.push_back({column.text, column.width});
    // rows and rowStates are filled together, so index i means the same row in both. Everything is
    // copied, and later changes to the control do not reach the snapshot.
    for (const ListRow &row : c->rows) {
        s.rows.push_back(row.texts);
        s.rowStates.push_back(row.state);
    }
    s.itemHeight = c->itemHeight;
    return s;
}

// Returns null if the data ends early. On success the window has been passed to Adopt, with its
// children as raw pointers in the parent's list. It sends no messages; InitialiseDialog does that.
Window *BuildDialog(const BYTE *data, DWORD size, bool asChild) {
    Reader r{data, data + size};
    // An extended template begins with version 1 and the signature 0xFFFF. In a classic one these
    // four bytes are the style, so they tell the two layouts apart before anything is read.
    bool ex = size >= 4 && r.p[0] == 1 && r.p[1] == 0 && r.p[2] == 0xFF && r.p[3] == 0xFF;
    DWORD style;
    if (ex) {
        r.Word();
        r.Word();
        r.Dword(); // help id
        r.Dword(); // extended style
        style = r.Dword();
    } else {
        style = r.Dword();
        r.Dword();
    }
    WORD count = r.Word();
    int x = (short)r.Word(), y = (short)r.Word(), cx = (short)r.Word(), cy = (short)r.Word();
    r.SzOrOrd(); // menu
    r.SzOrOrd(); // class
    auto dialog = std::make_unique<Window>();
    // A page must be a child whatever its template says, and a modal dialog must not be one, so
    // WS_CHILD and WS_POPUP are corrected here.
    dialog->style = asChild ? (style | WS_CHILD) & ~(DWORD)WS_POPUP : style & ~(DWORD)WS_CHILD;
    dialog->text = r.Sz();
    dialog->className = u"#32770";
    dialog->rect = RECT{PixelsX(x), PixelsY(y), PixelsX(x + cx), PixelsY(y + cy)};
    dialog->font = DialogFont();
    dialog->thread = GetCurrentThreadId();
    // The font fields are present only with this style bit: a point size, in the extended form two
    // more words, then the face name. The values are not used, but skipping them is needed to
    // reach the first item.
    if (style & 0x40) { // DS_SETFONT
        r.Word();
        if (ex) {
            r.Word();
            r.Word();
        }
        r.Sz();
    }
    std::vector<std::unique_ptr<Window>> children;
    for (WORD i = 0; i < count && r.ok; i++) {
        r.Align(data);
        auto item = std::make_unique<Window>();
        if (ex) {
            r.Dword();
            r.Dword();
            item->style = r.Dword();
        } else {
            item->style = r.Dword();
            r.Dword();
        }
        int ix = (short)r.Word(), iy = (short)r.Word(), icx = (short)r.Word(), icy = (short)r.Word();
        item->rect = RECT{PixelsX(ix), PixelsY(iy), PixelsX(ix + icx), PixelsY(iy + icy)};
        // The classic 16-bit id is sign-extended, so 0xFFFF becomes -1, the same value that
        // 0xFFFFFFFF gives in an extended template.
        item->id = ex ? (int)r.Dword() : (int)(SHORT)r.Word();
        item->className = ClassName(r.SzOrOrd());
        item->text = r.SzOrOrd();
        WORD extra = r.Word();
        // Creation data is skipped unread. A length beyond the end stops at the end, so the
        // pointer never leaves the template.
        r.p = (size_t)(r.end - r.p) < extra ? r.end : r.p + extra;
        item->style |= WS_CHILD;
        item->parent = dialog.get();
        item->classProc = ControlClass(item->className);
        item->font = dialog->font;
        item->thread = dialog->thread;
        if (EqualNoCase(item->className, u"SysListView32"))
            item->itemHeight = (UINT)PixelsY(8);
        children.push_back(std::move(item));
    }
    // Until here unique_ptr owns the dialog and its items, so this early return frees them all.
    // The raw pointers are released only after the whole template has been read.
    if (!r.ok)
        return nullptr;
    for (auto &c : children)
        dialog->children.push_back(c.release());
    Window *built = dialog.release();
    Adopt(built);
    return built;
}

Window *LoadDialog(HINSTANCE instance, LPCWSTR name, bool asChild) {
    HRSRC res = FindResourceW(instance, name, RT_DIALOG);
    HGLOBAL loaded = res ? LoadResource(instance, res) : nullptr;
    const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : nullptr;
    if (data == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    Window *dialog = BuildDialog(data, SizeofResource(instance, res), asChild);
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // A template named by a number keeps that number, so MAKEINTRESOURCE(101) gives 101. One named
    // by a string gets 0.
    dialog->templateId = IS_INTRESOURCE(name) ? (int)reinterpret_cast<ULONG_PTR>(name) : 0;
    return dialog;
}

void InitialiseDialog(Window *dialog, DLGPROC proc, LPARAM param) {
    // The procedure must be in place before the first message, as the dialog itself answers
    // WM_MEASUREITEM and WM_INITDIALOG.
    dialog->proc = proc;
    // An owner-drawn list view asks its row height while it is being created.
    for (Window *c : dialog->children) {
        if (EqualNoCase(c->className, u"SysListView32") && (c->style & LVS_OWNERDRAWFIXED)) {
            MEASUREITEMSTRUCT measure{};
            measure.CtlType = ODT_LISTVIEW;
            measure.CtlID = (UINT)c->id;
            // The current height goes in as the proposal, so a procedure that does not answer
            // leaves it as it was.
            measure.itemHeight = c->itemHeight;
            Dispatch(dialog, WM_MEASUREITEM, (WPARAM)c->id, (LPARAM)&measure);
            c->itemHeight = measure.itemHeight;
        }
    }
    Dispatch(dialog, WM_INITDIALOG, 0, param);
    RecordTexts(dialog);
}

// Each round delivers the posted messages and then takes one user step, so a step sees the effects
// of what earlier ones posted. A dialog that ended during WM_INITDIALOG never enters the loop and
// is never marked visible.
void RunModal(Window *top) {
    int closes = 0;
    while (!top->ended) {
        DeliverPosted(top);
        if (top->ended)
            break;
        top->style |= WS_VISIBLE; // shown once its queue is first empty, before the user can act
        winapi_sim::UserStep step;
        if (!NextStep(&step)) {
            // The user closes what the script does not finish; a window that will not close is
            // given up after a second try.
            if (++closes > 1) {
                top->ended = true;
                top->result = -1;
                break;
            }
            if (top->sheet != nullptr)
                CloseSheet(top);
            else
                Dispatch(top, WM_CLOSE, 0, 0);
            // The next round delivers what the close request posted before the second try is
            // counted.
            continue;
        }
        TakeStep(top, step);
    }
}

} // namespace winapi_internal

extern "C" INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (lpDialogFunc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Window *dialog = LoadDialog(hInstance, lpTemplateName, false);
    if (dialog == nullptr)
        return -1;
    Window *owner = hWndParent ? W(hWndParent) : nullptr;
    dialog->parent = owner;
    winapi_sim::DialogRecord record;
    record.templateId = dialog->templateId;
    // The record lives in this function's frame, and the window only borrows it. The pointer must
    // be set before InitialiseDialog, which fills in the texts, and is cleared before Destroy.
    dialog->record = &record;
    InitialiseDialog(dialog, lpDialogFunc, dwInitParam);
    RunModal(dialog);
    record.result = dialog->result;
    // The result is copied out because the window must not be read after Destroy. A nested dialog
    // opened by a handler returns before this one and so is recorded first.
    INT_PTR result = dialog->result;
    dialog->record = nullptr;
    Destroy(dialog);
    RecordDialog(record);
    return result;
}

extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window *w = W(hDlg);
    if (!w)
        return FALSE;
    // Only marks the window. RunModal notices after the current handler returns, and
    // DialogBoxParamW destroys the window later, so the handler can go on using it. A second call
    // before that replaces the result.
    w->ended = true;
    w->result = nResult;
    return TRUE;
}
