/*
 * Gives each monitor test a newly built simulated machine and runs print jobs on it through the
 * monitor's own entry points. SetUp builds the machine and keeps shared pointers to its devices,
 * so a test can look at what reached them. A test then changes product values if it needs to and
 * calls Attach, after which ports can be opened. PrintJob goes through open, start, write, end and
 * close in one call, while Open, Start and Write give a test the single steps. TearDown takes the
 * monitor off before the devices, and only when Attach succeeded.
 */
#include "monitor_fixture.h"

#include <fstream>
#include <iterator>

#include "lpt_machine.h"
#include "port_list.h"

std::string ReadHostFile(const std::u16string &windowsPath) {
    std::ifstream in(winapi_sim::HostPath(windowsPath), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The quit call has to come last: with contextCalls 2 the list is context, context, quit. A wrong
// count returns from this helper before the loop, but the calling test goes on.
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
    MonitorMachine m = BuildMonitorMachine();
    driver_ = m.driver;
    for (int i = 0; i < 3; i++) {
        lpt_[i] = m.lpt[i];
        pipes_[i] = m.pipes[i];
    }
    com1_ = m.com1;
}

void MonitorTest::TearDown() {
    if (attached_)
        MonitorProcessDetach();
    winapi_sim::RemoveLptIoDriver();
    winapi_sim::ResetDevices();
}

void MonitorTest::PutBlob(const std::u16string &value, const std::vector<uint8_t> &blob) {
    PutProductValue(value, REG_BINARY, blob.data(), (DWORD)blob.size());
}

void MonitorTest::PutTable(const std::u16string &value, const std::vector<TableRecord> &records) {
    PutBlob(value, MakeConfigBlob(records));
}

void MonitorTest::PutDword(const std::u16string &value, DWORD data) {
    PutProductValue(value, REG_DWORD, &data, sizeof(data));
}

void MonitorTest::DeleteValue(const std::u16string &value) {
    DeleteProductValue(value);
}

void MonitorTest::PutParallelPortLpt2() {
    PutPlainLpt2();
}

bool MonitorTest::Attach() {
    attached_ = AttachMonitor();
    return attached_;
}

HANDLE MonitorTest::Open(const std::u16string &port) {
    HANDLE h = nullptr;
    // OpenPort takes a writable string, hence the copy. On failure the last error is left for the
    // caller to read.
    std::u16string name = port;
    if (!OpenPort((LPWSTR)name.data(), &h))
        return nullptr;
    return h;
}

BOOL MonitorTest::Start(HANDLE h, LPWSTR outputFile, DWORD jobId) {
    // The document record lives on this stack frame, so it is valid only during the StartDocPort
    // call.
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
        // Read before ClosePort, which could replace the last error. A job that did not start is
        // closed without EndDocPort.
        r.error = GetLastError();
        ClosePort(h);
        return r;
    }
    r.started = true;
    r.wrote = true;
    size_t pos = 0;
    int stalls = 0;
    while (pos < data.size()) {
        // 10000 bytes in chunks of 4096 go out as 4096, 4096 and 1808. After a short write the
        // next call resumes at the first byte not taken.
        size_t n = std::min(chunk, data.size() - pos);
        DWORD written = 0;
        if (!WritePort(h, (LPBYTE)data.data() + pos, (DWORD)n, &written)) {
            r.wrote = false;
            r.error = GetLastError();
            break;
        }
        // The fourth successful write of zero bytes ends the loop, which could otherwise run
        // forever. The count covers the whole job and is not reset by progress. wrote stays true
        // in that case, so a test must compare written with the data size to notice it.
        if (written == 0 && ++stalls > 3)
            break;
        pos += written;
        r.written += written;
    }
    // A failed or stalled write still ends here, so the job is finished and the port closed on
    // that path too.
    EXPECT_TRUE(EndDocPort(h));
    EXPECT_TRUE(ClosePort(h));
    return r;
}
