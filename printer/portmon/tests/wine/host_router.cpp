// SPOOLSS.DLL of the spooler host: the router a spooler process gives the monitors it loads.
// The host stands in for the spooler, so it supplies the router too: the job calls go to the
// print spooler through winspool, and the host, which serves no client, runs every call in its
// own identity (reverting to itself and impersonating the client change nothing).
#include <windows.h>
#include <winspool.h>

extern "C" {

BOOL WINAPI HostOpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    return OpenPrinterW(pPrinterName, phPrinter, pDefault);
}

BOOL WINAPI HostClosePrinter(HANDLE hPrinter) {
    return ClosePrinter(hPrinter);
}

BOOL WINAPI HostSetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    return SetJobW(hPrinter, JobId, Level, pJob, Command);
}

BOOL WINAPI HostEnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                           LPDWORD pcReturned) {
    return EnumPortsW(pName, Level, pPorts, cbBuf, pcbNeeded, pcReturned);
}

// The token given back is the host's own; handing it back closes it.
HANDLE WINAPI HostRevertToPrinterSelf(VOID) {
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token))
        return NULL;
    return token;
}

BOOL WINAPI HostImpersonatePrinterClient(HANDLE hToken) {
    if (hToken == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CloseHandle(hToken);
    return TRUE;
}
}
