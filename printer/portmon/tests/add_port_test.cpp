// AddPort and ConfigurePort through the table: the port-name dialog played as a user would, the
// ports applet, the messages, help, and the spooler thread's input attached meanwhile.
#include "spooler_fixture.h"

#include <filesystem>
#include <functional>

#include <cpl.h>
#include <winapi_sim_faults.h>
#include <winapi_sim_security.h>
#include <language_resource_ids.h>

namespace {

using winapi_sim::AnswerMessageBox;
using winapi_sim::ClickButton;
using winapi_sim::PressF1In;
using winapi_sim::TypeText;
using winapi_sim::UserStep;

// Every test starts with three ports in win.ini and four in the spooler's list. C:\listed.prn is
// in the spooler's list alone, and LPT2: is a parallel port that neither list names, so it can
// still be added.
class AddPortTest : public SpoolerTest {
  protected:
    // The ports must be in place before the monitor is loaded. The user records are reset last, so
    // that a test counts only what its own calls cause.
    void SetUp() override {
        SpoolerTest::SetUp();
        SetWinIniPorts({u"LPT1:", u"COM1:", u"FILE:"});
        winapi_sim::SetSpoolerPorts({u"LPT1:", u"COM1:", u"FILE:", u"C:\\listed.prn"});
        PutParallelPortLpt2();
        ASSERT_TRUE(Load());
        winapi_sim::ResetUser();
    }

    BOOL AddPort(const char16_t *monitor = u"Local Port") {
        return M().pfnAddPort(nullptr, winapi_sim::ApplicationWindow(), (LPWSTR)monitor);
    }

    // Everything AddPort and ConfigurePort attach they detach again, the same pair.
    void ExpectInputDetached() {
        // Exactly two calls are expected, so this fits after a single AddPort or ConfigurePort
        // since the last ResetUser. A second call in between would make four.
        auto calls = winapi_sim::InputAttachCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_TRUE(calls[0].attach && calls[0].result);
        EXPECT_FALSE(calls[1].attach);
        // The spooler's thread is the one attached, to the thread that owns the application
        // window. The detach must name the same two threads in the same order.
        EXPECT_EQ(calls[0].thread, GetCurrentThreadId());
        EXPECT_EQ(calls[0].toThread, GetWindowThreadProcessId(winapi_sim::ApplicationWindow(), nullptr));
        EXPECT_EQ(calls[1].thread, calls[0].thread);
        EXPECT_EQ(calls[1].toThread, calls[0].toThread);
        EXPECT_EQ(winapi_sim::AttachedInputPairs(), 0);
    }

    // Returns the message codes in the order the applet got them and checks on the way that each
    // call had the application window as owner and both parameters 0.
    static std::vector<UINT> AppletMessages() {
        std::vector<UINT> messages;
        for (const auto &call : winapi_sim::AppletCalls()) {
            EXPECT_EQ(call.owner, winapi_sim::ApplicationWindow());
            EXPECT_EQ(call.lParam1, 0);
            EXPECT_EQ(call.lParam2, 0);
            messages.push_back(call.message);
        }
        return messages;
    }
};

// The whole sequence of one applet run. Tests compare it for equality, so an additional message, a
// missing one or another order fails.
const std::vector<UINT> kAppletRun = {CPL_INIT, CPL_DBLCLK, CPL_EXIT};

TEST_F(AddPortTest, WhatTheUserEntersDecidesWhatIsAdded) {
    // The name is as long as the edit field's limit of MAX_PATH checked below, so the field takes
    // all of it and the refusal has to come after OK.
    const std::u16string tooLong = u"C:\\" + std::u16string(257, u'p'); // 260 characters
    // The steps show whether the dialog closes after OK. Where it stays open, a Cancel step
    // follows to end it; for a known port there is none, because the message ends the dialog too.
    // In the LPT2: case the Cancel belongs to the sheet, and the port is added all the same.
    struct Case {
        const char *what;
        std::vector<UserStep> steps;
        std::u16string added; // the port [ports] and the list gain; empty: none
        std::u16string box;   // the one message shown; empty: none
        bool applet;          // the ports applet ran
        bool sheet = false;   // the parallel-port sheet was shown
    } cases[] = {
        {"a parallel port, any case: the sheet, then added",
         {TypeText(202, u"lpt2:"), ClickButton(IDOK), ClickButton(IDCANCEL)},
         u"LPT2:",
         u"",
         false,
         true},
        {"a serial port: the applet, never added",
         {TypeText(202, u"com3:"), ClickButton(IDOK)},
         u"",
         u"",
         true},
        {"a port the spooler knows",
         {TypeText(202, u"lpt1:"), ClickButton(IDOK)},
         u"",
         u"The port lpt1: already exists.",
         false},
        {"a file in a missing folder: the dialog stays",
         {TypeText(202, u"C:\\missing\\out.prn"), ClickButton(IDOK), ClickButton(IDCANCEL)},
         u"",
         u"C:\\missing\\out.prn is not a valid port name.",
         false},
        {"a name too long for the port buffers",
         {TypeText(202, tooLong), ClickButton(IDOK), ClickButton(IDCANCEL)},
         u"",
         tooLong + u" is not a valid port name.",
         false},
        {"nothing typed",
         {ClickButton(IDOK), ClickButton(IDCANCEL)},
         u"",
         u" is not a valid port name.",
         false},
        {"cancelled", {TypeText(202, u"C:\\never.prn"), ClickButton(IDCANCEL)}, u"", u"", false},
        {"FILE: itself is known",
         {TypeText(202, u"file:"), ClickButton(IDOK)},
         u"",
         u"The port file: already exists.",
         false},
        {"a new file", {TypeText(202, u"C:\\spool.prn"), ClickButton(IDOK)}, u"C:\\spool.prn", u"", false},
    };
    // The cases run on one loaded monitor and share win.ini: LPT2: added by the first case is
    // still there for the last. The port list is therefore read anew before each case and compared
    // with that, not with the three ports of SetUp.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        winapi_sim::ResetUser();
        auto before = WinIniPorts();
        winapi_sim::ScriptUser(c.steps);
        SetLastError(0);
        // AddPort returns TRUE for a refused name and for a cancelled dialog as well, so the
        // result alone says nothing about whether a port was added. The comparison of the port
        // lists does.
        EXPECT_TRUE(AddPort()) << GetLastError();
        // A step left over would mean that the dialog closed earlier than the case describes.
        EXPECT_EQ(winapi_sim::UserStepsLeft(), 0u);
        auto after = WinIniPorts();
        if (c.added.empty()) {
            EXPECT_EQ(after, before);
        } else {
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.back(), c.added);
            EXPECT_EQ(ListedPorts().back(), c.added);
            // A port is a key with an empty value in [ports]. A length of 0 proves that the key
            // exists, since a missing key would give the default "?" and a length of 1.
            WCHAR value[8] = {'x', 0};
            EXPECT_EQ(GetProfileStringW(WSTR("ports"), (LPCWSTR)c.added.c_str(), WSTR("?"), value, 8), 0u);
        }
        auto boxes = winapi_sim::MessageBoxes();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // For the long name the full text would be 260 + 26 = 286 characters. Cut to 259, the
            // box shows only the beginning of the name and nothing of the sentence after it.
            EXPECT_EQ(boxes[0].text, c.box.substr(0, 259)) << "a formatted message holds 259 characters";
            EXPECT_EQ(boxes[0].caption, u"VORTA Printer Port");
            EXPECT_EQ(boxes[0].type, (UINT)MB_ICONERROR);
        }
        EXPECT_EQ(AppletMessages(), c.applet ? kAppletRun : std::vector<UINT>{});
        auto sheets = winapi_sim::Sheets();
        ASSERT_EQ(sheets.size(), c.sheet ? 1u : 0u);
        if (c.sheet) {
            EXPECT_EQ(sheets[0].pages, (std::vector<std::u16string>{u"General", u"LPT2"}));
        }
        auto dialogs = winapi_sim::Dialogs();
        // One dialog is expected in every case: after an invalid name the same dialog stays open,
        // no second one is started.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].templateId, IDD_PORT_NAME);
        EXPECT_EQ(dialogs[0].caption, u"Port Name");
        EXPECT_EQ(dialogs[0].limits[IDC_PORT_NAME_EDIT], MAX_PATH);
        ExpectInputDetached();
        EXPECT_EQ(winapi_sim::InstalledHooks(), 0);
    }
}

TEST_F(AddPortTest, ANewFileIsCreatedAsTheClientAndKeptOnlyWhenThePortIsAdded) {
    // Forgets the files opened during set-up and load, so that the one open counted below is the
    // trial of the typed name.
    winapi_sim::ClearFileOpens();
    winapi_sim::ScriptUser({TypeText(202, u"C:\\spool.prn"), ClickButton(IDOK)});
    ASSERT_TRUE(AddPort());
    auto opens = winapi_sim::FileOpens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, u"C:\\spool.prn");
    EXPECT_TRUE(opens[0].asClient);
    EXPECT_TRUE(opens[0].created);
    EXPECT_TRUE(std::filesystem::exists(winapi_sim::HostPath(u"C:\\spool.prn")));
    // Trying the name creates the file but writes nothing into it.
    EXPECT_EQ(ReadHostFile(u"C:\\spool.prn"), "");
    // The client (an administrator) owns it, not the spooler's SYSTEM.
    EXPECT_EQ(winapi_sim::FileOwner(u"C:\\spool.prn"), "BA");

    // The spooler knows the name already: the file made to try it goes again.
    winapi_sim::ScriptUser({TypeText(202, u"C:\\listed.prn"), ClickButton(IDOK)});
    ASSERT_TRUE(AddPort());
    EXPECT_FALSE(std::filesystem::exists(winapi_sim::HostPath(u"C:\\listed.prn")));
    // A file that was there before is never deleted.
    winapi_sim::PutFile(u"C:\\kept.prn", "old");
    // This list replaces the earlier one and makes C:\kept.prn a known port. The name is refused
    // just as C:\listed.prn was, and the only difference is that its file existed before.
    winapi_sim::SetSpoolerPorts({u"LPT1:", u"C:\\kept.prn"});
    winapi_sim::ScriptUser({TypeText(202, u"C:\\kept.prn"), ClickButton(IDOK)});
    ASSERT_TRUE(AddPort());
    // Comparing the content shows that the trial open did not empty the file either.
    EXPECT_EQ(ReadHostFile(u"C:\\kept.prn"), "old");
}

TEST_F(AddPortTest, AFileNameThatCannotBeEnteredInWinIniIsNotAddedAndItsFileGoes) {
    // Makes the first write to win.ini fail, which comes after the dialog has accepted the name
    // and the file has been created.
    winapi_sim::FailProfileCall(winapi_sim::ProfileCall::Write, 1, ERROR_ACCESS_DENIED);
    winapi_sim::ScriptUser({TypeText(202, u"C:\\spool.prn"), ClickButton(IDOK)});
    SetLastError(0);
    EXPECT_FALSE(AddPort());
    // The write's error must still be the last error after the file has been removed and the input
    // detached.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(WinIniPorts().size(), 3u);
    // The monitor's own list must not gain the port when win.ini did not, or the two would
    // disagree.
    EXPECT_EQ(ListedPorts().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(winapi_sim::HostPath(u"C:\\spool.prn")));
    ExpectInputDetached();
}

TEST_F(AddPortTest, AUserCreatesTheTrialFileButCannotAddAPort) {
    // A normal user may create files on drive C: but not change win.ini: the port is refused,
    // and the file the user's name made goes again.
    winapi_sim::SetPrinterClient(winapi_sim::Account::User);
    winapi_sim::ClearFileOpens();
    winapi_sim::ScriptUser({TypeText(202, u"C:\\mine.prn"), ClickButton(IDOK)});
    SetLastError(0);
    EXPECT_FALSE(AddPort());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    auto opens = winapi_sim::FileOpens();
    ASSERT_EQ(opens.size(), 1u);
    // Shows that the file really was created, so its absence below means that it was deleted again
    // and not that it was never made.
    EXPECT_TRUE(opens[0].asClient && opens[0].created);
    EXPECT_FALSE(std::filesystem::exists(winapi_sim::HostPath(u"C:\\mine.prn")));
    EXPECT_EQ(WinIniPorts().size(), 3u);
    ExpectInputDetached();
}

TEST_F(AddPortTest, F1AndTheHelpButtonAskForTheSameHelp) {
    // Both ways of asking are played in one dialog, and two requests with the same help number are
    // expected.
    winapi_sim::ScriptUser({PressF1In(202), ClickButton(IDC_PORT_NAME_HELP), ClickButton(IDCANCEL)});
    ASSERT_TRUE(AddPort());
    ExpectDialogHelp(0x865B10, 2);
    EXPECT_EQ(winapi_sim::InstalledHooks(), 0);
}

TEST_F(AddPortTest, OnlyTheMonitorsOwnNameIsAccepted) {
    // The script is set once for all the calls. The refused ones must not open a dialog and so
    // leave the steps for the last call, which adds the port.
    winapi_sim::ScriptUser({TypeText(202, u"C:\\a.prn"), ClickButton(IDOK)});
    // A different name, the right name with a trailing space, and null. The comparison ignores
    // case, as LOCAL PORT below shows, but nothing else.
    for (const char16_t *foreign : {u"Local Monitor", u"Local Port ", (const char16_t *)nullptr}) {
        SetLastError(0);
        EXPECT_FALSE(AddPort(foreign));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    EXPECT_TRUE(winapi_sim::Dialogs().empty());
    EXPECT_TRUE(winapi_sim::InputAttachCalls().empty());
    EXPECT_TRUE(AddPort(u"LOCAL PORT"));
    EXPECT_EQ(WinIniPorts().back(), u"C:\\a.prn");
}

TEST_F(AddPortTest, WithoutTheLanguageLibraryNothingIsAdded) {
    std::filesystem::remove(winapi_sim::HostPath(u"C:\\WINNT\\system32\\VKWPSE00.DLL"));
    // These steps are never played, as the dialog cannot be shown without the library. They would
    // add C:\a.prn if it were.
    winapi_sim::ScriptUser({TypeText(202, u"C:\\a.prn"), ClickButton(IDOK)});
    EXPECT_TRUE(AddPort());
    auto boxes = winapi_sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // This caption has no space between Printer and Port, unlike that of the messages in the other
    // tests, and so identifies the load error box.
    EXPECT_EQ(boxes[0].caption, u"VORTA PrinterPort");
    EXPECT_EQ(WinIniPorts().size(), 3u);
    ExpectInputDetached();
}

TEST_F(AddPortTest, TheLoadErrorBoxWaitsWithoutHoldingTheLanguageSemaphore) {
    // While the box waits for someone at the spooler's desktop, the monitor in any other process
    // (a print-to-file job, a message) must still get at the language library.
    std::filesystem::remove(winapi_sim::HostPath(u"C:\\WINNT\\system32\\VKWPSE00.DLL"));
    HWND owner = winapi_sim::ApplicationWindow();
    // Three different ways into the language library: a dialog, a property sheet and a plain
    // message. Each must have let go of the semaphore before its box appears.
    struct Case {
        const char *what;
        std::function<BOOL()> call;
    } cases[] = {
        {"AddPort: the port-name dialog", [&] { return AddPort(); }},
        {"ConfigurePort of a parallel port: the sheet",
         [&] { return M().pfnConfigurePort(nullptr, owner, (LPWSTR)WSTR("LPT2:")); }},
        {"ConfigurePort of FILE:: a message",
         [&] { return M().pfnConfigurePort(nullptr, owner, (LPWSTR)WSTR("FILE:")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        winapi_sim::ResetUser();
        std::vector<DWORD> waits;
        // Runs while the box is on the screen and acts as the other process: it opens the
        // semaphore by name and tries it without waiting. Were it still held, the wait would give
        // WAIT_TIMEOUT. It is released only after a successful wait, so that the count is left as
        // it was found.
        winapi_sim::WhileMessageBoxShown([&](const winapi_sim::MessageBoxRecord &) {
            HANDLE other = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, WSTR("ZQNYVRES"));
            ASSERT_NE(other, nullptr);
            waits.push_back(WaitForSingleObject(other, 0));
            if (waits.back() == WAIT_OBJECT_0)
                ReleaseSemaphore(other, 1, nullptr);
            CloseHandle(other);
        });
        EXPECT_TRUE(c.call());
        // The callback refers to waits, which ends with this pass of the loop, so it has to be
        // removed here.
        winapi_sim::WhileMessageBoxShown(nullptr);
        ASSERT_EQ(winapi_sim::MessageBoxes().size(), 1u);
        EXPECT_EQ(winapi_sim::MessageBoxes()[0].caption, u"VORTA PrinterPort");
        // One entry also proves that the callback ran, and ran once.
        EXPECT_EQ(waits, std::vector<DWORD>{WAIT_OBJECT_0});
    }
    EXPECT_EQ(WinIniPorts().size(), 3u);
}

TEST_F(AddPortTest, ConfigurePortByKindOfPort) {
    HWND owner = winapi_sim::ApplicationWindow();
    EXPECT_TRUE(M().pfnConfigurePort(nullptr, owner, (LPWSTR)WSTR("FILE:")));
    auto boxes = winapi_sim::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"There is nothing to configure for this port.");
    EXPECT_EQ(boxes[0].type, (UINT)MB_ICONINFORMATION);
    ExpectInputDetached();

    // Resetting between the kinds of port restarts the records; ExpectInputDetached would
    // otherwise count the attach calls of the earlier ones as well.
    winapi_sim::ResetUser();
    EXPECT_TRUE(M().pfnConfigurePort(nullptr, owner, (LPWSTR)WSTR("com1:")));
    EXPECT_EQ(AppletMessages(), kAppletRun);
    EXPECT_TRUE(winapi_sim::MessageBoxes().empty());
    EXPECT_TRUE(winapi_sim::Sheets().empty());
    ExpectInputDetached();

    winapi_sim::ResetUser();
    // The sheet waits for the user, so it needs a step that closes it. The message and the applet
    // above need none.
    winapi_sim::ScriptUser({ClickButton(IDCANCEL)});
    EXPECT_TRUE(M().pfnConfigurePort(nullptr, owner, (LPWSTR)WSTR("LPT2:")));
    ASSERT_EQ(winapi_sim::Sheets().size(), 1u);
    EXPECT_EQ(winapi_sim::Sheets()[0].caption, u"Parallel Port Settings");
    EXPECT_TRUE(winapi_sim::AppletCalls().empty());
    ExpectInputDetached();

    SetLastError(0);
    // A null port name is refused with an error, whereas the kinds of port above all return TRUE.
    EXPECT_FALSE(M().pfnConfigurePort(nullptr, owner, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(AddPortTest, ThePortsAppletIsLoadedFromTheSystemFolderOnly) {
    // An applet of that name elsewhere on the search path (here the Windows folder) is never
    // loaded: the spooler runs as SYSTEM.
    std::filesystem::remove(winapi_sim::HostPath(u"C:\\WINNT\\system32\\ports.cpl"));
    winapi_sim::InstallModule(u"C:\\WINNT\\ports.cpl", PORTSCPL_PATH);
    // Checks the set-up itself: if a plain search did not find the copy in the Windows folder, the
    // test would pass without proving anything. The library is freed again so that it is not still
    // loaded when the monitor runs.
    HMODULE bySearch = LoadLibraryW(WSTR("ports.cpl"));
    ASSERT_NE(bySearch, nullptr) << "the search order would find it";
    FreeLibrary(bySearch);
    // ConfigurePort returns TRUE although no applet could be run, so the empty list of applet
    // calls is what counts.
    EXPECT_TRUE(M().pfnConfigurePort(nullptr, winapi_sim::ApplicationWindow(), (LPWSTR)WSTR("COM1:")));
    EXPECT_TRUE(winapi_sim::AppletCalls().empty());
    // The same check by the other route to the applet: a serial port typed into the AddPort
    // dialog. COM2: is not added to win.ini either.
    winapi_sim::ScriptUser({TypeText(202, u"COM2:"), ClickButton(IDOK)});
    EXPECT_TRUE(AddPort());
    EXPECT_TRUE(winapi_sim::AppletCalls().empty());
    EXPECT_EQ(WinIniPorts().size(), 3u);
}

} // namespace
