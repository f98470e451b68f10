// Whole jobs on COM1: (line settings from win.ini) and FILE: (file named in the dialog or given
// by the spooler).
#include "monitor_fixture.h"

#include <language_resource_ids.h>

namespace {

// The settings string is rewritten before each job while the monitor stays attached, so the three
// cases also show that a value read for one job is not kept for the next.
TEST_F(MonitorTest, Com1TakesItsLineSettingsFromWinIni) {
    struct Case {
        const char16_t *settings;
        DWORD baud;
        BYTE parity, bits, stop;
        bool xon;
    } cases[] = {
        {u"9600,n,8,1,x", 9600, NOPARITY, 8, ONESTOPBIT, true},
        {u"9600,n,8,1,p", 9600, NOPARITY, 8, ONESTOPBIT, false},
        {u"19200,e,7,2", 19200, EVENPARITY, 7, TWOSTOPBITS, false},
    };
    ASSERT_TRUE(Attach());
    for (const Case &c : cases) {
        WriteProfileStringW(WSTR("ports"), WSTR("COM1:"), (LPCWSTR)c.settings);
        // Without the clear, the second case would compare against "ticket\r\nticket\r\n". The
        // queue sizes go back to 0 so that the 4096 checked below has to come from this pass.
        com1_->written.clear();
        com1_->inQueue = com1_->outQueue = 0;
        JobResult r = PrintJob(u"COM1:", "ticket\r\n", 4096);
        ASSERT_TRUE(r.wrote) << r.error;
        // The guard lasts to the end of the loop body, so it is released before the next case
        // prints.
        std::lock_guard<std::mutex> guard(com1_->lock);
        EXPECT_EQ(com1_->written, "ticket\r\n");
        const DCB &d = com1_->dcb;
        EXPECT_EQ(d.BaudRate, c.baud);
        EXPECT_EQ(d.Parity, c.parity);
        EXPECT_EQ(d.ByteSize, c.bits);
        EXPECT_EQ(d.StopBits, c.stop);
        EXPECT_EQ((bool)d.fOutX, c.xon);
        EXPECT_EQ((bool)d.fInX, c.xon);
        if (!c.xon) {
            // DSR/DTR handshake; the flow-control letter "p" is dropped, not applied.
            EXPECT_FALSE(d.fOutxCtsFlow);
            EXPECT_TRUE(d.fOutxDsrFlow);
            EXPECT_EQ(d.fDtrControl, (DWORD)DTR_CONTROL_HANDSHAKE);
            EXPECT_EQ(d.fRtsControl, (DWORD)RTS_CONTROL_DISABLE);
            // Queue sizes are requested on this path; with x in the settings the input queue keeps
            // the 0 written at the top of the loop.
            EXPECT_EQ(com1_->inQueue, 4096u);
            EXPECT_EQ(com1_->outQueue, 4096u);
        } else {
            EXPECT_EQ(com1_->inQueue, 0u);
        }
        // A serial port's write time-out is 3 s whatever TransmissionRetryTimeout says.
        EXPECT_EQ(com1_->timeouts.ReadIntervalTimeout, 200u);
        EXPECT_EQ(com1_->timeouts.ReadTotalTimeoutConstant, 5000u);
        // Windows adds multiplier × bytes to the constant, so a multiplier of 0 makes the limit a
        // flat 3000 ms however long the write is.
        EXPECT_EQ(com1_->timeouts.WriteTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(com1_->timeouts.WriteTotalTimeoutConstant, 3000u);
    }
}

// Reads straight after OpenPort, with no document started. The read has to deliver the waiting
// bytes and ask for the line errors to be cleared at least once.
TEST_F(MonitorTest, Com1ReadClearsLineErrors) {
    ASSERT_TRUE(Attach());
    HANDLE h = Open(u"COM1:");
    ASSERT_NE(h, nullptr);
    com1_->readData = "OK";
    BYTE buffer[8];
    DWORD got = 0;
    EXPECT_TRUE(ReadPort(h, buffer, sizeof(buffer), &got));
    // The buffer is not NUL-terminated, so the string is built from the returned count.
    EXPECT_EQ(std::string((char *)buffer, got), "OK");
    EXPECT_GE(com1_->clearErrorCalls, 1);
    ClosePort(h);
}

// Base for the FILE: tests. The language library is installed before the monitor attaches, and
// SetUp attaches, so the tests below go straight to printing.
class FileJobTest : public MonitorTest {
  protected:
    void SetUp() override {
        MonitorTest::SetUp();
        winapi_sim::InstallModule(u"C:\\WINNT\\system32\\VKWPSE00.DLL", VKWPSE00_PATH);
        // The old content is longer than the jobs that replace it. If the file were opened without
        // being truncated, its tail would remain and the comparison would fail.
        winapi_sim::PutFile(u"C:\\jobs\\old.prn", "old content that is longer than the job");
        ASSERT_TRUE(Attach());
    }
};

TEST_F(FileJobTest, DialogNamesTheOutputFileCreatedAsTheClient) {
    // The script has to be in place before PrintJob, because the dialog runs inside that call.
    winapi_sim::ScriptUser({winapi_sim::TypeText(IDC_PRINT_TO_FILE_NAME, u"C:\\jobs\\receipt.prn"),
                            winapi_sim::ClickButton(IDOK)});
    // 70000 + 10 bytes in pieces of 4096 make 17 full writes and a last one of 378 bytes. The
    // different text at the end shows that the short last piece arrives, and in its place.
    std::string data(70000, 'x');
    data += "end of job";
    JobResult r = PrintJob(u"FILE:", data, 4096);
    ASSERT_TRUE(r.wrote) << r.error;
    EXPECT_EQ(ReadHostFile(u"C:\\jobs\\receipt.prn"), data);

    auto dialogs = winapi_sim::Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].templateId, IDD_PRINT_TO_FILE);
    EXPECT_EQ(dialogs[0].result, IDOK);
    EXPECT_EQ(dialogs[0].caption, u"Print to File");
    EXPECT_EQ(dialogs[0].texts[IDC_PRINT_TO_FILE_PROMPT], u"&Output file name:");
    EXPECT_EQ(dialogs[0].texts[IDC_PRINT_TO_FILE_HELP], u"&Help");
    EXPECT_EQ(dialogs[0].limits[IDC_PRINT_TO_FILE_NAME], 260);
    // Starts as false, so the check also fails if the file was not opened at all. With several
    // opens of the path, the last one counts.
    bool asClient = false;
    for (auto &open : winapi_sim::FileOpens()) {
        if (open.path == u"C:\\jobs\\receipt.prn")
            asClient = open.asClient;
    }
    EXPECT_TRUE(asClient) << "the output file is created with the printing client's rights";
    // The thread must still act for the client once the job is over, whatever the monitor did in
    // between.
    EXPECT_TRUE(winapi_sim::ImpersonatingClient());
    // No window hook may outlive the dialog.
    EXPECT_EQ(winapi_sim::InstalledHooks(), 0);
    // Help is closed with HELP_QUIT even though this script never asks for help.
    EXPECT_EQ(winapi_sim::HelpCalls().back().command, (UINT)HELP_QUIT);
}

// The name is typed once but OK is clicked twice. Answering Cancel to the question must therefore
// return to the dialog with the name still in its field, and the second OK asks again.
TEST_F(FileJobTest, ExistingFileIsOnlyUsedWhenTheUserAgrees) {
    winapi_sim::ScriptUser({winapi_sim::TypeText(IDC_PRINT_TO_FILE_NAME, u"C:\\jobs\\old.prn"),
                            winapi_sim::ClickButton(IDOK), winapi_sim::AnswerMessageBox(IDCANCEL),
                            winapi_sim::ClickButton(IDOK), winapi_sim::AnswerMessageBox(IDOK)});
    JobResult r = PrintJob(u"FILE:", "short", 4096);
    ASSERT_TRUE(r.wrote);
    EXPECT_EQ(ReadHostFile(u"C:\\jobs\\old.prn"), "short");
    auto boxes = winapi_sim::MessageBoxes();
    // One question for each click on OK; agreeing to the second lets the job start.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"The output file already exists. Write to it anyway?");
    EXPECT_EQ(boxes[0].caption, u"VORTA Printer Port");
    EXPECT_EQ(boxes[0].type, (UINT)(MB_OKCANCEL | MB_ICONWARNING));
    // Zero steps left shows that the whole script was used, so the first Cancel did not end the
    // dialog.
    EXPECT_EQ(winapi_sim::UserStepsLeft(), 0u);
}

TEST_F(FileJobTest, FolderThatDoesNotExistKeepsTheDialogOpenAndCancelCancelsTheJob) {
    winapi_sim::ScriptUser({winapi_sim::TypeText(IDC_PRINT_TO_FILE_NAME, u"C:\\missing\\x.prn"),
                            winapi_sim::ClickButton(IDOK), winapi_sim::PressF1In(IDC_PRINT_TO_FILE_NAME),
                            winapi_sim::ClickButton(IDC_PRINT_TO_FILE_HELP),
                            winapi_sim::ClickButton(IDCANCEL)});
    // The bad folder does not end the call: the dialog stays up for the help steps, and the final
    // Cancel makes the start of the document fail with ERROR_PRINT_CANCELLED.
    JobResult r = PrintJob(u"FILE:", "data", 4096);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, (DWORD)ERROR_PRINT_CANCELLED);
    // A cancelled start must give back its printer handle, since no document follows whose end
    // could do it.
    EXPECT_EQ(winapi_sim::OpenPrinterCount(), 0);
    auto boxes = winapi_sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The second half is the system's own text for a missing path, which brings its line end with
    // it; hence the trailing \r\n.
    EXPECT_EQ(boxes[0].text,
              u"The output file cannot be created: The system cannot find the path specified.\r\n");
    EXPECT_EQ(boxes[0].type, (UINT)MB_ICONERROR);
    // The script asks for help twice, with F1 in the name field and with the Help button.
    ExpectDialogHelp(0x866EEA, 2);
}

// old.prn exists from SetUp and no user is scripted, so a name that comes with the document is
// used without a dialog and the file is overwritten.
TEST_F(FileJobTest, OutputFileFromTheDocumentNeedsNoDialog) {
    std::u16string out = u"C:\\jobs\\old.prn";
    JobResult r = PrintJob(u"FILE:", "new", 4096, (LPWSTR)out.data());
    ASSERT_TRUE(r.wrote);
    EXPECT_EQ(ReadHostFile(out), "new");
    EXPECT_TRUE(winapi_sim::Dialogs().empty());
}

TEST_F(FileJobTest, TwoFileJobsAtOnceGetTwoRecords) {
    std::u16string a = u"C:\\jobs\\a.prn", b = u"C:\\jobs\\b.prn";
    // Both opens come before either document starts, so the second cannot simply reuse a record
    // that the first has finished with.
    HANDLE h1 = Open(u"FILE:"), h2 = Open(u"FILE:");
    ASSERT_NE(h1, nullptr);
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(h1, h2);
    ASSERT_TRUE(Start(h1, (LPWSTR)a.data()));
    ASSERT_TRUE(Start(h2, (LPWSTR)b.data()));
    DWORD n;
    // Both documents are open during the writes. With a shared record, the second Start would have
    // redirected the first job, and "first" would miss a.prn.
    EXPECT_TRUE(Write(h1, "first", &n));
    EXPECT_TRUE(Write(h2, "second", &n));
    EndDocPort(h1);
    EndDocPort(h2);
    ClosePort(h1);
    ClosePort(h2);
    EXPECT_EQ(ReadHostFile(a), "first");
    EXPECT_EQ(ReadHostFile(b), "second");
}

} // namespace
