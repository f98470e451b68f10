#include "monitor_fixture.h"

#include <fstream>
#include <iterator>

#include "port_list.h"

std::vector<TableRecord> ProductLineTable() {
    return {{"VORTA", "YV-8", 0}, {"VORTA", "YV-2", 0}};
}
std::vector<TableRecord> GeneralTable() {
    return {{"EPSON", "TM-T", 1}, {"Star", "SP", 0}, {"Citizen", "", 1}};
}

std::u16string U(const char *text) {
    return std::u16string(text, text + strlen(text));
}

std::string ReadHostFile(const std::u16string &windowsPath) {
    std::ifstream in(winapi_sim::HostPath(windowsPath), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ExpectDialogHelp(DWORD context, size_t contextCalls) {
    auto help = winapi_sim::HelpCalls();
    ASSERT_EQ(help.size(), contextCalls + 1);
    for (size_t i = 0; i < help.size(); i++) {
        EXPECT_EQ(help[i].file, u"WINDOWS.HLP>proc4");
        EXPECT_EQ(help[i].command, i < contextCalls ? (UINT)HELP_CONTEXT : (UINT)HELP_QUIT);
        if (i < contextCalls) {
            EXPECT_EQ(help[i].data, context);
        }
    }
}

void MonitorTest::SetUp() {
    winapi_sim::ResetDevices();
    winapi_sim::ResetUser();
    winapi_sim::ClearSpoolerCalls();
    winapi_sim::FailOpenPrinter(false);
    winapi_sim::SetTickCount(100000);
    driver_ = winapi_sim::InstallLptIoDriver();
    for (int i = 0; i < 3; i++) {
        std::u16string n = U(std::to_string(i).c_str());
        std::u16string dos = u"LPT" + U(std::to_string(i + 1).c_str());
        lpt_[i] = winapi_sim::AddPort(u"\\Device\\ParallelPort" + n, winapi_sim::SimPort::Parallel);
        pipes_[i] = winapi_sim::AddPort(u"\\Device\\NamedPipe\\Spooler\\" + dos, winapi_sim::SimPort::Pipe);
        winapi_sim::SetDosDevice(dos,
                                 {u"\\Device\\NamedPipe\\Spooler\\" + dos, u"\\Device\\ParallelPort" + n});
    }
    com1_ = winapi_sim::AddPort(u"\\Device\\Serial0", winapi_sim::SimPort::Serial);
    winapi_sim::SetDosDevice(u"COM1", {u"\\Device\\Serial0"});
    PutTable(u"PrtConfYV", ProductLineTable());
    PutTable(u"PrtConf", GeneralTable());
    WriteProfileStringW(WSTR("ports"), WSTR("COM1:"), WSTR("9600,n,8,1"));
    WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("90"));
    winapi_sim::SetProcessAccount(winapi_sim::Account::System);
    winapi_sim::SetPrinterClient(winapi_sim::Account::Administrator);
}

void MonitorTest::TearDown() {
    if (attached_)
        MonitorProcessDetach();
    winapi_sim::RemoveLptIoDriver();
    winapi_sim::ResetDevices();
}

static HKEY ProductKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MONITOR_PRODUCT_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void MonitorTest::PutBlob(const std::u16string &value, const std::vector<uint8_t> &blob) {
    HKEY key = ProductKey();
    RegSetValueExW(key, (LPCWSTR)value.c_str(), 0, REG_BINARY, blob.data(), (DWORD)blob.size());
    RegCloseKey(key);
}

void MonitorTest::PutTable(const std::u16string &value, const std::vector<TableRecord> &records) {
    PutBlob(value, MakeConfigBlob(records));
}

void MonitorTest::PutDword(const std::u16string &value, DWORD data) {
    HKEY key = ProductKey();
    RegSetValueExW(key, (LPCWSTR)value.c_str(), 0, REG_DWORD, (const BYTE *)&data, sizeof(data));
    RegCloseKey(key);
}

void MonitorTest::DeleteValue(const std::u16string &value) {
    HKEY key = ProductKey();
    RegDeleteValueW(key, (LPCWSTR)value.c_str());
    RegCloseKey(key);
}

bool MonitorTest::Attach() {
    // The spooler loads the monitor in its own context.
    winapi_sim::ActAs spooler(winapi_sim::Account::System);
    if (!MonitorProcessAttach(nullptr))
        return false;
    attached_ = true;
    EnterPortListLock();
    for (const char16_t *name : {u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:"})
        AddPortEntry((LPCWSTR)name);
    LeavePortListLock();
    return true;
}

HANDLE MonitorTest::Open(const std::u16string &port) {
    HANDLE h = nullptr;
    std::u16string name = port;
    if (!OpenPort((LPWSTR)name.data(), &h))
        return nullptr;
    return h;
}

BOOL MonitorTest::Start(HANDLE h, LPWSTR outputFile, DWORD jobId) {
    DOC_INFO_1W doc = {(LPWSTR)WSTR("Receipt"), outputFile, (LPWSTR)WSTR("RAW")};
    std::u16string printer = u"VORTA YV-80";
    return StartDocPort(h, (LPWSTR)printer.data(), jobId, 1, (LPBYTE)&doc);
}

BOOL MonitorTest::Write(HANDLE h, const std::string &data, DWORD *written) {
    return WritePort(h, (LPBYTE)data.data(), (DWORD)data.size(), written);
}

MonitorTest::JobResult MonitorTest::PrintJob(const std::u16string &port, const std::string &data,
                                             size_t chunk, LPWSTR outputFile) {
    JobResult r;
    HANDLE h = Open(port);
    if (!h) {
        r.error = GetLastError();
        return r;
    }
    r.opened = true;
    if (!Start(h, outputFile)) {
        r.error = GetLastError();
        ClosePort(h);
        return r;
    }
    r.started = true;
    r.wrote = true;
    size_t pos = 0;
    int stalls = 0;
    while (pos < data.size()) {
        size_t n = std::min(chunk, data.size() - pos);
        DWORD written = 0;
        if (!WritePort(h, (LPBYTE)data.data() + pos, (DWORD)n, &written)) {
            r.wrote = false;
            r.error = GetLastError();
            break;
        }
        if (written == 0 && ++stalls > 3)
            break;
        pos += written;
        r.written += written;
    }
    EXPECT_TRUE(EndDocPort(h));
    EXPECT_TRUE(ClosePort(h));
    return r;
}
