#include "port_name_dialog.h"

#include <language_resource_ids.h>

#include "language_library.h"
#include "message_boxes.h"
#include "monitor_dialog.h"
#include "port_list.h"
#include "port_names.h"

#define PORT_NAME_HELP_CONTEXT 0x865B10
// The edit takes MAX_PATH characters; one more in the buffer shows a text that is too long.
#define PORT_NAME_READ_CHARS (MAX_PATH + 2)

BOOL IsValidPortName(LPCWSTR name, BOOL *createdFile) {
    if (createdFile != NULL)
        *createdFile = FALSE;
    if (IsComPortName(name) || IsLptPortName(name) || lstrcmpiW(name, WSTR("FILE:")) == 0)
        return TRUE;
    // The thread runs in the identity of the client that asked for the port, so the file is
    // looked up and created with the client's rights.
    HANDLE file =
        CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    if (createdFile != NULL)
        *createdFile = GetLastError() != ERROR_ALREADY_EXISTS;
    CloseHandle(file);
    return TRUE;
}

static BOOL PortNameDlgInit(HWND hDlg, LPARAM lParam) {
    SetDialogText(hDlg, 0, IDS_PORT_NAME_CAPTION);
    SetDialogText(hDlg, IDC_PORT_NAME_PROMPT, IDS_PORT_NAME_PROMPT);
    SetDialogText(hDlg, IDCANCEL, IDS_CANCEL);
    SetDialogText(hDlg, IDC_PORT_NAME_HELP, IDS_HELP_BUTTON);
    SetForegroundWindow(hDlg);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    SendDlgItemMessageW(hDlg, IDC_PORT_NAME_EDIT, EM_LIMITTEXT, MAX_PATH, 0);
    return TRUE;
}

static void PortNameDlgOk(HWND hDlg) {
    PortNameResult *result = (PortNameResult *)GetWindowLongPtrW(hDlg, DWLP_USER);
    WCHAR name[PORT_NAME_READ_CHARS];
    GetDlgItemTextW(hDlg, IDC_PORT_NAME_EDIT, name, PORT_NAME_READ_CHARS);
    // A name the monitor's 260-character buffers cannot hold would be added but never opened.
    BOOL created = FALSE;
    if (lstrlenW(name) >= PORT_NAME_BUFFER || !IsValidPortName(name, &created)) {
        ShowFormattedMessage(hDlg, MB_OK | MB_ICONERROR, IDS_INVALID_PORT_NAME, name);
        return;
    }
    result->name = DuplicateString(name);
    if (result->name == NULL) {
        if (created)
            DeleteFileW(name);
        EndDialog(hDlg, 0);
        return;
    }
    result->createdFile = created;
    EndDialog(hDlg, IDOK);
}

INT_PTR CALLBACK PortNameDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    static const HelpedDialog dialog = {PortNameDlgInit, PortNameDlgOk, IDC_PORT_NAME_HELP,
                                        PORT_NAME_HELP_CONTEXT};
    return HelpedDialogMessage(&dialog, hDlg, message, wParam, lParam);
}

BOOL RunPortNameDialog(HWND owner, PortNameResult *result) {
    result->name = NULL;
    result->createdFile = FALSE;
    if (!UseLanguageLibraryForUi(TRUE))
        return FALSE;
    INT_PTR answer = DialogBoxParamW(g_monitor.langModule, MAKEINTRESOURCEW(IDD_PORT_NAME), owner,
                                     PortNameDlgProc, (LPARAM)result);
    ReleaseLanguageLibraryForUi(TRUE);
    if (answer != IDOK && result->name != NULL) {
        FreeMemory(result->name);
        result->name = NULL;
    }
    return result->name != NULL;
}
