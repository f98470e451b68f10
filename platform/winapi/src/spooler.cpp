// The spooler calls a port monitor makes. Printer handles and the calls are recorded for tests;
// the list of ports that EnumPortsW (SPOOLSS.DLL) gives lives on the simulated machine.
#include <windows.h>
#include <winsplp.h>
#include <winapi_sim_spooler.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>

#include "accounts.h"
#include "handle_table.h"
#include "sim_devices.h"
#include "sim_paths.h"
#include "spooler_internal.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// What a printer handle refers to; the name is kept so that later calls on the handle can be
// recorded with it.
struct PrinterObject : KernelObject {
    std::u16string name;
};

// Guards Calls() and openPrinters. It is not recursive and Record takes it itself, so a function
// must not hold it while calling Record.
std::mutex spoolerLock;
std::vector<winapi_sim::SpoolerCall> &Calls() {
    static std::vector<winapi_sim::SpoolerCall> calls;
    return calls;
}
int openPrinters = 0;
std::atomic<bool> failOpenPrinter{false};

void Record(winapi_sim::SpoolerCall call) {
    std::lock_guard<std::mutex> guard(spoolerLock);
    Calls().push_back(std::move(call));
}

// One port name per line, in UTF-8; empty lines are skipped when read.
fs::path PortsFile() {
    return MachineFolder() / "spooler_ports";
}
// Holds a decimal error code. A missing file or a code of 0 means that enumeration works normally.
fs::path PortsErrorFile() {
    return MachineFolder() / "spooler_ports_error";
}

} // namespace

namespace winapi_internal {

// Reads both files afresh at each call, so it follows whatever the simulated machine holds now. A
// stored error is reported before the level is even looked at.
BOOL SpoolerEnumPorts(LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    {
        std::ifstream err(PortsErrorFile());
        DWORD error = 0;
        if (err >> error && error != 0) {
            SetLastError(error);
            return FALSE;
        }
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<std::u16string> ports;
    std::ifstream in(PortsFile());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            ports.push_back(WideFromUtf8(line));
    }
    // Room for the structures plus the names with their terminators. With 8-byte pointers, "LPT1:"
    // takes 8 + (5 + 1) * 2 = 20 bytes.
    DWORD bytes = 0;
    for (const auto &p : ports)
        bytes += (DWORD)(sizeof(PORT_INFO_1W) + (p.size() + 1) * sizeof(WCHAR));
    // Written before the size check, so a caller can ask with a null buffer, allocate that much
    // and call again.
    if (needed)
        *needed = bytes;
    if (bytes > size || buffer == nullptr) {
        // An empty list needs no room and succeeds even without a buffer.
        if (bytes == 0) {
            if (returned)
                *returned = 0;
            return TRUE;
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The structures stand at the front and the names are packed behind them. Each pName points
    // into this same buffer, so the names last only as long as the caller keeps it in place.
    PORT_INFO_1W *info = reinterpret_cast<PORT_INFO_1W *>(buffer);
    WCHAR *text = reinterpret_cast<WCHAR *>(buffer + ports.size() * sizeof(PORT_INFO_1W));
    for (size_t i = 0; i < ports.size(); i++) {
        info[i].pName = text;
        std::copy(ports[i].begin(), ports[i].end(), text);
        text += ports[i].size();
        *text++ = 0;
    }
    if (returned)
        *returned = (DWORD)ports.size();
    return TRUE;
}

} // namespace winapi_internal

namespace winapi_sim {

std::vector<SpoolerCall> SpoolerCalls() {
    std::lock_guard<std::mutex> guard(spoolerLock);
    return Calls();
}

void ClearSpoolerCalls() {
    std::lock_guard<std::mutex> guard(spoolerLock);
    Calls().clear();
}

int OpenPrinterCount() {
    std::lock_guard<std::mutex> guard(spoolerLock);
    return openPrinters;
}

void FailOpenPrinter(bool fail) {
    failOpenPrinter = fail;
}

// Replaces the whole list; an empty vector leaves an empty file and so no ports. The folder is
// created first because opening the stream would not create it.
void SetSpoolerPorts(const std::vector<std::u16string> &ports) {
    std::error_code ec;
    fs::create_directories(MachineFolder(), ec);
    std::ofstream out(PortsFile(), std::ios::trunc);
    for (const auto &p : ports)
        out << Utf8FromWide(p) << "\n";
}

// Passing 0 ends the simulated failure, since SpoolerEnumPorts ignores that code.
void FailSpoolerPortEnumeration(DWORD error) {
    std::error_code ec;
    fs::create_directories(MachineFolder(), ec);
    std::ofstream out(PortsErrorFile(), std::ios::trunc);
    out << error << "\n";
}

} // namespace winapi_sim

extern "C" BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) {
    std::u16string name = pPrinterName ? std::u16string(View(pPrinterName)) : std::u16string();
    // Recorded before the checks, so refused calls show up in the list as well.
    Record({"OpenPrinterW", name, 0, 0, 0});
    if (phPrinter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (failOpenPrinter || name.empty()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto printer = std::make_shared<PrinterObject>();
    printer->name = name;
    *phPrinter = AddHandle(printer);
    std::lock_guard<std::mutex> guard(spoolerLock);
    openPrinters++;
    return TRUE;
}

extern "C" BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    auto printer = FindHandleAs<PrinterObject>(hPrinter);
    // An unknown handle is still recorded, with an empty name, but leaves the count of open
    // printers alone.
    Record({"ClosePrinter", printer ? printer->name : u"", 0, 0, 0});
    if (!printer)
        return FALSE;
    CloseHandle(hPrinter);
    std::lock_guard<std::mutex> guard(spoolerLock);
    openPrinters--;
    return TRUE;
}

extern "C" BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE, DWORD Command) {
    auto printer = FindHandleAs<PrinterObject>(hPrinter);
    Record({"SetJobW", printer ? printer->name : u"", JobId, Level, Command});
    // No job is looked up or changed; the recorded call is the only effect.
    return printer ? TRUE : FALSE;
}

// The calling thread stops impersonating the client and acts as the spooler's own account; the
// token given back remembers whom it impersonated.
extern "C" HANDLE WINAPI RevertToPrinterSelf() {
    Record({"RevertToPrinterSelf", u"", 0, 0, 0});
    auto token = std::make_shared<TokenObject>();
    // Has to be read before the next step clears the thread's impersonation.
    token->account = ThreadImpersonation();
    SetThreadImpersonation(std::nullopt);
    return AddHandle(token);
}

// Impersonates whom the token names again; the token is closed.
extern "C" BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
    Record({"ImpersonatePrinterClient", u"", 0, 0, 0});
    auto token = FindHandleAs<TokenObject>(hToken);
    if (!token)
        return FALSE;
    // The shared pointer keeps the token object alive through the closing of its handle. A handle
    // that is no token returns earlier and leaves the impersonation as it was.
    SetThreadImpersonation(token->account);
    CloseHandle(hToken);
    return TRUE;
}
