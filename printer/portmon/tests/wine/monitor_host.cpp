// VKWPMX00 under a Windows implementation, loaded and driven the way the print spooler does:
// placed in the system folder with VKWPLX00 (where the installer puts them), it refuses to load
// while the product key is missing; its two exports stand at their ordinals and its own strings
// read; with the printer tables written it loads, InitializePrintMonitor builds the port list
// from win.ini [ports] and hands over the NT 4.0 table, through which EnumPorts answers, jobs
// go to FILE: and to a file port, and DeletePort takes a port out again. The spooler gives the
// monitors it loads its router (SPOOLSS.DLL); this host stands in for the spooler, so its own
// router stands beside it. And the English language library the monitor loads from the system
// folder.
//
// Run as: vkwpmx00_host VKWPMX00.DLL VKWPLX00.DLL VKWPSE00.DLL   (Windows paths)
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../monitor_state.h"
#include "../../monitor_table.h"
#include "../printer_table_writer.h"

static_assert(sizeof(MonitorTable) == 56, "the NT 4.0 table: fourteen 32-bit entries");
static_assert(sizeof(PORT_INFO_1W) == 4 && sizeof(PORT_INFO_2W) == 20, "i686 records");

namespace {

int failures = 0;

void Check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) {
        ++failures;
    }
}

std::wstring Widen(const char *text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

typedef MonitorTableEx *(WINAPI *InitializeProc)(LPWSTR);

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

std::vector<std::wstring> ListedPorts(const MonitorTable &m, DWORD *needed1, DWORD *needed2) {
    DWORD returned = 0;
    m.pfnEnumPorts(nullptr, 2, nullptr, 0, needed2, &returned);
    m.pfnEnumPorts(nullptr, 1, nullptr, 0, needed1, &returned);
    std::vector<BYTE> buffer(*needed1);
    std::vector<std::wstring> names;
    if (!m.pfnEnumPorts(nullptr, 1, buffer.data(), *needed1, needed1, &returned))
        return names;
    const PORT_INFO_1W *info = (const PORT_INFO_1W *)buffer.data();
    for (DWORD i = 0; i < returned; i++)
        names.push_back(info[i].pName);
    return names;
}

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
        std::printf("     OpenPort: error %lu\n", GetLastError());
        return false;
    }
    DOC_INFO_1W doc = {(LPWSTR)L"Receipt", (LPWSTR)outputFile, (LPWSTR)L"RAW"};
    bool ok = m.pfnStartDocPort(h, (LPWSTR)kPrinter, 1, 1, (LPBYTE)&doc) != FALSE;
    if (!ok)
        std::printf("     StartDocPort: error %lu\n", GetLastError());
    DWORD written = 0;
    if (ok &&
        (!m.pfnWritePort(h, (LPBYTE)data.data(), (DWORD)data.size(), &written) || written != data.size())) {
        std::printf("     WritePort: error %lu, %lu written\n", GetLastError(), written);
        ok = false;
    }
    ok = m.pfnEndDocPort(h) && ok;
    ok = m.pfnClosePort(h) && ok;
    return ok;
}

// Everything the spooler does with the loaded library.
void DriveMonitor(HMODULE module) {
    InitializeProc initialize = (InitializeProc)(void *)GetProcAddress(module, "InitializePrintMonitor");
    MonitorTableEx *table =
        initialize ? initialize((LPWSTR)L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port")
                   : nullptr;
    Check(table != nullptr, "InitializePrintMonitor returns the table");
    if (table == nullptr)
        return;
    Check(table->dwMonitorSize == 56, "the table's size is the NT 4.0 one, 56 bytes");
    const MonitorTable &m = table->Monitor;
    Check(m.pfnOpenPortEx == nullptr, "no OpenPortEx");

    const std::wstring filePort = L"C:\\vorta-host.prn";
    DWORD needed1 = 0, needed2 = 0;
    std::vector<std::wstring> ports = ListedPorts(m, &needed1, &needed2);
    Check(ports.size() == 2 && ports[0] == L"FILE:" && ports[1] == filePort,
          "EnumPorts lists [ports] without the network ports");
    DWORD names = (5 + 1) + (DWORD)filePort.size() + 1;
    Check(needed1 == 2 * 4 + names * 2, "EnumPorts level 1 asks 4 bytes a port and its name");
    Check(needed2 == 2 * 20 + (names + 2 * (10 + 1 + 13 + 1)) * 2,
          "EnumPorts level 2 asks 20 bytes a port, its name, Local Port and Local Monitor");

    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring output = std::wstring(temp) + L"vorta-host-job.prn";
    DeleteFileW(output.c_str());
    const std::string receipt = "VORTA host receipt\r\n";
    Check(Job(m, L"FILE:", output.c_str(), receipt) && ReadFileBytes(output) == receipt,
          "a job to FILE: lands in the spooler's output file");
    DeleteFileW(filePort.c_str());
    Check(Job(m, filePort.c_str(), nullptr, "file port\r\n") && ReadFileBytes(filePort) == "file port\r\n",
          "a job to a file port lands in that file");
    DWORD after1 = 0, after2 = 0;
    Check(ListedPorts(m, &after1, &after2).size() == 2 && after1 == needed1,
          "the jobs leave no record behind");
    DeleteFileW(output.c_str());
    DeleteFileW(filePort.c_str());

    SetLastError(0);
    Check(!m.pfnDeletePort(nullptr, nullptr, nullptr) && GetLastError() == ERROR_INVALID_PARAMETER,
          "DeletePort without a name: ERROR_INVALID_PARAMETER");
    WCHAR value[8];
    Check(m.pfnDeletePort(nullptr, nullptr, (LPWSTR)filePort.c_str()) &&
              ListedPorts(m, &after1, &after2).size() == 1 &&
              GetProfileStringW(L"ports", filePort.c_str(), L"gone", value, 8) == 4,
          "DeletePort takes the file port out of the list and win.ini [ports]");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vkwpmx00_host VKWPMX00.DLL VKWPLX00.DLL VKWPSE00.DLL\n");
        return 2;
    }
    WCHAR system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring monitor = std::wstring(system) + L"\\VKWPMX00.DLL";
    const std::wstring names = std::wstring(system) + L"\\VKWPLX00.DLL";
    if (!CopyFileW(Widen(argv[1]).c_str(), monitor.c_str(), FALSE) ||
        !CopyFileW(Widen(argv[2]).c_str(), names.c_str(), FALSE)) {
        std::printf("FAIL cannot place VKWPMX00.DLL and VKWPLX00.DLL in the system folder\n");
        return 1;
    }

    // Loaded with its entry point run: every import resolves, and with no printer tables in
    // the registry the entry point refuses (a missing import would fail with 126 or 127).
    DeleteProductKey();
    SetLastError(0);
    HMODULE loaded = LoadLibraryW(monitor.c_str());
    DWORD error = GetLastError();
    if (loaded) {
        FreeLibrary(loaded);
    }
    std::printf("     LoadLibrary: %s, error %lu\n", loaded ? "loaded" : "refused", error);
    Check(!loaded && error == ERROR_DLL_INIT_FAILED, "refuses to load without its printer tables");

    // Mapped without running it: the exports the spooler looks up.
    HMODULE mapped = LoadLibraryExW(monitor.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    Check(mapped != nullptr, "maps without running its entry point");
    if (mapped) {
        FARPROC init = GetProcAddress(mapped, "InitializePrintMonitor");
        FARPROC entry = GetProcAddress(mapped, "DllEntryPoint");
        Check(init != nullptr && init == GetProcAddress(mapped, MAKEINTRESOURCEA(2)),
              "InitializePrintMonitor is export 2");
        Check(entry != nullptr && entry == GetProcAddress(mapped, MAKEINTRESOURCEA(1)),
              "DllEntryPoint is export 1");
        Check(GetProcAddress(mapped, "EnumPorts") == nullptr, "nothing else is exported by name");
        FreeLibrary(mapped);
    }

    // As a data module: the names the spooler shows.
    HMODULE data = LoadLibraryExW(monitor.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(data != nullptr, "loads as a data module");
    if (data) {
        WCHAR text[64];
        Check(LoadStringW(data, 300, text, 64) == 10 && std::wstring(text) == L"Local Port", "string 300");
        Check(LoadStringW(data, 307, text, 64) == 13 && std::wstring(text) == L"Local Monitor", "string 307");
        FreeLibrary(data);
    }

    // With the installer's registry values, a printer and win.ini [ports], as the spooler has it.
    Check(WriteProductKey(), "the product key written");
    Check(MakePrinter(), "a printer for the jobs");
    WriteProfileStringW(L"ports", nullptr, nullptr);
    for (const WCHAR *port : {L"Ne01:", L"FILE:", L"NE-2:", L"C:\\vorta-host.prn"})
        WriteProfileStringW(L"ports", port, L"");
    HMODULE module = LoadLibraryW(monitor.c_str());
    if (module == nullptr)
        std::printf("     LoadLibrary: refused, error %lu\n", GetLastError());
    Check(module != nullptr, "loads with its printer tables");
    if (module) {
        DriveMonitor(module);
        FreeLibrary(module);
    }
    WriteProfileStringW(L"ports", nullptr, nullptr);
    DeleteProductKey();

    // The language library, placed and loaded the way the monitor finds it.
    const std::wstring language = std::wstring(system) + L"\\VKWPSE00.DLL";
    Check(CopyFileW(Widen(argv[3]).c_str(), language.c_str(), FALSE) != FALSE, "VKWPSE00.DLL placed");
    HMODULE texts = LoadLibraryW(language.c_str());
    Check(texts != nullptr, "VKWPSE00.DLL loads (no code, no entry point)");
    if (texts) {
        const WORD portName = 200, printToFile = 400, sheetCaption = 1;
        Check(FindResourceW(texts, MAKEINTRESOURCEW(portName), MAKEINTRESOURCEW(5)) != nullptr,
              "its port-name dialog template");
        Check(FindResourceW(texts, MAKEINTRESOURCEW(printToFile), MAKEINTRESOURCEW(5)) != nullptr,
              "its print-to-file dialog template");
        WCHAR text[80];
        Check(LoadStringW(texts, sheetCaption, text, 80) > 0, "its sheet caption");
        FreeLibrary(texts);
    }
    DeleteFileW(language.c_str());
    DeleteFileW(monitor.c_str());
    DeleteFileW(names.c_str());
    std::printf("VKWPMX00: %d failing\n", failures);
    return failures == 0 ? 0 : 1;
}
