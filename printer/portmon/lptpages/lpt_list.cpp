/*
 * Fills and paints the two-column resource list of a port page. SetLptListColumns builds the
 * columns, then FillLptList adds one item per row and stores the row number in it. LptListDrawItem
 * gets that number back when the list asks for painting, and formats the value anew from the port
 * record instead of reading the item's text. FormatLptRowValue serves both paths, so the stored
 * and the painted values agree except for how a missing one is written. The row names come from
 * string resources whose ids must follow the row order.
 */
#include "lpt_list.h"

#include <language_resource_ids.h>

#include "sheet_text.h"

#define ELLIPSIS WSTR("... ")
// The length of ELLIPSIS with its trailing space; the two must be changed together.
#define ELLIPSIS_CHARS 4

// A missing IRQ or DMA channel becomes an empty string, or a single space when blankForNone is
// set. The address row shows the base and the two ports after it: 0x378 gives "0378 - 037A".
void FormatLptRowValue(const PortResourceRecord *port, int row, BOOL blankForNone, LPWSTR text) {
    INT value = row == LPT_ROW_IRQ ? port->irq : port->dma;
    if (row == LPT_ROW_IO_RANGE)
        wsprintfW(text, WSTR("%04X - %04X"), (unsigned)port->ioAddr, (unsigned)(port->ioAddr + 2));
    else if (value == LPT_NONE)
        lstrcpyW(text, blankForNone ? WSTR(" ") : WSTR(""));
    else
        wsprintfW(text, WSTR("%02u"), (unsigned)value);
}

static void InsertColumn(HWND list, int index, int width, LPWSTR title) {
    LVCOLUMNW column;
    ZeroMemory(&column, sizeof(column));
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = title;
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, (WPARAM)index, (LPARAM)&column);
}

void SetLptListColumns(HWND page, const LptSettingsState *state) {
    HWND list = GetDlgItem(page, IDC_RESOURCE_LIST);
    // The message returns FALSE once no column is left, so a repeated call starts from an empty
    // header instead of adding more columns.
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0))
        ;
    RECT client;
    GetClientRect(list, &client);
    int width = client.right - client.left;
    WCHAR name[SHEET_TEXT_CHARS], value[SHEET_TEXT_CHARS];
    if (LoadStringW(state->langModule, IDS_COLUMN_NAME, name, SHEET_TEXT_CHARS) <= 0)
        name[0] = 0;
    if (LoadStringW(state->langModule, IDS_COLUMN_VALUE, value, SHEET_TEXT_CHARS) <= 0)
        value[0] = 0;
    InsertColumn(list, 0, width / 3, name);
    // The second column takes what the division leaves, less one pixel: a client width of 300
    // gives 100 and 199.
    InsertColumn(list, 1, width - width / 3 - 1, value);
}

void FillLptList(HWND page, const LptSettingsState *state, const PortResourceRecord *port, int selectRow) {
    HWND list = GetDlgItem(page, IDC_RESOURCE_LIST);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (int row = 0; row < LPT_ROWS; row++) {
        WCHAR name[SHEET_TEXT_CHARS], value[LPT_VALUE_CHARS];
        if (LoadStringW(state->langModule, IDS_ROW_IO_RANGE + row, name, SHEET_TEXT_CHARS) <= 0)
            name[0] = 0;
        LVITEMW item;
        ZeroMemory(&item, sizeof(item));
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = name;
        // Comes back as itemData when the row is drawn.
        item.lParam = row;
        SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
        FormatLptRowValue(port, row, FALSE, value);
        // The same structure is used again, now for the second column of the row.
        item.iSubItem = 1;
        item.pszText = value;
        SendMessageW(list, LVM_SETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    }
    // Done after the rows are inserted, because deleting the items also dropped the old selection.
    LVITEMW selection;
    ZeroMemory(&selection, sizeof(selection));
    selection.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    selection.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, (WPARAM)selectRow, (LPARAM)&selection);
}

int SelectedLptListRow(HWND page) {
    HWND list = GetDlgItem(page, IDC_RESOURCE_LIST);
    int row = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_SELECTED, 0));
    // Without a selected row the focused one is taken. The result is -1 when there is neither.
    if (row < 0)
        row = (int)SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, MAKELPARAM(LVNI_FOCUSED, 0));
    return row;
}

// The row height follows the font of the page's label. If there is no device context or no
// metrics, the height already in measure stays.
void LptListMeasureItem(HWND page, MEASUREITEMSTRUCT *measure) {
    HFONT font = (HFONT)SendDlgItemMessageW(page, IDC_LPT_LABEL, WM_GETFONT, 0, 0);
    HDC dc = GetDC(page);
    if (dc == NULL)
        return;
    HGDIOBJ old = font != NULL ? SelectObject(dc, font) : NULL;
    TEXTMETRICW metrics;
    if (GetTextMetricsW(dc, &metrics))
        measure->itemHeight = (UINT)(metrics.tmHeight + metrics.tmExternalLeading);
    // The label's font must be out of the device context before that is released.
    if (old != NULL)
        SelectObject(dc, old);
    ReleaseDC(page, dc);
}

void FitTextWithEllipsis(HDC dc, LPCWSTR text, int width, LPWSTR out, int outChars) {
    if (outChars <= 0)
        return;
    int length = lstrlenW(text);
    SIZE extent;
    // Copied first, so the early returns below leave the plain text in out, cut only by the buffer
    // size.
    lstrcpynW(out, text, outChars);
    BOOL fits = length < outChars && GetTextExtentPoint32W(dc, text, length, &extent) && extent.cx <= width;
    if (fits || length <= 1 || outChars <= ELLIPSIS_CHARS + 1)
        return;
    int keep = length - 1;
    // Leaves room for the ellipsis and the terminator: with outChars 10 at most 5 characters are
    // kept, 5 + 4 + 1.
    if (keep > outChars - ELLIPSIS_CHARS - 1)
        keep = outChars - ELLIPSIS_CHARS - 1;
    // Drops one character at a time until the text fits. If seven equally wide characters fit,
    // "Interrupt" ends as "Int... ". A single character plus the ellipsis is accepted unmeasured,
    // so the result can still be wider than the cell.
    for (; keep >= 1; keep--) {
        lstrcpynW(out, text, keep + 1);
        lstrcatW(out, ELLIPSIS);
        if (keep == 1 ||
            (GetTextExtentPoint32W(dc, out, keep + ELLIPSIS_CHARS, &extent) && extent.cx <= width))
            return;
    }
}

// One cell: cleared with the window colour (right of its text when clearAfterText), then its
// text drawn opaque, on one line, vertically centred.
static void DrawCell(HDC dc, RECT cell, LPCWSTR text, BOOL clearAfterText, COLORREF fore, COLORREF back) {
    WCHAR fitted[SHEET_TEXT_CHARS + ELLIPSIS_CHARS + 1];
    FitTextWithEllipsis(dc, text, cell.right - cell.left, fitted, SHEET_TEXT_CHARS + ELLIPSIS_CHARS + 1);
    RECT clear = cell;
    SIZE extent;
    if (clearAfterText && GetTextExtentPoint32W(dc, fitted, lstrlenW(fitted), &extent))
        clear.left += extent.cx;
    // Rectangle paints with the pen and brush that LptListDrawItem selected, so this works only
    // while they are in the device context. Text that fills the cell leaves nothing to clear.
    if (clear.left < clear.right)
        Rectangle(dc, clear.left, clear.top, clear.right, clear.bottom);
    SetTextColor(dc, fore);
    SetBkColor(dc, back);
    DrawTextW(dc, fitted, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void LptListDrawItem(const LptSettingsState *state, const PortResourceRecord *port,
                     const DRAWITEMSTRUCT *draw) {
    if (draw->CtlType != ODT_LISTVIEW || !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)))
        return;
    // The row number that FillLptList stored in the item, checked because it selects a string id
    // below.
    int row = (int)draw->itemData;
    if (row < 0 || row >= LPT_ROWS)
        return;
    HDC dc = draw->hDC;
    int nameWidth = (int)SendMessageW(draw->hwndItem, LVM_GETCOLUMNWIDTH, 0, 0);
    int valueWidth = (int)SendMessageW(draw->hwndItem, LVM_GETCOLUMNWIDTH, 1, 0);
    RECT name = draw->rcItem, value = draw->rcItem;
    name.right = name.left + nameWidth;
    value.left = name.right;
    value.right = value.left + valueWidth;

    // Rectangle draws its border with the pen, so the pen has the window colour too and no frame
    // shows.
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    int oldMode = SetBkMode(dc, OPAQUE);

    WCHAR text[SHEET_TEXT_CHARS];
    if (LoadStringW(state->langModule, IDS_ROW_IO_RANGE + row, text, SHEET_TEXT_CHARS) <= 0)
        text[0] = 0;
    // Only the name cell changes colour for a selected or focused row; the value cell keeps the
    // window colours.
    BOOL highlight = (draw->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    DrawCell(dc, name, text, TRUE, GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_INFOTEXT),
             GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FormatLptRowValue(port, row, TRUE, text);
    DrawCell(dc, value, text, FALSE, GetSysColor(COLOR_INFOTEXT), GetSysColor(COLOR_WINDOW));

    // The old objects go back first, since a pen or brush must not be deleted while it is selected
    // into a device context.
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}
