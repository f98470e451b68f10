// EnumPorts, AddPortEx and DeletePort through the table the spooler got.
#include "spooler_fixture.h"

#include <winapi_sim_faults.h>

#include <functional>

namespace {

// Counts characters without the terminator, so the size sums below add 1 for each text and then
// double for UTF-16.
DWORD Chars(const char16_t *text) {
    return (DWORD)std::char_traits<char16_t>::length(text);
}

// Asks in three steps at each level: no buffer, a buffer one byte short, and one of exactly the
// needed size.
TEST_F(SpoolerTest, EnumPortsSizesComeFromTheRecordsAndTheirTexts) {
    SetWinIniPorts({u"LPT1:", u"C:\\out.prn"});
    ASSERT_TRUE(Load());
    // The texts take (5 + 1 + 10 + 1) × 2 = 34 bytes; with two 4-byte records on i686 that makes
    // 42.
    const DWORD level1 = sizeof(PORT_INFO_1W) * 2 + (Chars(u"LPT1:") + 1 + Chars(u"C:\\out.prn") + 1) * 2;
    // Each level-2 record also carries "Local Monitor" and "Local Port": for LPT1: alone that is
    // (5 + 10 + 13 + 3) × 2 + 20 = 82 bytes on i686.
    const DWORD texts2 = (Chars(u"Local Port") + 1 + Chars(u"Local Monitor") + 1) * 2;
    // The fixed texts take (10 + 1 + 13 + 1) × 2 = 50 bytes and are counted once per record, not
    // shared. On i686 the total is 2 × 20 + 34 + 2 × 50 = 174.
    const DWORD level2 =
        sizeof(PORT_INFO_2W) * 2 + (Chars(u"LPT1:") + 1 + Chars(u"C:\\out.prn") + 1) * 2 + 2 * texts2;

    for (DWORD level : {1u, 2u}) {
        SCOPED_TRACE(level);
        const DWORD expected = level == 1 ? level1 : level2;
        // 77 is a marker: it must survive both refused calls, which shows that the count is
        // written only on success.
        DWORD needed = 0, returned = 77;
        SetLastError(0);
        EXPECT_FALSE(M().pfnEnumPorts(nullptr, level, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(needed, expected);
        std::vector<BYTE> buffer(expected);
        // One byte short: the needed size again, nothing filled, the count untouched.
        EXPECT_FALSE(M().pfnEnumPorts(nullptr, level, buffer.data(), expected - 1, &needed, &returned));
        // 122 is ERROR_INSUFFICIENT_BUFFER, the same answer as for the missing buffer.
        EXPECT_EQ(GetLastError(), 122u);
        EXPECT_EQ(needed, expected);
        EXPECT_EQ(returned, 77u);

        ASSERT_TRUE(M().pfnEnumPorts(nullptr, level, buffer.data(), expected, &needed, &returned));
        ASSERT_EQ(returned, 2u);
        const BYTE *begin = buffer.data(), *end = begin + buffer.size();
        // The texts must lie in the caller's own buffer, not point into the monitor's records,
        // which can be deleted while the caller still reads the result.
        auto inside = [&](LPCWSTR text) { return (const BYTE *)text >= begin && (const BYTE *)text < end; };
        if (level == 1) {
            const PORT_INFO_1W *info = (const PORT_INFO_1W *)begin;
            EXPECT_EQ(std::u16string((const char16_t *)info[0].pName), u"LPT1:");
            EXPECT_EQ(std::u16string((const char16_t *)info[1].pName), u"C:\\out.prn");
            EXPECT_TRUE(inside(info[0].pName) && inside(info[1].pName));
        } else {
            const PORT_INFO_2W *info = (const PORT_INFO_2W *)begin;
            for (int i = 0; i < 2; i++) {
                EXPECT_EQ(std::u16string((const char16_t *)info[i].pMonitorName), u"Local Monitor");
                EXPECT_EQ(std::u16string((const char16_t *)info[i].pDescription), u"Local Port");
                EXPECT_EQ(info[i].fPortType, 1u);
                EXPECT_EQ(info[i].Reserved, 0u);
                EXPECT_TRUE(inside(info[i].pPortName) && inside(info[i].pMonitorName) &&
                            inside(info[i].pDescription));
            }
            EXPECT_EQ(std::u16string((const char16_t *)info[0].pPortName), u"LPT1:");
            EXPECT_EQ(std::u16string((const char16_t *)info[1].pPortName), u"C:\\out.prn");
        }
    }
}

TEST_F(SpoolerTest, EnumPortsOfAnotherLevelAsksNothingAndFails) {
    ASSERT_TRUE(Load());
    DWORD needed = 99, returned = 99;
    BYTE buffer[8];
    SetLastError(0);
    EXPECT_FALSE(M().pfnEnumPorts(nullptr, 3, buffer, sizeof(buffer), &needed, &returned));
    // 124 is ERROR_INVALID_LEVEL. The needed size is overwritten with 0 rather than left at 99, so
    // a caller cannot take it for a size to allocate.
    EXPECT_EQ(GetLastError(), 124u);
    EXPECT_EQ(needed, 0u);
    // With no listed port left there is nothing to refuse.
    for (const char16_t *port : {u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:", u"FILE:"})
        ASSERT_TRUE(M().pfnDeletePort(nullptr, nullptr, (LPWSTR)port));
    // An empty list needs 0 bytes, which fit any buffer, even a null one of size 0. The unknown
    // level therefore succeeds here, and the same call fails as soon as one port is listed.
    EXPECT_TRUE(M().pfnEnumPorts(nullptr, 3, buffer, sizeof(buffer), &needed, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_TRUE(M().pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(needed, 0u);
}

// Opening FILE: adds a second record for the job. The size question counts it although the listing
// leaves it out, so the needed size is an upper bound and a caller must go by the returned count.
TEST_F(SpoolerTest, ATemporaryFileRecordIsCountedButNotListed) {
    SetWinIniPorts({u"FILE:"});
    ASSERT_TRUE(Load());
    HANDLE job = nullptr;
    ASSERT_TRUE(M().pfnOpenPort((LPWSTR)WSTR("FILE:"), &job));
    DWORD needed = 0, returned = 0;
    M().pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
    // Each record is charged for "FILE:" and its terminator, 6 characters or 12 bytes. On i686
    // that is 2 × (4 + 12) = 32 while the job is open and 16 after ClosePort.
    EXPECT_EQ(needed, 2 * (sizeof(PORT_INFO_1W) + 6 * sizeof(WCHAR)));
    EXPECT_EQ(ListedPorts(), std::vector<std::u16string>{u"FILE:"});
    EXPECT_TRUE(M().pfnClosePort(job));
    M().pfnEnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
    EXPECT_EQ(needed, sizeof(PORT_INFO_1W) + 6 * sizeof(WCHAR));
}

TEST_F(SpoolerTest, AddPortExEntersTheNameInTheListAndWinIni) {
    ASSERT_TRUE(Load());
    // Level 0xFFFFFFFF is accepted like level 1 and reads the same record. The monitor name is
    // given in lower case to show that its case does not matter.
    for (DWORD level : {1u, 0xFFFFFFFFu}) {
        std::u16string name = level == 1 ? u"C:\\out1.prn" : u"C:\\out2.prn";
        PORT_INFO_1W info = {(LPWSTR)name.data()};
        EXPECT_TRUE(M().pfnAddPortEx(nullptr, level, (LPBYTE)&info, (LPWSTR)WSTR("local port")))
            << GetLastError();
        WCHAR value[8] = {'x', 0};
        // A length of 0 means the key exists with an empty value; a missing key would return the
        // default "absent", length 6.
        EXPECT_EQ(GetProfileStringW(WSTR("ports"), (LPCWSTR)name.c_str(), WSTR("absent"), value, 8), 0u);
    }
    auto listed = ListedPorts();
    // The five ports listed after loading come first, and the new ones follow in the order they
    // were added.
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[5], u"C:\\out1.prn");
    EXPECT_EQ(listed[6], u"C:\\out2.prn");
}

TEST_F(SpoolerTest, AddPortExRefusals) {
    ASSERT_TRUE(Load());
    std::u16string fresh = u"C:\\new.prn", existing = u"lpt1:", empty = u"";
    // 3 + 257 = 260 characters, so with its terminator the name no longer fits a MAX_PATH buffer
    // of 260.
    std::u16string tooLong = u"C:\\" + std::u16string(257, u'a');
    PORT_INFO_1W freshInfo = {(LPWSTR)fresh.data()}, existingInfo = {(LPWSTR)existing.data()},
                 nullName = {nullptr}, emptyName = {(LPWSTR)empty.data()},
                 longName = {(LPWSTR)tooLong.data()};
    // Each case spoils one argument and leaves the others valid, so the expected error can come
    // only from that argument.
    struct Case {
        const char *what;
        DWORD level;
        PORT_INFO_1W *info;
        const char16_t *monitor;
        DWORD error;
    } cases[] = {
        {"another monitor's name", 1, &freshInfo, u"Local Monitor", ERROR_INVALID_PARAMETER},
        {"no monitor name", 1, &freshInfo, nullptr, ERROR_INVALID_PARAMETER},
        {"level 2", 2, &freshInfo, u"Local Port", ERROR_INVALID_LEVEL},
        {"no port information", 1, nullptr, u"Local Port", ERROR_INVALID_PARAMETER},
        {"no port name", 1, &nullName, u"Local Port", ERROR_INVALID_PARAMETER},
        {"an empty port name", 1, &emptyName, u"Local Port", ERROR_INVALID_PARAMETER},
        {"a name the spooler knows (case ignored)", 1, &existingInfo, u"Local Port", ERROR_INVALID_PARAMETER},
        {"a name too long to open", 1, &longName, u"Local Port", ERROR_INVALID_NAME},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so an error left by the one before cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(M().pfnAddPortEx(nullptr, c.level, (LPBYTE)c.info, (LPWSTR)c.monitor)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // When the spooler's ports cannot be enumerated, nothing proves that the name is free, so it
    // is refused. The caller sees ERROR_INVALID_PARAMETER, as for a duplicate, and not the error
    // of the enumeration.
    winapi_sim::FailSpoolerPortEnumeration(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(M().pfnAddPortEx(nullptr, 1, (LPBYTE)&freshInfo, (LPWSTR)WSTR("Local Port")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << "the name counts as taken";
    winapi_sim::FailSpoolerPortEnumeration(0);
    // The refusals must leave both places alone, the list in memory and [ports] in win.ini.
    EXPECT_EQ(ListedPorts().size(), 5u);
    EXPECT_EQ(WinIniPorts().size(), 5u);
}

TEST_F(SpoolerTest, AddPortExThatCannotWriteWinIniLeavesNoRecord) {
    ASSERT_TRUE(Load());
    std::u16string name = u"C:\\unwritten.prn";
    PORT_INFO_1W info = {(LPWSTR)name.data()};
    // The caller must get the error of this write, so whatever the monitor does to leave no record
    // may not change the last error.
    winapi_sim::FailProfileCall(winapi_sim::ProfileCall::Write, 1, ERROR_ACCESS_DENIED);
    SetLastError(0);
    EXPECT_FALSE(M().pfnAddPortEx(nullptr, 1, (LPBYTE)&info, (LPWSTR)WSTR("Local Port")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << "the error of the write that failed";
    EXPECT_EQ(ListedPorts().size(), 5u);
    EXPECT_EQ(WinIniPorts().size(), 5u);
    HANDLE h = nullptr;
    // The listing alone would not prove this, since a record can exist without being listed, as
    // the one of an open FILE: job does. Opening by name finds out.
    EXPECT_FALSE(M().pfnOpenPort((LPWSTR)name.data(), &h)) << "no record of the name is left";
    winapi_sim::ResetProfileCalls();
    // Tried again, it goes in.
    EXPECT_TRUE(M().pfnAddPortEx(nullptr, 1, (LPBYTE)&info, (LPWSTR)WSTR("Local Port")));
    EXPECT_EQ(ListedPorts().back(), name);
}

TEST_F(SpoolerTest, DeletePortTakesThePortOutOfTheListAndWinIni) {
    ASSERT_TRUE(Load());
    // The lower-case name must find "LPT2:" in both the list and win.ini.
    EXPECT_TRUE(M().pfnDeletePort(nullptr, nullptr, (LPWSTR)WSTR("lpt2:")));
    EXPECT_EQ(ListedPorts(), (std::vector<std::u16string>{u"LPT1:", u"LPT3:", u"COM1:", u"FILE:"}));
    EXPECT_EQ(WinIniPorts(), (std::vector<std::u16string>{u"LPT1:", u"LPT3:", u"COM1:", u"FILE:"}));
    // An unknown port: FALSE, and the caller's last error stays as it was.
    SetLastError(4321);
    EXPECT_FALSE(M().pfnDeletePort(nullptr, winapi_sim::ApplicationWindow(), (LPWSTR)WSTR("LPT2:")));
    EXPECT_EQ(GetLastError(), 4321u);
}

TEST_F(SpoolerTest, DeletePortWithoutANameIsRefused) {
    ASSERT_TRUE(Load());
    std::u16string empty = u"";
    // A null name and an empty one get the same error, which sets them apart from an unknown port,
    // where the last error is not touched.
    for (LPWSTR name : {(LPWSTR) nullptr, (LPWSTR)empty.data()}) {
        SetLastError(0);
        EXPECT_FALSE(M().pfnDeletePort(nullptr, nullptr, name));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(ListedPorts().size(), 5u);
    EXPECT_EQ(WinIniPorts().size(), 5u);
}

TEST_F(SpoolerTest, DeletePortThatCannotDeleteTheWinIniKeyKeepsThePort) {
    // A port whose [ports] key stays would come back at the next spooler start: it is not
    // deleted now either.
    const std::vector<std::u16string> all = {u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:", u"FILE:"};
    // refuse sets up the obstacle and allow takes it away again. The first case breaks the write
    // itself; the second leaves the write working but makes the client a normal user.
    struct Case {
        const char *what;
        std::function<void()> refuse, allow;
        DWORD error;
    } cases[] = {
        {"the write fails",
         [] { winapi_sim::FailProfileCall(winapi_sim::ProfileCall::Write, 1, ERROR_WRITE_FAULT); },
         [] { winapi_sim::ResetProfileCalls(); }, ERROR_WRITE_FAULT},
        {"the client may not change win.ini", [] { winapi_sim::SetPrinterClient(winapi_sim::Account::User); },
         [] { winapi_sim::SetPrinterClient(winapi_sim::Account::Administrator); }, ERROR_ACCESS_DENIED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The round before ended with COM1: deleted, so the full list is written and loaded again.
        SetWinIniPorts(all);
        ASSERT_TRUE(Load());
        c.refuse();
        SetLastError(0);
        EXPECT_FALSE(M().pfnDeletePort(nullptr, nullptr, (LPWSTR)WSTR("com1:")));
        EXPECT_EQ(GetLastError(), c.error);
        // The last error is checked before this call, which might change it. The obstacle must be
        // gone before the second delete below, which has to succeed.
        c.allow();
        EXPECT_EQ(ListedPorts(), all);
        EXPECT_EQ(WinIniPorts(), all);
        // The record still serves jobs, and once win.ini can be written the port goes.
        com1_->written.clear();
        EXPECT_TRUE(SpoolJob(u"COM1:", "abc").wrote);
        // An exact match works in both rounds because the device's record was emptied before the
        // job; the same device serves both.
        EXPECT_EQ(com1_->written, "abc");
        EXPECT_TRUE(M().pfnDeletePort(nullptr, nullptr, (LPWSTR)WSTR("com1:")));
        EXPECT_EQ(ListedPorts(), (std::vector<std::u16string>{u"LPT1:", u"LPT2:", u"LPT3:", u"FILE:"}));
        EXPECT_EQ(WinIniPorts(), (std::vector<std::u16string>{u"LPT1:", u"LPT2:", u"LPT3:", u"FILE:"}));
    }
}

// An open handle keeps the port from being deleted. The refusal comes without side effects: the
// win.ini key stays and the handle can still carry a whole job.
TEST_F(SpoolerTest, DeletePortOfAPortTheSpoolerHoldsOpenIsBusy) {
    ASSERT_TRUE(Load());
    HANDLE h = nullptr;
    ASSERT_TRUE(M().pfnOpenPort((LPWSTR)WSTR("COM1:"), &h));
    SetLastError(0);
    EXPECT_FALSE(M().pfnDeletePort(nullptr, nullptr, (LPWSTR)WSTR("COM1:")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
    EXPECT_EQ(WinIniPorts().size(), 5u);
    // The handle still works: a job goes through it.
    DOC_INFO_1W doc = {(LPWSTR)WSTR("Receipt"), nullptr, (LPWSTR)WSTR("RAW")};
    std::u16string printer = u"VORTA YV-80";
    ASSERT_TRUE(M().pfnStartDocPort(h, (LPWSTR)printer.data(), 3, 1, (LPBYTE)&doc));
    DWORD written = 0;
    EXPECT_TRUE(M().pfnWritePort(h, (LPBYTE) "abc", 3, &written));
    EXPECT_TRUE(M().pfnEndDocPort(h));
    EXPECT_TRUE(M().pfnClosePort(h));
    EXPECT_EQ(com1_->written, "abc");
    // The same call succeeds once the handle is closed, so the refusal depended on the open handle
    // alone.
    EXPECT_TRUE(M().pfnDeletePort(nullptr, nullptr, (LPWSTR)WSTR("COM1:")));
}

} // namespace
