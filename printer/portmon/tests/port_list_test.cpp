// The port list, its helpers, and asking the spooler whether it knows a port.
#include "monitor_fixture.h"

#include <cstddef>

#include "port_list.h"

namespace {

// Both records answer to the same name, so only PORT_TEMPORARY separates them: the lookup returns
// the older record, while removal by name must skip it and take the listed one.
TEST_F(MonitorTest, RemovingByNameLeavesTemporaryRecordsAlone) {
    ASSERT_TRUE(Attach());
    EnterPortListLock();
    PortEntry *temporary = AddPortEntry(WSTR("FILE:"));
    temporary->flags |= PORT_TEMPORARY;
    PortEntry *listed = AddPortEntry(WSTR("FILE:"));
    EXPECT_EQ(FindPortEntry(g_portList, WSTR("file:")), temporary);
    EXPECT_EQ(FindPortEntry(g_portList, nullptr), nullptr);
    EXPECT_TRUE(RemovePortEntryByName(WSTR("file:")));
    EXPECT_EQ(FindPortEntry(g_portList, WSTR("FILE:")), temporary);
    // Only the temporary record is left by now, so a removal by name finds nothing it may take;
    // the removal by pointer below ignores the flag.
    EXPECT_FALSE(RemovePortEntryByName(WSTR("FILE:")));
    EXPECT_FALSE(RemovePortEntry(listed)); // already gone
    EXPECT_TRUE(RemovePortEntry(temporary));
    LeavePortListLock();
}

TEST_F(MonitorTest, NewRecordsStartClosed) {
    ASSERT_TRUE(Attach());
    EnterPortListLock();
    PortEntry *e = AddPortEntry(WSTR("COM7:"));
    LeavePortListLock();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->signature, 0x5450u);
    // The size covers the structure plus the name stored with it: five characters and the
    // terminator, 6 WCHARs.
    EXPECT_EQ(e->size, sizeof(PortEntry) + 6 * sizeof(WCHAR));
    EXPECT_EQ(lstrcmpW(e->name, WSTR("COM7:")), 0);
    EXPECT_EQ(e->portHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(e->driverHandle, INVALID_HANDLE_VALUE);
    // Adding a record does not parse its name: both indexes start at 0xFFFF, although COM7: would
    // give 7.
    EXPECT_EQ(e->lptIndex, 0xFFFF);
    EXPECT_EQ(e->comIndex, 0xFFFF);
    EXPECT_EQ(e->next, nullptr);
}

TEST_F(MonitorTest, PackStringsDownwardFillsFromTheEnd) {
    struct Record {
        LPWSTR a, b, c;
    };
    BYTE buffer[64];
    Record *r = (Record *)buffer;
    LPCWSTR strings[] = {WSTR("ab"), nullptr, WSTR("xyz")};
    // The offset list needs the -1 as its end mark, because a null in strings is an ordinary entry
    // that takes no room.
    DWORD offsets[] = {offsetof(Record, a), offsetof(Record, b), offsetof(Record, c), (DWORD)-1};
    LPBYTE end = PackStringsDownward(strings, buffer, offsets, buffer + sizeof(buffer));
    // "ab" takes 3 WCHARs at the very end and "xyz" 4 below it, so the returned pointer is 14
    // bytes before the end.
    EXPECT_EQ(end, buffer + sizeof(buffer) - 7 * sizeof(WCHAR));
    EXPECT_EQ((LPBYTE)r->a, buffer + sizeof(buffer) - 3 * sizeof(WCHAR));
    EXPECT_EQ(r->b, nullptr);
    EXPECT_EQ(lstrcmpW(r->c, WSTR("xyz")), 0);
    EXPECT_EQ((LPBYTE)r->c, end);
}

TEST_F(MonitorTest, PortNameExistsAsksTheSpooler) {
    ASSERT_TRUE(Attach());
    DWORD error = 0;
    winapi_sim::SetSpoolerPorts({});
    EXPECT_FALSE(PortNameExists(nullptr, WSTR("LPT1:"), &error));
    winapi_sim::SetSpoolerPorts({u"LPT1:", u"COM1:", u"FILE:"});
    EXPECT_TRUE(PortNameExists(nullptr, WSTR("lpt1:"), &error));
    EXPECT_FALSE(PortNameExists(nullptr, WSTR("LPT7:"), &error));
    // A name that is merely absent is an answer, not a failure, so no error is set.
    EXPECT_EQ(error, 0u);
    // A spooler that cannot answer: the name counts as taken.
    winapi_sim::FailSpoolerPortEnumeration(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(PortNameExists(nullptr, WSTR("LPT7:"), &error));
    winapi_sim::FailSpoolerPortEnumeration(0);
}

TEST_F(MonitorTest, DocumentCallsOutOfOrder) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"COM1:");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(EndDocPort(h)); // no document started
    ASSERT_TRUE(Start(h));
    EXPECT_TRUE(Start(h, nullptr, 99)); // second start changes nothing
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 1);
    EXPECT_TRUE(EndDocPort(h));
    // The job reported must be 7 from the first start; the ignored second start passed 99.
    bool job7 = false;
    for (auto &c : winapi_sim::SpoolerCalls())
        job7 |= c.call == "SetJobW" && c.jobId == 7;
    EXPECT_TRUE(job7);
    ClosePort(h);

    HANDLE f = Open(u"FILE:");
    BYTE buffer[4];
    DWORD got;
    SetLastError(0);
    EXPECT_FALSE(ReadPort(f, buffer, 4, &got));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    ClosePort(f);
}

TEST_F(MonitorTest, PrinterThatCannotBeOpenedFailsTheStart) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"LPT1:");
    winapi_sim::FailOpenPrinter(true);
    EXPECT_FALSE(Start(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
    winapi_sim::FailOpenPrinter(false);
    // The failed start must not leave the handle unusable: once printers open again, the same
    // handle can start a document.
    EXPECT_TRUE(Start(h));
    EndDocPort(h);
    ClosePort(h);
}

} // namespace
