// The owner-drawn resource list (control 603) of a port page: its rows, its height and how a
// row is painted.
#pragma once

#include "lpt_sheet.h"

#define LPT_ROW_IO_RANGE 0
#define LPT_ROW_IRQ 1
#define LPT_ROW_DMA 2
#define LPT_ROWS 3
#define LPT_VALUE_CHARS 32

// The value of a row: "%04X - %04X" for the I/O range, "%02u" for IRQ and DMA, and for none an
// empty text (or a blank, as the painting wants it).
void FormatLptRowValue(const PortResourceRecord *port, int row, BOOL blankForNone, LPWSTR text);
// The columns of the list: a third of its width for the names, the rest for the values.
void SetLptListColumns(HWND page, const LptSettingsState *state);
// The three rows with the row number as item data; selectRow selected and focused.
void FillLptList(HWND page, const LptSettingsState *state, const PortResourceRecord *port, int selectRow);
// The first selected row, else the focused one; -1 when there is neither.
int SelectedLptListRow(HWND page);
// Row height: the height and external leading of the font of the page's label 601.
void LptListMeasureItem(HWND page, MEASUREITEMSTRUCT *measure);
void LptListDrawItem(const LptSettingsState *state, const PortResourceRecord *port,
                     const DRAWITEMSTRUCT *draw);

// The text cut to fit width pixels: while too wide, one more character from the end goes and
// "... " is appended; never fewer than one character of the text. out holds outChars
// characters (at least the text's length + 5).
void FitTextWithEllipsis(HDC dc, LPCWSTR text, int width, LPWSTR out, int outChars);
