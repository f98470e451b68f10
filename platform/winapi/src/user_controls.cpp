// The controls of headless dialogs: buttons, edits, static texts, list boxes, combo boxes and the
// report list view, with the notifications they send their parent when the user acts.
#include <algorithm>

#include "text.h"
#include "user_window.h"

using namespace winapi_internal;

namespace {

// A null lParam reads as an empty string, so setting a null text clears a control. The list view
// passes its pszText pointers through here as well, with the same result.
std::u16string TextOf(LPARAM lParam) {
    return lParam ? std::u16string(View(reinterpret_cast<LPCWSTR>(lParam))) : u"";
}

// The caller's buffer must hold the text and a terminating null, since the message carries no
// size. A caller learns the length from the getTextLength message and adds one. The return value
// is the length without the null, or -1, the value of LB_ERR and CB_ERR, when there is no buffer.
LRESULT CopyOut(const std::u16string &text, LPARAM lParam) {
    LPWSTR out = reinterpret_cast<LPWSTR>(lParam);
    if (out == nullptr)
        return -1;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return (LRESULT)text.size();
}

// The text every window keeps; WM_SETTEXT of an edit also tells its parent.
LRESULT SetText(Window *w, LPARAM lParam) {
    w->text = TextOf(lParam);
    return TRUE;
}

// BM_SETCHECK stores the state without telling the parent, while BM_CLICK acts like the user and
// ends in BN_CLICKED. The enabled test belongs here because ClickControl makes none itself.
LRESULT ButtonProc(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        return SetText(w, lParam);
    case BM_GETCHECK:
        return w->check;
    case BM_SETCHECK:
        w->check = (int)wParam;
        return 0;
    case BM_CLICK:
        if (IsEnabled(w))
            ClickControl(w);
        return 0;
    }
    return 0;
}

LRESULT EditProc(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        SetText(w, lParam);
        // The old caret and selection may lie past the end of the new text, so both go back to 0.
        // The limit is not applied here: it restrains typed characters, not text set by the
        // program.
        w->selStart = w->selEnd = 0;
        NotifyParent(w, EN_UPDATE);
        NotifyParent(w, EN_CHANGE);
        return TRUE;
    case EM_LIMITTEXT:
        // A limit of 0 in the message means the largest length, not an edit that takes nothing.
        // The stored 0 is kept for an edit that never got this message, which TypeCharacter treats
        // as unlimited.
        w->limit = wParam == 0 ? 0x7FFFFFFE : (int)wParam;
        return 0;
    case WM_CHAR:
        // Control characters such as Backspace (8) or Enter (13) are dropped, so the edit's text
        // holds none that came from typing.
        if (wParam >= 0x20)
            TypeCharacter(w, (char16_t)wParam);
        return 0;
    // Positions are clamped to the text and stored in ascending order. With five characters, (4,
    // 2) is kept as 2 to 4, and (0, -1) selects 0 to 5. A negative start removes the selection and
    // leaves the caret at its former end.
    case EM_SETSEL: {
        int start = (int)wParam, end = (int)lParam;
        int length = (int)w->text.size();
        if (start < 0) {
            w->selStart = w->selEnd = std::min<DWORD>(w->selEnd, (DWORD)length);
            return 0;
        }
        if (end < 0 || end > length)
            end = length;
        start = std::min(start, length);
        w->selStart = (DWORD)std::min(start, end);
        w->selEnd = (DWORD)std::max(start, end);
        return 0;
    }
    case EM_GETSEL:
        // Either pointer may be null. The packed return value has 16 bits for each position, so
        // the pointers are the way to read positions above 65535.
        if (wParam)
            *reinterpret_cast<DWORD *>(wParam) = w->selStart;
        if (lParam)
            *reinterpret_cast<DWORD *>(lParam) = w->selEnd;
        return MAKELONG(w->selStart, w->selEnd);
    }
    return 0;
}

// ControlClass also hands this out for class names it does not know, so such a control keeps a
// text and answers 0 to other messages.
LRESULT StaticProc(Window *w, UINT message, WPARAM, LPARAM lParam) {
    return message == WM_SETTEXT ? SetText(w, lParam) : 0;
}

// The entries of a list box or combo box, sorted when the style asks for it.
LRESULT AddEntry(Window *w, const std::u16string &text, bool sorted, int at) {
    size_t index = w->items.size();
    // An explicit position wins over sorting. An at of -1 or past the end falls through to the
    // sorted place, or to the end of an unsorted list.
    if (at >= 0 && (size_t)at <= w->items.size())
        index = (size_t)at;
    else if (sorted)
        index = (size_t)(std::upper_bound(w->items.begin(), w->items.end(), text,
                                          [](const std::u16string &a, const std::u16string &b) {
                                              return CompareNoCase(a, b) < 0;
                                          }) -
                         w->items.begin());
    w->items.insert(w->items.begin() + (std::ptrdiff_t)index, text);
    // items and itemData are parallel, so each insertion and removal must touch both at the same
    // index. New entries start with data 0.
    w->itemData.insert(w->itemData.begin() + (std::ptrdiff_t)index, 0);
    // The selection follows its entry: with entry 1 selected, an insertion at 0 moves it to 2. No
    // selection is -1, which is below any index and so stays -1.
    if (w->selection >= (int)index)
        w->selection++;
    return (LRESULT)index;
}

// The int cast rejects -1, which callers pass in a WPARAM for "none"; the size_t comparison
// rejects values too large for an int.
bool ValidEntry(const Window *w, WPARAM index) {
    return (int)index >= 0 && (size_t)index < w->items.size();
}

// The messages of the two controls that keep a list of entries.
struct EntryMessages {
    UINT add, insert, remove, reset, count, getText, getTextLength, setSelection, getSelection, getData,
        setData;
    LRESULT error;
    DWORD sortStyle;
};
// The initialisers are positional, so their order must match the fields of EntryMessages. A
// swapped pair would still compile, as the message fields share one type.
const EntryMessages kListBoxMessages = {
    LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN,
    LB_SETCURSEL, LB_GETCURSEL,    LB_GETITEMDATA,  LB_SETITEMDATA,  LB_ERR,      LBS_SORT};
const EntryMessages kComboBoxMessages = {CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                         CB_GETCOUNT,  CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_SETCURSEL,
                                         CB_GETCURSEL, CB_GETITEMDATA,  CB_SETITEMDATA,  CB_ERR,
                                         CBS_SORT};

// The entry messages both controls answer alike; false for another message.
bool EntryProc(const EntryMessages &m, Window *w, UINT message, WPARAM wParam, LPARAM lParam,
               LRESULT *result) {
    // Adding passes -1 so that the sort style decides the place. Inserting passes sorted as false
    // even in a sorted control, and a negative index there means the end of the list.
    if (message == m.add) {
        *result = AddEntry(w, TextOf(lParam), (w->style & m.sortStyle) != 0, -1);
    } else if (message == m.insert) {
        *result = AddEntry(w, TextOf(lParam), false, (int)wParam < 0 ? (int)w->items.size() : (int)wParam);
    } else if (message == m.remove) {
        if (!ValidEntry(w, wParam)) {
            *result = m.error;
            // A bad index still returns true: the message was recognised and its answer is the
            // error value. False is kept for messages outside the table.
            return true;
        }
        w->items.erase(w->items.begin() + (std::ptrdiff_t)wParam);
        w->itemData.erase(w->itemData.begin() + (std::ptrdiff_t)wParam);
        if (w->selection == (int)wParam)
            w->selection = -1;
        *result = (LRESULT)w->items.size();
    } else if (message == m.reset) {
        w->items.clear();
        w->itemData.clear();
        w->selection = -1;
        *result = 0;
    } else if (message == m.count) {
        *result = (LRESULT)w->items.size();
    } else if (message == m.getText) {
        *result = ValidEntry(w, wParam) ? CopyOut(w->items[wParam], lParam) : m.error;
    } else if (message == m.getTextLength) {
        *result = ValidEntry(w, wParam) ? (LRESULT)w->items[wParam].size() : m.error;
    } else if (message == m.setSelection) {
        // An invalid index, -1 included, removes the selection and also returns the error value. A
        // program that clears the selection with -1 therefore gets the error as its normal answer.
        w->selection = ValidEntry(w, wParam) ? (int)wParam : -1;
        *result = ValidEntry(w, wParam) ? (LRESULT)wParam : m.error;
    } else if (message == m.getSelection) {
        *result = w->selection;
    } else if (message == m.getData) {
        *result = ValidEntry(w, wParam) ? w->itemData[wParam] : m.error;
    } else if (message == m.setData) {
        if (ValidEntry(w, wParam))
            w->itemData[wParam] = lParam;
        *result = ValidEntry(w, wParam) ? TRUE : m.error;
    } else {
        return false;
    }
    return true;
}

// EntryProc leaves result alone for a message it does not know, so the initial 0 becomes the
// answer.
LRESULT ListBoxProc(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT)
        return SetText(w, lParam);
    LRESULT result = 0;
    EntryProc(kListBoxMessages, w, message, wParam, lParam, &result);
    return result;
}

LRESULT ComboBoxProc(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT)
        return SetText(w, lParam);
    if (message == CB_FINDSTRINGEXACT) {
        std::u16string wanted = TextOf(lParam);
        // The search begins after entry wParam and wraps, so that entry is tried last. With three
        // entries and wParam 1 the order is 2, 0, 1; with -1 it is 0, 1, 2. In an empty list the
        // loop body never runs, so the modulo never divides by zero.
        size_t start = (int)wParam < 0 ? 0 : (size_t)wParam + 1;
        for (size_t k = 0; k < w->items.size(); k++) {
            size_t i = (start + k) % w->items.size();
            if (EqualNoCase(w->items[i], wanted))
                return (LRESULT)i;
        }
        return CB_ERR;
    }
    LRESULT result = 0;
    // EntryProc must run first, because the text is taken from the selection it has just stored. A
    // reset or a failed CB_SETCURSEL leaves -1 and empties the text. The parent gets no
    // CBN_SELCHANGE here; that comes from PickEntry, when the user chooses.
    if (EntryProc(kComboBoxMessages, w, message, wParam, lParam, &result) &&
        (message == CB_SETCURSEL || message == CB_RESETCONTENT)) {
        // The edit part shows the selected entry.
        w->text = w->selection >= 0 ? w->items[(size_t)w->selection] : u"";
    }
    return result;
}

// ---- The report list view ----
constexpr LONG kListHeaderHeight = 17;

bool ValidRow(const Window *w, WPARAM index) {
    return (int)index >= 0 && (size_t)index < w->rows.size();
}

// The header must be the first member of the structure it belongs to, as in NMLISTVIEW and
// NMITEMACTIVATE, because the parent casts lParam back to the whole structure. A list without a
// parent gets its header filled in, but nothing is sent.
void NotifyList(Window *list, NMHDR *header, UINT code) {
    header->hwndFrom = H(list);
    header->idFrom = (UINT_PTR)list->id;
    header->code = code;
    if (list->parent != nullptr)
        Dispatch(list->parent, WM_NOTIFY, (WPARAM)list->id, (LPARAM)header);
}

// Changes an item's state as the list view does: one focused item, one selected item in a
// single-selection list; the parent hears of each change.
void SetRowState(Window *list, int index, UINT state, UINT mask) {
    std::vector<int> targets;
    // A negative index stands for all rows, as in LVM_SETITEMSTATE with -1. Other indexes must be
    // valid: the callers check them, this function does not.
    if (index < 0) {
        for (size_t i = 0; i < list->rows.size(); i++)
            targets.push_back((int)i);
    } else {
        targets.push_back(index);
    }
    for (int t : targets) {
        // Bits outside mask keep their value. A row with LVIS_FOCUSED (1) that gets state 2 under
        // mask 2 (LVIS_SELECTED) becomes 3; state 0 under mask 2 would bring it back to 1.
        UINT newState = (list->rows[(size_t)t].state & ~mask) | (state & mask);
        if ((newState & LVIS_FOCUSED) || ((newState & LVIS_SELECTED) && (list->style & LVS_SINGLESEL))) {
            for (size_t i = 0; i < list->rows.size(); i++) {
                if ((int)i == t)
                    continue;
                // Focus is exclusive in any list, selection only with LVS_SINGLESEL, so a
                // multiple-selection list moves the focus without deselecting other rows.
                UINT clear = (newState & LVIS_FOCUSED) ? (UINT)LVIS_FOCUSED : 0u;
                if ((newState & LVIS_SELECTED) && (list->style & LVS_SINGLESEL))
                    clear |= LVIS_SELECTED;
                UINT old = list->rows[i].state;
                // Rows that lose a bit are reported before the row that gains it. In a
                // single-selection list with row 1 at state 3, selecting and focusing row 4
                // reports row 1 from 3 to 0, then row 4 from 0 to 3.
                if (old & clear) {
                    list->rows[i].state = old & ~clear;
                    NMLISTVIEW change{};
                    change.iItem = (int)i;
                    change.uNewState = list->rows[i].state;
                    change.uOldState = old;
                    change.uChanged = LVIF_STATE;
                    change.lParam = list->rows[i].data;
                    NotifyList(list, &change.hdr, LVN_ITEMCHANGED);
                }
            }
        }
        UINT old = list->rows[(size_t)t].state;
        // Setting a state the row already has sends no LVN_ITEMCHANGED for it, which also keeps a
        // handler that sets the same state again from being called without end.
        if (old == newState)
            continue;
        list->rows[(size_t)t].state = newState;
        NMLISTVIEW change{};
        change.iItem = t;
        change.uNewState = newState;
        change.uOldState = old;
        change.uChanged = LVIF_STATE;
        change.lParam = list->rows[(size_t)t].data;
        NotifyList(list, &change.hdr, LVN_ITEMCHANGED);
    }
}

LRESULT CopyItemText(const std::u16string &text, LVITEMW *item) {
    if (item->pszText == nullptr || item->cchTextMax <= 0)
        return 0;
    // cchTextMax counts the terminating null. With a size of 4, "Report" is cut to "Rep" and the
    // result is 3. A missing buffer or a size below 1 writes nothing and returns 0.
    int n = std::min((int)text.size(), item->cchTextMax - 1);
    std::copy(text.begin(), text.begin() + n, item->pszText);
    item->pszText[n] = 0;
    return n;
}

LRESULT ListViewProc(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        return SetText(w, lParam);
    case LVM_GETITEMCOUNT:
        return (LRESULT)w->rows.size();
    case LVM_DELETEALLITEMS:
        w->rows.clear();
        return TRUE;
    case LVM_DELETEITEM:
        if (!ValidRow(w, wParam))
            return FALSE;
        w->rows.erase(w->rows.begin() + (std::ptrdiff_t)wParam);
        return TRUE;
    case LVM_INSERTCOLUMNW: {
        const LVCOLUMNW *c = reinterpret_cast<const LVCOLUMNW *>(lParam);
        if (c == nullptr)
            return -1;
        ListColumn column;
        if (c->mask & LVCF_TEXT)
            column.text = TextOf((LPARAM)c->pszText);
        if (c->mask & LVCF_WIDTH)
            column.width = c->cx;
        if (c->mask & LVCF_FMT)
            column.format = c->fmt;
        // A position past the last column appends. The result is the index really used, which may
        // be lower than the one asked for.
        size_t at = std::min((size_t)wParam, w->columns.size());
        w->columns.insert(w->columns.begin() + (std::ptrdiff_t)at, column);
        return (LRESULT)at;
    }
    case LVM_DELETECOLUMN:
        if ((size_t)wParam >= w->columns.size())
            return FALSE;
        w->columns.erase(w->columns.begin() + (std::ptrdiff_t)wParam);
        for (ListRow &r : w->rows) {
            // A row's texts grow only as cells are set, so a row can hold fewer texts than there
            // are columns. Such a row has nothing to remove; in the others the later cells move
            // left with their columns.
            if (r.texts.size() > (size_t)wParam)
                r.texts.erase(r.texts.begin() + (std::ptrdiff_t)wParam);
        }
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return (size_t)wParam < w->columns.size() ? w->columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if ((size_t)wParam >= w->columns.size())
            return FALSE;
        w->columns[wParam].width = (int)(short)LOWORD(lParam);
        return TRUE;
    case LVM_GETCOLUMNW: {
        LVCOLUMNW *c = reinterpret_cast<LVCOLUMNW *>(lParam);
        if (c == nullptr || (size_t)wParam >= w->columns.size())
            return FALSE;
        const ListColumn &column = w->columns[wParam];
        if (c->mask & LVCF_WIDTH)
            c->cx = column.width;
        if (c->mask & LVCF_FMT)
            c->fmt = column.format;
        if ((c->mask & LVCF_TEXT) && c->pszText != nullptr && c->cchTextMax > 0) {
            int n = std::min((int)column.text.size(), c->cchTextMax - 1);
            std::copy(column.text.begin(), column.text.begin() + n, c->pszText);
            c->pszText[n] = 0;
        }
        return TRUE;
    }
    case LVM_INSERTITEMW: {
        const LVITEMW *item = reinterpret_cast<const LVITEMW *>(lParam);
        // A row is created through its first cell, so a nonzero iSubItem is refused. Further cells
        // are filled with LVM_SETITEMTEXTW or LVM_SETITEMW.
        if (item == nullptr || item->iSubItem != 0 || item->iItem < 0)
            return -1;
        ListRow row;
        row.texts.push_back((item->mask & LVIF_TEXT) ? TextOf((LPARAM)item->pszText) : u"");
        if (item->mask & LVIF_PARAM)
            row.data = item->lParam;
        // With three rows, an iItem of 10 appends at index 3, and 3 is what the caller must use
        // from then on.
        size_t at = std::min((size_t)item->iItem, w->rows.size());
        w->rows.insert(w->rows.begin() + (std::ptrdiff_t)at, row);
        // The state is applied once the row is in the list, through SetRowState, so that other
        // rows lose their focus or selection and the parent is notified. Writing it into the new
        // row directly would skip both.
        if (item->mask & LVIF_STATE)
            SetRowState(w, (int)at, item->state, item->stateMask);
        return (LRESULT)at;
    }
    case LVM_SETITEMTEXTW: {
        const LVITEMW *item = reinterpret_cast<const LVITEMW *>(lParam);
        if (item == nullptr || !ValidRow(w, wParam) || item->iSubItem < 0)
            return FALSE;
        ListRow &row = w->rows[wParam];
        // Missing cells are filled with empty strings: setting subitem 3 of a row with one text
        // leaves four texts, with 1 and 2 empty. The column count is not consulted.
        if (row.texts.size() <= (size_t)item->iSubItem)
            row.texts.resize((size_t)item->iSubItem + 1);
        row.texts[(size_t)item->iSubItem] = TextOf((LPARAM)item->pszText);
        return TRUE;
    }
    case LVM_SETITEMW: {
        const LVITEMW *item = reinterpret_cast<const LVITEMW *>(lParam);
        if (item == nullptr || !ValidRow(w, (WPARAM)item->iItem))
            return FALSE;
        ListRow &row = w->rows[(size_t)item->iItem];
        // Only the parts named in mask change. Text and data are stored before the state, so a
        // parent notified of the state change already finds the new values.
        if (item->mask & LVIF_TEXT) {
            if (row.texts.size() <= (size_t)item->iSubItem)
                row.texts.resize((size_t)item->iSubItem + 1);
            row.texts[(size_t)item->iSubItem] = TextOf((LPARAM)item->pszText);
        }
        if (item->mask & LVIF_PARAM)
            row.data = item->lParam;
        if (item->mask & LVIF_STATE)
            SetRowState(w, item->iItem, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const LVITEMW *item = reinterpret_cast<const LVITEMW *>(lParam);
        // A negative index passes without a row check because SetRowState takes it as all rows; in
        // an empty list that does nothing and still succeeds.
        if (item == nullptr || ((int)wParam >= 0 && !ValidRow(w, wParam)))
            return FALSE;
        SetRowState(w, (int)wParam, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return ValidRow(w, wParam) ? (LRESULT)(w->rows[wParam].state & (UINT)lParam) : 0;
    case LVM_GETNEXTITEM: {
        UINT flags = LOWORD(lParam);
        // The search starts after row wParam, so -1 begins at row 0 and a caller can walk the
        // selection by passing back each result. A row must have all requested bits; with neither
        // flag set, the next row matches whatever its state.
        for (size_t i = (size_t)((int)wParam + 1); i < w->rows.size(); i++) {
            UINT wanted = (flags & LVNI_SELECTED ? (UINT)LVIS_SELECTED : 0u) |
                          (flags & LVNI_FOCUSED ? (UINT)LVIS_FOCUSED : 0u);
            if ((w->rows[i].state & wanted) == wanted)
                return (LRESULT)i;
        }
        return -1;
    }
    case LVM_GETITEMW: {
        LVITEMW *item = reinterpret_cast<LVITEMW *>(lParam);
        if (item == nullptr || !ValidRow(w, (WPARAM)item->iItem))
            return FALSE;
        const ListRow &row = w->rows[(size_t)item->iItem];
        // A cell that was never set reads as an empty string, not as a failure. For the state, the
        // caller chooses the bits it wants through stateMask.
        if (item->mask & LVIF_TEXT)
            CopyItemText((size_t)item->iSubItem < row.texts.size() ? row.texts[(size_t)item->iSubItem] : u"",
                         item);
        if (item->mask & LVIF_PARAM)
            item->lParam = row.data;
        if (item->mask & LVIF_STATE)
            item->state = row.state & item->stateMask;
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        LVITEMW *item = reinterpret_cast<LVITEMW *>(lParam);
        if (item == nullptr || !ValidRow(w, wParam))
            return 0;
        const ListRow &row = w->rows[wParam];
        return CopyItemText(
            (size_t)item->iSubItem < row.texts.size() ? row.texts[(size_t)item->iSubItem] : u"", item);
    }
    case LVM_GETITEMRECT: {
        RECT *r = reinterpret_cast<RECT *>(lParam);
        if (r == nullptr || !ValidRow(w, wParam))
            return FALSE;
        // Rows are stacked below the header without scrolling. With an item height of 13, row 2
        // runs from 17 + 26 = 43 to 56. The width is that of the control, not the sum of the
        // columns.
        LONG top = kListHeaderHeight + (LONG)(wParam * w->itemHeight);
        *r = RECT{0, top, w->rect.right - w->rect.left, top + (LONG)w->itemHeight};
        return TRUE;
    }
    }
    return 0;
}

} // namespace

namespace winapi_internal {

// Names are compared without regard to case, as Windows does for window classes. The order of the
// tests does not matter, since no two names are equal.
ClassProc ControlClass(const std::u16string &className) {
    if (EqualNoCase(className, u"BUTTON"))
        return ButtonProc;
    if (EqualNoCase(className, u"EDIT"))
        return EditProc;
    if (EqualNoCase(className, u"LISTBOX"))
        return ListBoxProc;
    if (EqualNoCase(className, u"COMBOBOX"))
        return ComboBoxProc;
    if (EqualNoCase(className, u"SysListView32"))
        return ListViewProc;
    return StaticProc;
}

void TypeCharacter(Window *edit, char16_t c) {
    size_t start = std::min<size_t>(edit->selStart, edit->text.size());
    // The end is never taken below the start nor past the text, so the length given to replace
    // cannot wrap around.
    size_t end = std::min<size_t>(std::max(edit->selEnd, edit->selStart), edit->text.size());
    // The selected characters are about to go and do not count. With a limit of 5 and a full
    // "abcde", a key is refused, but with two characters selected 5 - 2 = 3 leaves room. A refused
    // key sends no notification and keeps the selection.
    if (edit->limit > 0 && edit->text.size() - (end - start) >= (size_t)edit->limit)
        return; // the edit is full: the key only beeps
    edit->text.replace(start, end - start, 1, c);
    edit->selStart = edit->selEnd = (DWORD)(start + 1);
    NotifyParent(edit, EN_UPDATE);
    NotifyParent(edit, EN_CHANGE);
}

// The caller must have checked that the control is enabled. The check state changes before
// BN_CLICKED goes out, so a handler that reads BM_GETCHECK sees the new state.
void ClickControl(Window *control) {
    if (EqualNoCase(control->className, u"BUTTON")) {
        switch (control->style & BS_TYPEMASK) {
        case BS_AUTOCHECKBOX:
            control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTO3STATE:
            // The states cycle 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
            control->check = (control->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            control->check = BST_CHECKED;
            break;
        }
    }
    NotifyParent(control, BN_CLICKED);
}

// The index must be valid, which TakeStep checks. Selection and text are stored before the
// notification, so the parent's handler reads the new choice. A list box reports only if it has
// LBS_NOTIFY; a combo box always does.
void PickEntry(Window *control, int index) {
    control->selection = index;
    if (EqualNoCase(control->className, u"COMBOBOX")) {
        control->text = control->items[(size_t)index];
        NotifyParent(control, CBN_SELCHANGE);
    } else if (control->style & LBS_NOTIFY) {
        NotifyParent(control, LBN_SELCHANGE);
    }
}

// The parent hears the state changes first, then NM_CLICK, and for a double click NM_DBLCLK as
// well. The index must name an existing row.
void ClickListItem(Window *list, int index, bool doubleClick) {
    SetRowState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMITEMACTIVATE click{};
    click.iItem = index;
    click.lParam = list->rows[(size_t)index].data;
    NotifyList(list, &click.hdr, NM_CLICK);
    if (doubleClick) {
        NMITEMACTIVATE again = click;
        NotifyList(list, &again.hdr, NM_DBLCLK);
    }
}

void PaintControl(Window *control) {
    Window *parent = control->parent;
    if (parent == nullptr)
        return;
    HDC dc = CreateDcFor(control);
    // Drawing matters here for what the parent does with it: an owner-drawn list view sends
    // WM_DRAWITEM for each row, top to bottom, all with the same device context. A list box asks
    // for its background brush and draws its own lines. Other classes draw nothing.
    if (EqualNoCase(control->className, u"SysListView32") && (control->style & LVS_OWNERDRAWFIXED)) {
        for (size_t i = 0; i < control->rows.size(); i++) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = (UINT)control->id;
            draw.itemID = (UINT)i;
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = ((control->rows[i].state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                             ((control->rows[i].state & LVIS_FOCUSED) ? ODS_FOCUS : 0u) |
                             (IsEnabled(control) ? 0u : (UINT)ODS_DISABLED);
            draw.hwndItem = H(control);
            draw.hDC = dc;
            // The row rectangle comes from the same message a program would send, so drawing and
            // LVM_GETITEMRECT agree.
            ListViewProc(control, LVM_GETITEMRECT, i, (LPARAM)&draw.rcItem);
            draw.itemData = (ULONG_PTR)control->rows[i].data;
            Dispatch(parent, WM_DRAWITEM, (WPARAM)control->id, (LPARAM)&draw);
        }
    } else if (EqualNoCase(control->className, u"LISTBOX")) {
        HBRUSH brush = (HBRUSH)Dispatch(parent, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)H(control));
        RECT client{0, 0, control->rect.right - control->rect.left, control->rect.bottom - control->rect.top};
        // A parent that does not answer WM_CTLCOLORLISTBOX gives a null brush, and the background
        // is then white.
        FillRect(dc, &client, brush != nullptr ? brush : (HBRUSH)GetStockObject(WHITE_BRUSH));
        for (size_t i = 0; i < control->items.size(); i++) {
            RECT line{0, (LONG)(i * 13), client.right, (LONG)((i + 1) * 13)};
            DrawTextW(dc, (LPCWSTR)control->items[i].c_str(), -1, &line, DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    ReleaseDcOf(dc);
}

} // namespace winapi_internal
