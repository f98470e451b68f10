// Windows build: loads VKWPMX00.DLL as the print spooler does and drives it through the table it
// hands over, on a real Win32 implementation (run under wine by the Windows checks). The
// modules it loads stand beside this program. Exit code 0 when everything behaved; each fault
// is printed.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../monitor_state.h"
#include "../../monitor_table.h"
#include "../printer_table_writer.h"

static_assert(sizeof(MonitorTable) == 56, "the NT 4.0 table: fourteen 32-bit entries");
// Both sizes enter the byte counts main expects from EnumPorts: one pointer at level 1, three
// pointers and two DWORDs at level 2.
static_assert(sizeof(PORT_INFO_1W) == 4 && sizeof(PORT_INFO_2W) == 20, "i686 records");

namespace {

int failures = 0;

void Fail(const char *what, DWORD detail = 0) {
    std::fprintf(stderr, "FAIL: %s (%lu)\n", what, (unsigned long)detail);
    failures++;
}

// The detail is evaluated only when the condition fails, and after it, so a GetLastError() passed
// here reads the error as the condition left it.
#define CHECK(condition, detail)                                                                             \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            Fail(#condition, (DWORD)(detail));                                                               \
    } while (0)

typedef MonitorTableEx *(WINAPI *InitializeProc)(LPWSTR);

// The result keeps its trailing backslash so a file name can be appended directly. Without a
// backslash in the path, npos + 1 wraps to 0 and the folder is empty.
std::wstring HostFolder() {
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// RegDeleteKeyW fails on a key that still has subkeys; with the values deleted first, none of
// these four remains even then. A missing key or value is passed over.
void DeleteProductKey() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        for (const WCHAR *value : {L"PrtConf", L"PrtConfYV", L"PortAllocTOut", L"GetPrtIDTime"})
            RegDeleteValueW(key, value);
        RegCloseKey(key);
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY);
}

// What the installer writes: both printer tables and the two timing values.
bool WriteProductKey() {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    std::vector<uint8_t> general = MakeConfigBlob({{"EPSON", "TM-T", 1}, {"Star", "SP", 0}});
    std::vector<uint8_t> productLine = MakeConfigBlob({{"VORTA", "YV-8", 0}});
    DWORD allocTimeout = 0xFFFFFFFF, idTime = 1;
    bool ok = RegSetValueExW(key, L"PrtConf", 0, REG_BINARY, general.data(), (DWORD)general.size()) == 0 &&
              RegSetValueExW(key, L"PrtConfYV", 0, REG_BINARY, productLine.data(),
                             (DWORD)productLine.size()) == 0 &&
              RegSetValueExW(key, L"PortAllocTOut", 0, REG_DWORD, (const BYTE *)&allocTimeout,
                             sizeof(DWORD)) == 0 &&
              RegSetValueExW(key, L"GetPrtIDTime", 0, REG_DWORD, (const BYTE *)&idTime, sizeof(DWORD)) == 0;
    RegCloseKey(key);
    return ok;
}

// A printer for the jobs: the monitor opens the printer it is given at the start of every job.
const WCHAR kPrinter[] = L"VORTA Host Printer";
bool MakePrinter() {
    HANDLE h = nullptr;
    if (OpenPrinterW((LPWSTR)kPrinter, &h, nullptr)) {
        ClosePrinter(h);
        return true;
    }
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = (LPWSTR)L"VORTA Host Driver";
    driver.pDriverPath = (LPWSTR)L"wineps.drv";
    driver.pDataFile = (LPWSTR)L"wineps.drv";
    driver.pConfigFile = (LPWSTR)L"wineps.drv";
    // The result is not looked at: without the driver AddPrinterW fails below, and that is what
    // gets reported.
    AddPrinterDriverW(nullptr, 3, (LPBYTE)&driver);
    PRINTER_INFO_2W printer = {};
    printer.pPrinterName = (LPWSTR)kPrinter;
    printer.pPortName = (LPWSTR)L"FILE:";
    printer.pDriverName = driver.pName;
    printer.pPrintProcessor = (LPWSTR)L"WinPrint";
    printer.pDatatype = (LPWSTR)L"RAW";
    h = AddPrinterW(nullptr, 2, (LPBYTE)&printer);
    if (h == nullptr)
        return false;
    ClosePrinter(h);
    return true;
}

// Asks for the level 2 and level 1 sizes with no buffer, then fetches level 1 for real. Only the
// last call's result is checked, as the sizing calls are expected to fail and just fill in the
// needed counts.
std::vector<std::wstring> ListedPorts(const MonitorTable &m, DWORD *needed1, DWORD *needed2) {
    DWORD returned = 0;
    m.pfnEnumPorts(nullptr, 2, nullptr, 0, needed2, &returned);
    m.pfnEnumPorts(nullptr, 1, nullptr, 0, needed1, &returned);
    std::vector<BYTE> buffer(*needed1);
    std::vector<std::wstring> names;
    if (!m.pfnEnumPorts(nullptr, 1, buffer.data(), *needed1, needed1, &returned)) {
        Fail("EnumPorts level 1", GetLastError());
        return names;
    }
    // The pName pointers lead into buffer, so the names are copied into strings before it is
    // freed.
    const PORT_INFO_1W *info = (const PORT_INFO_1W *)buffer.data();
    for (DWORD i = 0; i < returned; i++)
        names.push_back(info[i].pName);
    return names;
}

// Returns at most 256 bytes, enough for the short texts the jobs write. A file that cannot be
// opened gives a text no job writes, so the comparison in main fails.
std::string ReadFileBytes(const std::wstring &path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[256];
    DWORD got = 0;
    ReadFile(f, buffer, sizeof(buffer), &got, nullptr);
    CloseHandle(f);
    return std::string(buffer, got);
}

// OpenPort, StartDocPort, WritePort, EndDocPort, ClosePort, as the spooler runs a job.
bool Job(const MonitorTable &m, const WCHAR *port, const WCHAR *outputFile, const std::string &data) {
    HANDLE h = nullptr;
    if (!m.pfnOpenPort((LPWSTR)port, &h)) {
        Fail("OpenPort", GetLastError());
        return false;
    }
    DOC_INFO_1W doc = {(LPWSTR)L"Receipt", (LPWSTR)outputFile, (LPWSTR)L"RAW"};
    bool ok = m.pfnStartDocPort(h, (LPWSTR)kPrinter, 1, 1, (LPBYTE)&doc) != FALSE;
    if (!ok)
        Fail("StartDocPort", GetLastError());
    DWORD written = 0;
    // A write that reports success but takes fewer bytes also counts as a fault.
    if (ok &&
        (!m.pfnWritePort(h, (LPBYTE)data.data(), (DWORD)data.size(), &written) || written != data.size())) {
        Fail("WritePort", GetLastError());
        ok = false;
    }
    // Failures from here on are counted but leave ok as it is, so main still compares the output
    // file.
    if (ok && !m.pfnEndDocPort(h))
        Fail("EndDocPort");
    // Runs for every port that was opened, also when the job failed on the way, so that the handle
    // is given back.
    if (!m.pfnClosePort(h))
        Fail("ClosePort");
    return ok;
}

} // namespace

int main() {
    std::wstring folder = HostFolder();
    std::wstring library = folder + L"VKWPMX00.DLL";

    // Without the product key the library refuses to load.
    DeleteProductKey();
    HMODULE refused = LoadLibraryW(library.c_str());
    CHECK(refused == nullptr, GetLastError());
    if (refused != nullptr)
        FreeLibrary(refused);

    CHECK(WriteProductKey(), GetLastError());
    CHECK(MakePrinter(), GetLastError());
    std::wstring filePort = L"C:\\vorta-host.prn";
    // A null key name removes the whole section, so ports left by earlier runs cannot upset the
    // exact list expected below.
    WriteProfileStringW(L"ports", nullptr, nullptr);
    // Four entries go in and two are expected back: Ne01: and NE-2: must be left out of the list.
    for (const WCHAR *port : {L"Ne01:", L"FILE:", L"NE-2:", filePort.c_str()})
        WriteProfileStringW(L"ports", port, L"");

    HMODULE module = LoadLibraryW(library.c_str());
    if (module == nullptr) {
        Fail("LoadLibraryW VKWPMX00.DLL", GetLastError());
        return 1;
    }
    CHECK(GetProcAddress(module, "DllEntryPoint") != nullptr, 0);
    CHECK(GetProcAddress(module, "EnumPorts") == nullptr, 0);
    InitializeProc initialize = (InitializeProc)(void *)GetProcAddress(module, "InitializePrintMonitor");
    MonitorTableEx *table =
        initialize ? initialize((LPWSTR)L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port")
                   : nullptr;
    if (table == nullptr) {
        Fail("InitializePrintMonitor", GetLastError());
        return 1;
    }
    CHECK(table->dwMonitorSize == 56, table->dwMonitorSize);
    const MonitorTable &m = table->Monitor;
    CHECK(m.pfnOpenPortEx == nullptr, 0);

    DWORD needed1 = 0, needed2 = 0;
    std::vector<std::wstring> ports = ListedPorts(m, &needed1, &needed2);
    CHECK(ports.size() == 2 && ports[0] == L"FILE:" && ports[1] == filePort, ports.size());
    // Characters with their terminators: 6 for FILE: and 17 + 1 for the file port, 24 in all.
    // Level 1 then needs 2 * 4 + 24 * 2 = 56 bytes. Level 2 adds strings of 10 and 13 characters
    // for each port: 2 * 20 + (24 + 50) * 2 = 188.
    DWORD names = (5 + 1) + (DWORD)filePort.size() + 1;
    CHECK(needed1 == 2 * 4 + names * 2, needed1);
    CHECK(needed2 == 2 * 20 + (names + 2 * (10 + 1 + 13 + 1)) * 2, needed2);

    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring output = std::wstring(temp) + L"vorta-host-job.prn";
    // An old file could let the comparison pass without the job having written anything.
    DeleteFileW(output.c_str());
    std::string receipt = "VORTA host receipt\r\n";
    if (Job(m, L"FILE:", output.c_str(), receipt))
        CHECK(ReadFileBytes(output) == receipt, 0);
    DeleteFileW(filePort.c_str());
    // With no output file in the document, the port's own name is the path written to.
    if (Job(m, filePort.c_str(), nullptr, "file port\r\n"))
        CHECK(ReadFileBytes(filePort) == "file port\r\n", 0);
    // The jobs must leave the port list as it was, in count and in level 1 bytes.
    DWORD after1 = 0, after2 = 0;
    CHECK(ListedPorts(m, &after1, &after2).size() == 2 && after1 == needed1, after1);

    FreeLibrary(module);
    DeleteFileW(output.c_str());
    DeleteFileW(filePort.c_str());
    if (failures == 0)
        std::printf("VKWPMX00.DLL behaved as the spooler expects\n");
    return failures == 0 ? 0 : 1;
}
