// The pure rules of the installer and uninstaller: the command line, the machine identifier, the
// age of a stored ConfigBlob, the numbers of the settings file, the copy list's target names, the
// file a noted move brings to a target at the restart and the wait for a service to stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <winapi_sim.h>
#include <winapi_sim_machine.h>

#include "command_line.h"
#include "config_values.h"
#include "nec_identifier.h"
#include "package_files.h"
#include "service_wait.h"

namespace {

// The switch is found anywhere in the line and in either case, but needs its slash. Its decimal
// number must fit 32 bits: 4294967295 is the last one accepted, and one more gives no window, as
// do a missing number and a letter before the digits.
TEST(SetupLogic, TheParentWindowFromTheCommandLine) {
    struct Case {
        const char *line;
        ULONG_PTR handle;
    } cases[] = {
        {"/W32:1234", 1234},    {"/LANG:E /W32:65540 /Q", 65540},
        {"/w32:7", 7},          {"/W32:4294967295", 0xFFFFFFFFu},
        {"/W32:4294967296", 0}, // not a 32-bit handle
        {"/W32:", 0},           {"/W32:x12", 0},
        {"W32:12", 0},          {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ParseParentWindow(c.line)), c.handle) << c.line;
    // A null command line is allowed and means no parent window, the same as an empty one.
    EXPECT_EQ(ParseParentWindow(nullptr), nullptr);
}

// The identifier must begin like one of the known families, and what follows is free: "nec-r98
// workstation" matches, while "NEC PC-9" stops too early and "NEC PC-AT" is another machine. The
// length passed counts the terminator.
TEST(SetupLogic, NecPc98IdentifiersWhateverTheirCaseAndLength) {
    struct Case {
        const char *identifier;
        BOOL nec;
    } cases[] = {
        {"NEC PC-9821", TRUE},         {"nec pc-98xa", TRUE}, {"NEC-J98", TRUE},
        {"nec-r98 workstation", TRUE}, {"NEC PC-9", FALSE},   {"AT/AT COMPATIBLE", FALSE},
        {"NEC PC-AT", FALSE},          {"", FALSE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNecPc98Identifier(c.identifier, (DWORD)std::strlen(c.identifier) + 1), c.nec)
            << c.identifier;
    // A value that fills the whole buffer without a terminator is read as far as it goes.
    char full[IDENTIFIER_BYTES];
    std::memset(full, 'x', sizeof(full));
    // Copies seven characters without a terminator, so the buffer holds no zero byte at all and
    // only the length passed can end the reading.
    std::memcpy(full, "NEC-R98", 7);
    EXPECT_TRUE(IsNecPc98Identifier(full, sizeof(full)));
    // Only the bytes read count.
    EXPECT_FALSE(IsNecPc98Identifier("NEC-R98", 4));
}

// The time is stored low half first, and the high half decides: {0, 8} is newer than the file's
// {100, 7} although its low half is smaller. Equal times are not older, which is why a stored
// table of the same age is kept. The seven bytes of 255 would look very new if they were read, but
// they are too few to hold a time and count as older, as does no value at all.
TEST(SetupLogic, AStoredConfigBlobIsOlderByItsTime) {
    FILETIME file = {100, 7};
    BYTE older[9] = {99, 0, 0, 0, 7, 0, 0, 0, 1};
    BYTE same[8] = {100, 0, 0, 0, 7, 0, 0, 0};
    BYTE newer[8] = {0, 0, 0, 0, 8, 0, 0, 0};
    BYTE shortBlob[7] = {255, 255, 255, 255, 255, 255, 255};
    EXPECT_TRUE(ConfigBlobIsOlder(older, sizeof(older), &file));
    EXPECT_FALSE(ConfigBlobIsOlder(same, sizeof(same), &file));
    EXPECT_FALSE(ConfigBlobIsOlder(newer, sizeof(newer), &file));
    EXPECT_TRUE(ConfigBlobIsOlder(shortBlob, sizeof(shortBlob), &file)) << "too short to hold its time";
    EXPECT_TRUE(ConfigBlobIsOlder(nullptr, 0, &file));
}

// Blanks around the number are accepted, anything else after it is not. Negative numbers go down
// to -2147483648 and positive ones up to 4294967295; the result is the 32-bit pattern, so -1 and
// 4294967295 both give 0xFFFFFFFF.
TEST(SetupLogic, NumbersOfTheSettingsFile) {
    struct Case {
        const char *text;
        BOOL ok;
        DWORD value;
    } cases[] = {
        {"-1", TRUE, 0xFFFFFFFFu},
        {"1", TRUE, 1},
        {" 250", TRUE, 250},
        {"30000 ", TRUE, 30000},
        {"30000 ms", FALSE, 0},
        {"0x1F4", FALSE, 0},
        {"12.5", FALSE, 0},
        {"1 2", FALSE, 0},
        {"+5", TRUE, 5},
        {"0", TRUE, 0},
        {"4294967295", TRUE, 0xFFFFFFFFu},
        {"4294967296", FALSE, 0},
        {"-2147483648", TRUE, 0x80000000u},
        {"-2147483649", FALSE, 0},
        {"", FALSE, 0},
        {"abc", FALSE, 0},
        {"-", FALSE, 0},
    };
    for (const Case &c : cases) {
        DWORD value = 12345;
        EXPECT_EQ(ParseIniNumber(c.text, &value), c.ok) << c.text;
        // The value is compared only after success, so this test makes no promise about what a
        // refused text leaves in it.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// A name ending in an underscore is a compressed file, and its target gets the missing last letter
// back: "VKWPHE.HL_" becomes "VKWPHE.HLP". Rows 4 and 5 each serve more than one name, so the
// target has to come from the file found and not from the row alone.
TEST(SetupLogic, TargetNamesOfTheCopyList) {
    char target[MAX_PATH];
    struct Case {
        int row;
        const char *found;
        const char *target;
    } cases[] = {
        {0, "VKWPDX00.SY_", "VKWPDX00.SYS"}, {1, "VKWPMX00.DLL", "VKWPMX00.DLL"},
        {4, "VKWPSG00.DL_", "VKWPSG00.DLL"}, {4, "VKWPSE00.DLL", "VKWPSE00.DLL"},
        {5, "VKWPHE.HL_", "VKWPHE.HLP"},     {5, "VKWPHJ.HLP", "VKWPHJ.HLP"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(TargetNameFor(&kCopyList[c.row], c.found, target, MAX_PATH)) << c.found;
        EXPECT_STREQ(target, c.target);
    }
    EXPECT_STREQ(kCopyList[0].subfolder, "Drivers\\");
    EXPECT_FALSE(kCopyList[5].byVersion);
    // The name needs 13 bytes with its terminator. A buffer of 5 makes the call fail instead of
    // giving a shortened name.
    EXPECT_FALSE(TargetNameFor(&kCopyList[4], "VKWPSE00.DLL", target, 5)) << "no room";
}

TEST(SetupLogic, TheFileWaitingForTheRestartToReplaceATarget) {
    // Lays the strings out as the registry does, each with a zero byte and one more at the end. An
    // empty string in the middle is the target of a deletion, so the list must be read in pairs
    // and can't be taken to end at the first empty string.
    auto list = [](std::initializer_list<const char *> strings) {
        std::string data;
        for (const char *s : strings)
            data += std::string(s) + '\0';
        return data + '\0';
    };
    const char *target = "C:\\WINNT\\system32\\VKWPHE.HLP";
    struct Case {
        const char *what;
        std::string data;
        const char *waiting; // null: none
    } cases[] = {
        {"none", list({}), nullptr},
        {"a move that may replace",
         list({"\\??\\C:\\WINNT\\system32\\VKWPHE.000", "!\\??\\C:\\WINNT\\system32\\VKWPHE.HLP"}),
         "C:\\WINNT\\system32\\VKWPHE.000"},
        {"a plain move, other case",
         list({"\\??\\C:\\WINNT\\system32\\VKWPHE.000", "\\??\\c:\\winnt\\SYSTEM32\\vkwphe.hlp"}),
         "C:\\WINNT\\system32\\VKWPHE.000"},
        {"the last of two, after a deletion",
         list({"\\??\\C:\\WINNT\\system32\\VKWPHE.000", "!\\??\\C:\\WINNT\\system32\\VKWPHE.HLP",
               "\\??\\C:\\TEMP\\X.TMP", "", "\\??\\C:\\WINNT\\system32\\VKWPHE.001",
               "!\\??\\C:\\WINNT\\system32\\VKWPHE.HLP"}),
         "C:\\WINNT\\system32\\VKWPHE.001"},
        {"the target deleted or moved away",
         list({"\\??\\C:\\WINNT\\system32\\VKWPHE.HLP", "", "\\??\\C:\\WINNT\\system32\\VKWPHE.HLP",
               "!\\??\\C:\\OLD\\VKWPHE.HLP"}),
         nullptr},
        {"another file's move",
         list({"\\??\\C:\\WINNT\\system32\\VKWPMX00.000", "!\\??\\C:\\WINNT\\system32\\VKWPMX00.DLL"}),
         nullptr},
        {"a pair cut short",
         std::string("\\??\\C:\\WINNT\\system32\\VKWPHE.000\0!\\??\\C:\\WINNT\\system32\\VKWPHE.HLP"),
         nullptr},
    };
    // When several moves aim at the target the last one counts, because the restart carries it out
    // last: .001 wins over .000. In the pair cut short, std::string stops at the embedded zero, so
    // the data ends right after the source, with neither a target nor a terminator.
    for (const Case &c : cases) {
        char waiting[MAX_PATH] = "unchanged";
        BOOL found = FindWaitingReplacement(c.data.data(), (DWORD)c.data.size(), target, waiting, MAX_PATH);
        EXPECT_EQ(found, c.waiting != nullptr) << c.what;
        if (c.waiting != nullptr) {
            EXPECT_STREQ(waiting, c.waiting) << c.what;
        }
    }
    std::string one =
        list({"\\??\\C:\\WINNT\\system32\\VKWPHE.000", "!\\??\\C:\\WINNT\\system32\\VKWPHE.HLP"});
    // The waiting path has 28 characters, so 8 bytes can't hold it, and the call must report no
    // file instead of part of a path.
    char small[8];
    EXPECT_FALSE(FindWaitingReplacement(one.data(), (DWORD)one.size(), target, small, sizeof(small)))
        << "no room";
}

// The pause is a tenth of the service's hint, kept between 1000 and 10000 ms and then cut to the
// time left. A hint of 30000 gives 3000, 2000 gives 1000 and 600000 gives 10000, but only 5000
// once 10000 of the 15000 have passed. The cut comes last, so 500 is possible below the minimum. A
// check point that falls within one state ends the wait; after a change of state it is not
// compared.
TEST(SetupLogic, WaitingForAServiceToStop) {
    auto status = [](DWORD state, DWORD checkPoint, DWORD hint) {
        SERVICE_STATUS s = {};
        s.dwCurrentState = state;
        s.dwCheckPoint = checkPoint;
        s.dwWaitHint = hint;
        return s;
    };
    struct Case {
        const char *what;
        int round;
        DWORD elapsed;
        SERVICE_STATUS previous, current;
        ServiceWaitStep step;
        DWORD sleep;
    } cases[] = {
        {"stopped", 1, 0, {}, status(SERVICE_STOPPED, 0, 0), kServiceReached, 0},
        {"a tenth of the hint", 1, 0, {}, status(SERVICE_STOP_PENDING, 1, 30000), kServiceSleep, 3000},
        {"at least a second", 1, 0, {}, status(SERVICE_STOP_PENDING, 1, 2000), kServiceSleep, 1000},
        {"at most ten seconds", 2, 2000, status(SERVICE_STOP_PENDING, 1, 0),
         status(SERVICE_STOP_PENDING, 2, 600000), kServiceSleep, 10000},
        {"the last pause ends at the limit", 2, 10000, status(SERVICE_STOP_PENDING, 1, 600000),
         status(SERVICE_STOP_PENDING, 2, 600000), kServiceSleep, 5000},
        {"less than a second left", 3, 14500, status(SERVICE_STOP_PENDING, 2, 3000),
         status(SERVICE_STOP_PENDING, 3, 3000), kServiceSleep, 500},
        {"time is up", 5, 15000, status(SERVICE_STOP_PENDING, 4, 3000), status(SERVICE_STOP_PENDING, 5, 3000),
         kServiceTimedOut, 0},
        {"check point went down", 2, 1000, status(SERVICE_STOP_PENDING, 4, 3000),
         status(SERVICE_STOP_PENDING, 3, 3000), kServiceGaveUp, 0},
        {"the same check point waits on", 2, 1000, status(SERVICE_STOP_PENDING, 4, 3000),
         status(SERVICE_STOP_PENDING, 4, 3000), kServiceSleep, 1000},
        {"a lower check point in another state", 2, 1000, status(SERVICE_RUNNING, 9, 0),
         status(SERVICE_STOP_PENDING, 1, 3000), kServiceSleep, 1000},
    };
    for (const Case &c : cases) {
        ServiceWaitRound r = {};
        r.round = c.round;
        r.elapsed = c.elapsed;
        r.limit = 15000;
        r.wanted = SERVICE_STOPPED;
        r.previous = c.previous;
        r.current = c.current;
        DWORD sleep = 0;
        EXPECT_EQ(NextServiceWait(&r, &sleep), c.step) << c.what;
        // A pause has a meaning only when the step says to sleep; for the other results it is not
        // checked.
        if (c.step == kServiceSleep) {
            EXPECT_EQ(sleep, c.sleep) << c.what;
        }
    }
}

TEST(SetupLogic, AServiceThatNeverStopsIsWaitedForExactlyTheLimit) {
    winapi_sim::ScopedRoot machine;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = CreateServiceW(manager, WSTR("Hung"), WSTR("Hung"), SERVICE_ALL_ACCESS,
                                       SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                       WSTR("C:\\WINNT\\system32\\Drivers\\HUNG.SYS"), nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    winapi_sim::SetServiceRunning(u"Hung");
    // A wait hint of 100 s asks for pauses of 10 s: the second one would end 5 s after the limit.
    winapi_sim::SetServiceBehaviour(u"Hung", {0, true, 100000});
    SERVICE_STATUS status;
    // The stop request has to come before the wait, which only watches the state and does not ask
    // for the change itself.
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    DWORD start = GetTickCount();
    EXPECT_FALSE(WaitForServiceState(service, SERVICE_STOPPED, 15000));
    // Read before any other system call, since a later one could replace the error code.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    // One pause of 10000 and a second cut to 5000 give exactly the limit; without the cut the wait
    // would last 20000.
    EXPECT_EQ(GetTickCount() - start, 15000u);
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

} // namespace
