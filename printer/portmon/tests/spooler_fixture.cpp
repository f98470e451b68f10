/*
 * Prepares a simulated machine with the monitor registered, loads the library and runs port
 * listings and jobs through the function table it returned. SetUp does not load anything, so a
 * test can change the registry or win.ini first and then call Load. ListedPorts and SpoolJob reach
 * the table through loaded_ and need a Load that returned true.
 */
#include "spooler_fixture.h"

void SpoolerTest::SetUp() {
    MonitorTest::SetUp();
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPMX00.DLL", VKWPMX00_PATH);
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
    winapi_sim::InstallModule(u"C:\\WINNT\\system32\\ports.cpl", PORTSCPL_PATH);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port"), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string driver = u"Vkwpmx00.DLL";
    RegSetValueExW(key, WSTR("Driver"), 0, REG_SZ, (const BYTE *)driver.c_str(),
                   (DWORD)((driver.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    SetWinIniPorts({u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:", u"FILE:"});
    winapi_sim::SetSpoolerPorts({u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:", u"FILE:"});
}

void SpoolerTest::TearDown() {
    Unload();
    MonitorTest::TearDown();
}

void SpoolerTest::SetWinIniPorts(const std::vector<std::u16string> &ports) {
    // A null key deletes the whole section. In the loop the empty string still creates a key,
    // where a null value would delete it.
    WriteProfileStringW(WSTR("ports"), nullptr, nullptr);
    for (const std::u16string &p : ports) {
        std::u16string value = p == u"COM1:" ? u"9600,n,8,1" : u"";
        WriteProfileStringW(WSTR("ports"), (LPCWSTR)p.c_str(), (LPCWSTR)value.c_str());
    }
}

bool SpoolerTest::Load() {
    Unload();
    loaded_ = winapi_sim::LoadPortMonitor(u"Local Port");
    return loaded_.table != nullptr;
}

void SpoolerTest::Unload() {
    winapi_sim::UnloadPortMonitor(loaded_);
}

std::vector<std::u16string> SpoolerTest::ListedPorts() {
    DWORD needed = 0, returned = 0;
    std::vector<std::u16string> names;
    // Without a buffer the call can succeed only when there is nothing to list, so success here
    // means an empty list.
    if (M().pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned))
        return names;
    std::vector<BYTE> buffer(needed);
    if (!M().pfnEnumPorts(nullptr, 1, buffer.data(), needed, &needed, &returned)) {
        ADD_FAILURE() << "EnumPorts failed with " << GetLastError();
        return names;
    }
    const PORT_INFO_1W *info = (const PORT_INFO_1W *)buffer.data();
    for (DWORD i = 0; i < returned; i++)
        names.push_back((const char16_t *)info[i].pName);
    return names;
}

std::vector<std::u16string> SpoolerTest::WinIniPorts() {
    WCHAR keys[4096];
    DWORD n = GetProfileStringW(WSTR("ports"), nullptr, WSTR(""), keys, 4096);
    std::vector<std::u16string> names;
    // The key names lie one after another, each with its terminator: LPT1: at 0 puts the next one
    // at 6.
    for (DWORD i = 0; i < n; i += (DWORD)names.back().size() + 1)
        names.push_back((const char16_t *)keys + i);
    return names;
}

MonitorTest::JobResult SpoolerTest::SpoolJob(const std::u16string &port, const std::string &data,
                                             LPWSTR outputFile) {
    JobResult r;
    std::u16string name = port;
    HANDLE h = nullptr;
    if (!M().pfnOpenPort((LPWSTR)name.data(), &h)) {
        r.error = GetLastError();
        return r;
    }
    r.opened = true;
    DOC_INFO_1W doc = {(LPWSTR)WSTR("Receipt"), outputFile, (LPWSTR)WSTR("RAW")};
    std::u16string printer = u"VORTA YV-80";
    if (!M().pfnStartDocPort(h, (LPWSTR)printer.data(), 7, 1, (LPBYTE)&doc)) {
        r.error = GetLastError();
        // The error is read before ClosePort, which could replace it; no document was started, so
        // EndDocPort is left out.
        M().pfnClosePort(h);
        return r;
    }
    r.started = true;
    // Set before the loop so that a job with no data counts as written.
    r.wrote = true;
    size_t pos = 0;
    while (pos < data.size()) {
        DWORD n = (DWORD)std::min<size_t>(4096, data.size() - pos), written = 0;
        // A success that wrote 0 bytes stops the job too, or the loop would never advance.
        if (!M().pfnWritePort(h, (LPBYTE)data.data() + pos, n, &written) || written == 0) {
            r.wrote = false;
            r.error = GetLastError();
            break;
        }
        pos += written;
        r.written += written;
    }
    EXPECT_TRUE(M().pfnEndDocPort(h));
    EXPECT_TRUE(M().pfnClosePort(h));
    return r;
}
