/*
 * Turns string ids and error codes into message boxes. ReportLastError gets the error's text from
 * SystemErrorText and passes it as the format argument to ShowFormattedMessage, which forwards its
 * arguments to ShowFormattedMessageV for loading, formatting and display. g_monitor.langModule is
 * used only between a successful UseLanguageLibraryForUi and its matching release.
 */
#include "message_boxes.h"

#include <stdarg.h>
#include <language_resource_ids.h>

#include "language_library.h"
#include "port_list.h"

static int ShowFormattedMessageV(HWND owner, UINT type, UINT textId, va_list args) {
    if (!UseLanguageLibraryForUi(FALSE))
        return 0;
    int result = 0;
    WCHAR format[256], caption[40];
    if (LoadStringW(g_monitor.langModule, textId, format, 256) > 0 &&
        LoadStringW(g_monitor.langModule, IDS_MESSAGE_CAPTION, caption, 40) > 0) {
        // wvsprintfW writes at most 1024 characters; the box shows at most 259 of them.
        LPWSTR formatted = (LPWSTR)AllocZeroed(1024 * sizeof(WCHAR));
        if (formatted != NULL) {
            wvsprintfW(formatted, format, args);
            WCHAR text[MESSAGE_TEXT_CHARS];
            lstrcpynW(text, formatted, MESSAGE_TEXT_CHARS);
            FreeMemory(formatted);
            result = MessageBoxW(owner, text, caption, type);
        }
    }
    // Released only after the box has closed, and on the paths where a string or the buffer was
    // missing too.
    ReleaseLanguageLibraryForUi(FALSE);
    return result;
}

int ShowFormattedMessage(HWND owner, UINT type, UINT textId, ...) {
    va_list args;
    va_start(args, textId);
    int result = ShowFormattedMessageV(owner, type, textId, args);
    va_end(args);
    return result;
}

LPWSTR SystemErrorText(DWORD code) {
    LPWSTR text = (LPWSTR)AllocZeroed(SYSTEM_TEXT_CHARS * sizeof(WCHAR));
    if (text == NULL)
        return NULL;
    // Without FORMAT_MESSAGE_IGNORE_INSERTS, a system text containing %1 would look for arguments
    // that are not passed here.
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, text,
                       SYSTEM_TEXT_CHARS, NULL) == 0) {
        // No system text: the library's text for an unknown error, with the code.
        WCHAR format[128];
        format[0] = 0;
        if (UseLanguageLibraryForUi(FALSE)) {
            if (LoadStringW(g_monitor.langModule, IDS_UNKNOWN_ERROR, format, 128) == 0)
                format[0] = 0;
            ReleaseLanguageLibraryForUi(FALSE);
        }
        // An empty format means the library or its string was unavailable; code 5 then gives
        // "Error 5".
        if (format[0] == 0)
            lstrcpyW(format, WSTR("Error %u"));
        wsprintfW(text, format, code);
    }
    LPWSTR copy = DuplicateString(text);
    FreeMemory(text);
    return copy;
}

DWORD ReportLastError(HWND owner, UINT textId) {
    // Must come first, because the calls below can overwrite the thread's last error.
    DWORD code = GetLastError();
    LPWSTR text = SystemErrorText(code);
    ShowFormattedMessage(owner, code == ERROR_ACCESS_DENIED ? MB_ICONINFORMATION : MB_ICONERROR, textId,
                         text != NULL ? text : WSTR(""));
    FreeMemory(text);
    return code;
}
