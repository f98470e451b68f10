// The registry, win.ini, DOS device names, files, serial settings and semaphores of the
// simulated machine, with the Windows behaviour the programs rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <winapi_sim.h>
#include <winapi_sim_devices.h>

namespace {

std::u16string Str(LPCWSTR s) {
    return std::u16string((const char16_t *)s);
}

TEST(Registry, KeysIgnoreCaseAndValuesKeepTheirType) {
    winapi_sim::ScopedRoot root;
    HKEY key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta\\Test"), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    DWORD v = 42;
    ASSERT_EQ(RegSetValueExW(key, WSTR("Count"), 0, REG_DWORD, (const BYTE *)&v, sizeof(v)), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("software\\VORTA\\test"), 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    DWORD type = 0, got = 0, size = sizeof(got);
    EXPECT_EQ(RegQueryValueExW(key, WSTR("COUNT"), nullptr, &type, (LPBYTE)&got, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(got, 42u);
    BYTE small[2];
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Count"), nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Missing"), nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExW(key, WSTR("Count"), 0, REG_DWORD, (const BYTE *)&v, 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    HKEY parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE"), 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, WSTR("Vorta")), ERROR_ACCESS_DENIED); // it has a subkey
    EXPECT_EQ(RegDeleteKeyW(parent, WSTR("Vorta\\Test")), ERROR_SUCCESS);
    RegCloseKey(parent);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Vorta\\Test"), 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST(Profiles, WinIniSectionsKeysAndLists) {
    winapi_sim::ScopedRoot root;
    EXPECT_TRUE(WriteProfileStringW(WSTR("Ports"), WSTR("COM1:"), WSTR("9600,n,8,1")));
    EXPECT_TRUE(WriteProfileStringW(WSTR("ports"), WSTR("LPT1:"), WSTR("")));
    WCHAR buffer[64];
    EXPECT_EQ(GetProfileStringW(WSTR("PORTS"), WSTR("com1:"), WSTR("x"), buffer, 64), 10u);
    EXPECT_EQ(Str(buffer), u"9600,n,8,1");
    EXPECT_EQ(GetProfileStringW(WSTR("ports"), WSTR("COM2:"), WSTR("none"), buffer, 64), 4u);
    EXPECT_EQ(GetProfileStringW(WSTR("ports"), WSTR("COM1:"), WSTR(""), buffer, 5), 4u); // cut to fit
    EXPECT_EQ(Str(buffer), u"9600");

    // The key list: each name terminated, one more terminator; too small a buffer gives size - 2.
    DWORD n = GetProfileStringW(WSTR("ports"), nullptr, WSTR(""), buffer, 64);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(std::u16string((const char16_t *)buffer, 13), std::u16string(u"COM1:\0LPT1:\0", 12) + u'\0');
    EXPECT_EQ(GetProfileStringW(WSTR("ports"), nullptr, WSTR(""), buffer, 8), 6u);

    EXPECT_EQ(GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 45), 45u);
    WriteProfileStringW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), WSTR("90"));
    EXPECT_EQ(GetProfileIntW(WSTR("windows"), WSTR("TransmissionRetryTimeout"), 45), 90u);

    EXPECT_TRUE(WriteProfileStringW(WSTR("ports"), WSTR("COM1:"), nullptr));
    EXPECT_EQ(GetProfileStringW(WSTR("ports"), WSTR("COM1:"), WSTR("gone"), buffer, 64), 4u);
}

TEST(DosDevices, NewestDefinitionFirstAndRemovedFirst) {
    winapi_sim::ResetDevices();
    EXPECT_TRUE(
        DefineDosDeviceW(DDD_RAW_TARGET_PATH, WSTR("NONSPOOLED_LPT1"), WSTR("\\Device\\ParallelPort0")));
    EXPECT_TRUE(DefineDosDeviceW(DDD_RAW_TARGET_PATH, WSTR("nonspooled_lpt1"), WSTR("\\Device\\Other")));
    WCHAR list[64];
    DWORD n = QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 64);
    EXPECT_EQ(std::u16string((const char16_t *)list, n),
              std::u16string(u"\\Device\\Other\0\\Device\\ParallelPort0\0\0", 37));
    EXPECT_EQ(QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 10), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(DefineDosDeviceW(DDD_REMOVE_DEFINITION, WSTR("NONSPOOLED_LPT1"), nullptr));
    n = QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 64);
    EXPECT_EQ(Str(list), u"\\Device\\ParallelPort0");
    EXPECT_TRUE(DefineDosDeviceW(DDD_REMOVE_DEFINITION, WSTR("NONSPOOLED_LPT1"), nullptr));
    EXPECT_EQ(QueryDosDeviceW(WSTR("NONSPOOLED_LPT1"), list, 64), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(Files, OpenAlwaysReportsAnExistingFileAndEndOfFileTruncates) {
    winapi_sim::ScopedRoot root;
    winapi_sim::PutFile(u"C:\\out\\job.prn", "0123456789");
    HANDLE h = CreateFileW(WSTR("C:\\OUT\\job.prn"), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 2u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(CreateFileW(WSTR("C:\\nowhere\\x.prn"), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST(Comm, BuildCommDcbReadsTheModeForm) {
    struct Case {
        const char16_t *text;
        BOOL ok;
        DWORD baud;
        BYTE parity, bits, stop;
        bool xon, hardware;
    } cases[] = {
        {u"9600,n,8,1", TRUE, 9600, NOPARITY, 8, ONESTOPBIT, false, false},
        {u"19200,E,7,2,x", TRUE, 19200, EVENPARITY, 7, TWOSTOPBITS, true, false},
        {u"4800,o,8,1.5,p", TRUE, 4800, ODDPARITY, 8, ONE5STOPBITS, false, true},
        {u"9600,n,8,1, ", TRUE, 9600, NOPARITY, 8, ONESTOPBIT, false, false},
        {u"9600,q,8,1", FALSE, 0, 0, 0, 0, false, false},
        {u"9600,n,9,1", FALSE, 0, 0, 0, 0, false, false},
        {u"", FALSE, 0, 0, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        DCB dcb = {};
        EXPECT_EQ(BuildCommDCBW((LPCWSTR)c.text, &dcb), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(dcb.BaudRate, c.baud);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.ByteSize, c.bits);
        EXPECT_EQ(dcb.StopBits, c.stop);
        EXPECT_EQ((bool)dcb.fOutX, c.xon);
        EXPECT_EQ((bool)dcb.fOutxCtsFlow, c.hardware);
    }
}

TEST(Semaphores, NamedSemaphoresAreSharedAndTimeOut) {
    HANDLE a = CreateSemaphoreW(nullptr, 1, 1, WSTR("TestSem"));
    ASSERT_NE(a, nullptr);
    HANDLE b = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, WSTR("testsem"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 10), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(b, 1, nullptr));
    EXPECT_FALSE(ReleaseSemaphore(b, 1, nullptr)); // above its maximum
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_FALSE(winapi_sim::SemaphoreExists(u"TestSem"));
    EXPECT_EQ(OpenSemaphoreW(SYNCHRONIZE, FALSE, WSTR("TestSem")), nullptr);
}

} // namespace
