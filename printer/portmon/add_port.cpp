// AddPort and ConfigurePort: the dialogs the spooler shows for a client (the port-name dialog,
// the ports applet for serial ports, the parallel-port sheet), with the spooler thread's input
// attached to the client's window meanwhile.
#include <windows.h>
#include <cpl.h>

#include <language_resource_ids.h>

#include "configure_lpt_port.h"
#include "message_boxes.h"
#include "port_admin.h"
#include "port_list.h"
#include "port_name_dialog.h"
#include "port_names.h"

// The pair of threads whose input AddPort and ConfigurePort attach while their dialogs run.
typedef struct InputAttachment {
    DWORD thread;
    DWORD ownerThread;
    BOOL attached;
} InputAttachment;

static void AttachToOwner(HWND owner, InputAttachment *attachment) {
    attachment->thread = GetCurrentThreadId();
    attachment->ownerThread = GetWindowThreadProcessId(owner, NULL);
    attachment->attached = AttachThreadInput(attachment->thread, attachment->ownerThread, TRUE);
}

// Detaches the same pair; the caller's last error stays.
static void DetachFromOwner(const InputAttachment *attachment) {
    if (!attachment->attached)
        return;
    DWORD error = GetLastError();
    AttachThreadInput(attachment->thread, attachment->ownerThread, FALSE);
    SetLastError(error);
}

void ConfigureComPort(HWND owner) {
    // By its full path: the spooler runs as SYSTEM, and a ports.cpl found by search order
    // could be anyone's.
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + lstrlenW(WSTR("\\ports.cpl")) >= MAX_PATH)
        return;
    lstrcatW(path, WSTR("\\ports.cpl"));
    HMODULE applet = LoadLibraryW(path);
    if (applet == NULL)
        return;
    APPLET_PROC proc = (APPLET_PROC)(void *)GetProcAddress(applet, "CPlApplet");
    if (proc != NULL) {
        proc(owner, CPL_INIT, 0, 0);
        proc(owner, CPL_DBLCLK, 0, 0);
        proc(owner, CPL_EXIT, 0, 0);
    }
    FreeLibrary(applet);
}

// What AddPort does with the name the user entered; TRUE unless asking the spooler failed or
// the port could not be added.
static BOOL AddEnteredPort(LPWSTR serverName, HWND owner, LPWSTR name, BOOL *added) {
    DWORD error = ERROR_SUCCESS;
    if (PortNameExists(serverName, name, &error)) {
        ShowFormattedMessage(owner, MB_OK | MB_ICONERROR, IDS_PORT_EXISTS, name);
        return TRUE;
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (IsComPortName(name)) {
        CharUpperBuffW(name, 3);
        ConfigureComPort(owner); // serial ports are the system's: configured, never added
        return TRUE;
    }
    if (IsLptPortName(name)) {
        CharUpperBuffW(name, 3);
        ConfigureLptPort(owner); // then added whatever the sheet's outcome
    }
    *added = AddListedPort(name);
    return *added;
}

extern "C" BOOL WINAPI AddPort(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName) {
    if (!IsLocalPortMonitorName(pMonitorName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InputAttachment attachment;
    AttachToOwner(hWnd, &attachment);
    BOOL result = TRUE;
    PortNameResult entered;
    if (RunPortNameDialog(hWnd, &entered)) {
        BOOL added = FALSE;
        result = AddEnteredPort(pName, hWnd, entered.name, &added);
        if (!added && entered.createdFile) {
            // The file was made only to try the name: do not leave it behind.
            DWORD error = GetLastError();
            DeleteFileW(entered.name);
            SetLastError(error);
        }
        FreeMemory(entered.name);
    }
    DetachFromOwner(&attachment);
    return result;
}

extern "C" BOOL WINAPI ConfigurePort(LPWSTR, HWND hWnd, LPWSTR pPortName) {
    if (pPortName == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InputAttachment attachment;
    AttachToOwner(hWnd, &attachment);
    if (IsComPortName(pPortName))
        ConfigureComPort(hWnd);
    else if (IsLptPortName(pPortName))
        ConfigureLptPort(hWnd);
    else
        ShowFormattedMessage(hWnd, MB_OK | MB_ICONINFORMATION, IDS_NO_PORT_CONFIG);
    DetachFromOwner(&attachment);
    return TRUE;
}
