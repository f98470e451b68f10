/*
 * Asks the user for an output file and hands its open handle back through a pointer.
 * AskPrintToFile drops the client's identity while the dialog runs, and PrintToFileDlgOk takes it
 * on again around each file access. The context structure carries token and target pointer between
 * them, so AsClient and AsSpooler have to be called in pairs.
 */
#include "print_to_file.h"

#include <language_resource_ids.h>
#include "spooler_context.h"

#include "language_library.h"
#include "message_boxes.h"
#include "monitor_dialog.h"

#define PRINT_TO_FILE_HELP_CONTEXT 0x866EEA

// What the dialog works with: where the handle goes, and the printing client's token, so that
// the file the user names is checked and created with the client's rights, not the spooler's.
typedef struct PrintToFileContext {
    HANDLE *file;
    HANDLE clientToken;
} PrintToFileContext;

static void AsClient(PrintToFileContext *context) {
    if (context->clientToken != NULL)
        ImpersonatePrinterClient(context->clientToken);
    // The token is forgotten once used, so a second call without AsSpooler between them does
    // nothing.
    context->clientToken = NULL;
}

static void AsSpooler(PrintToFileContext *context) {
    context->clientToken = RevertToPrinterSelf();
}

static BOOL PrintToFileDlgInit(HWND hDlg, LPARAM lParam) {
    SetDialogText(hDlg, 0, IDS_PRINT_TO_FILE_CAPTION);
    SetDialogText(hDlg, IDC_PRINT_TO_FILE_PROMPT, IDS_PRINT_TO_FILE_PROMPT);
    SetDialogText(hDlg, IDCANCEL, IDS_CANCEL);
    SetDialogText(hDlg, IDC_PRINT_TO_FILE_HELP, IDS_HELP_BUTTON);
    BringWindowToTop(hDlg);
    SetFocus(GetDlgItem(hDlg, IDC_PRINT_TO_FILE_NAME));
    // lParam points to the context on AskPrintToFile's stack, which stays valid because
    // DialogBoxParamW returns only after the dialog has ended.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    // Matches the buffer in PrintToFileDlgOk, which holds MAX_PATH characters and the terminator.
    SendDlgItemMessageW(hDlg, IDC_PRINT_TO_FILE_NAME, EM_LIMITTEXT, MAX_PATH, 0);
    return FALSE; // the focus is set
}

static void PrintToFileDlgOk(HWND hDlg) {
    PrintToFileContext *context = (PrintToFileContext *)GetWindowLongPtrW(hDlg, DWLP_USER);
    WCHAR name[MAX_PATH + 1];
    GetDlgItemTextW(hDlg, IDC_PRINT_TO_FILE_NAME, name, MAX_PATH + 1);

    AsClient(context);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(name, &found);
    AsSpooler(context);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        // Any answer but OK leaves the dialog open, so that another name can be entered.
        if (ShowFormattedMessage(hDlg, MB_OKCANCEL | MB_ICONWARNING, IDS_FILE_EXISTS) != IDOK)
            return;
    }

    AsClient(context);
    HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, NULL);
    // Read before AsSpooler, whose token calls may change it.
    DWORD error = GetLastError();
    AsSpooler(context);
    if (file == INVALID_HANDLE_VALUE) {
        SetLastError(error);
        ReportLastError(hDlg, IDS_FILE_CREATE_FAILED);
        return;
    }
    *context->file = file;
    EndDialog(hDlg, IDOK);
}

INT_PTR CALLBACK PrintToFileDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    static const HelpedDialog dialog = {PrintToFileDlgInit, PrintToFileDlgOk, IDC_PRINT_TO_FILE_HELP,
                                        PRINT_TO_FILE_HELP_CONTEXT};
    return HelpedDialogMessage(&dialog, hDlg, message, wParam, lParam);
}

INT_PTR AskPrintToFile(HANDLE *file) {
    PrintToFileContext context = {file, NULL};
    AsSpooler(&context);
    // Stays -1 when the language library cannot be used, the same value DialogBoxParamW gives when
    // it fails.
    INT_PTR result = -1;
    if (UseLanguageLibrary()) {
        result = DialogBoxParamW(g_monitor.langModule, MAKEINTRESOURCEW(IDD_PRINT_TO_FILE), NULL,
                                 PrintToFileDlgProc, (LPARAM)&context);
        ReleaseLanguageLibrary();
    }
    // Undoes the first AsSpooler, so that the caller goes on with the identity it came with.
    AsClient(&context);
    return result;
}
