// The standard controls of dialogs: buttons and check boxes, edits, list boxes, combo boxes,
// and the structures of owner-drawn controls.
#pragma once

#include <winapi/types.h>
#include <winapi/messages.h>
#include <winapi/gdi.h>

// Buttons.
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
// The AUTO kinds change their own check mark when clicked; the plain ones leave that to the
// parent.
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
// The kinds are numbers, not flags: BS_AUTOCHECKBOX (3) contains the bits of 1 and 2. Mask the
// style with this and compare for equality.
#define BS_TYPEMASK 0x000FL
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// Notifications travel in the high word of WM_COMMAND's wParam, so for a click wParam equals the
// control's id.
#define BN_CLICKED 0
#define IDHELP 9

// Edits: typing sends EN_UPDATE, then EN_CHANGE, to the parent; so does setting the text.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
// Limits what the user can type, not text set by the program.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

// List boxes.
#define LBS_NOTIFY 0x0001L
// LB_ADDSTRING then places the string in order, so use the index it returns; LB_INSERTSTRING does
// not sort.
#define LBS_SORT 0x0002L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
// The length leaves out the terminator, so the buffer for LB_GETTEXT needs one character more.
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_ERR (-1)
#define LBN_SELCHANGE 1

// Combo boxes.
#define CBS_DROPDOWN 0x0002L
// Includes the CBS_DROPDOWN bit, so testing for that bit alone matches both kinds.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define CB_GETEDITSEL 0x0140
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_FINDSTRINGEXACT 0x0158
#define CB_ERR (-1)
// Sent for the user's choice, not for CB_SETCURSEL; code that selects an item must update what
// depends on it.
#define CBN_SELCHANGE 1

// Owner-drawn controls.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

// The WM_MEASUREITEM handler answers by writing itemHeight, and itemWidth where it applies, into
// this structure.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

// itemID is -1 (as UINT) for an empty list or combo box, so check it before fetching an item.
// Restore the objects selected into hDC before returning.
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

extern "C" {
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
// Returns a BST_ value; compare with BST_CHECKED, since BST_INDETERMINATE (2) is nonzero too.
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
}
