// Windows of registered classes across the processes of one machine: a message a program posts
// to a window of this process arrives in its queue; a program's own name as it was started.
#include <windows.h>
#include <winapi_sim.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program through the shell and returns what it wrote to standard output. A path with
// spaces must come already quoted. The exit code is -1 when the program could not be started or
// did not end by exiting, for example on a signal.
std::string RunProgram(const std::string &program, const std::string &arguments, int *exitCode) {
    std::string output;
    FILE *p = popen((program + " " + arguments).c_str(), "r");
    char buf[256];
    // A line longer than 255 characters arrives in pieces, which appending joins again.
    while (p && fgets(buf, sizeof(buf), p)) {
        output += buf;
    }
    // Waits for the program to end, so its posts have been made by the time the caller looks at
    // the queue.
    int status = p ? pclose(p) : -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// Shared by the window procedures and the tests, since a window procedure has no parameter for a
// test's own data.
std::vector<MSG> received;

// Keeps only messages from WM_USER up and WM_DESTROY, so the messages of creating a window do not
// disturb the counts the tests check. Everything still goes on to DefWindowProcW.
LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER)
        received.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    if (message == WM_DESTROY)
        received.push_back(MSG{window, message, 0, 0, 0, {0, 0}});
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const char16_t *className) {
    WNDCLASSW c = {};
    c.lpfnWndProc = Record;
    c.lpszClassName = reinterpret_cast<LPCWSTR>(className);
    RegisterClassW(&c);
    return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(className), WSTR(""), WS_OVERLAPPED, CW_USEDEFAULT, 0,
                           200, 100, nullptr, nullptr, nullptr, nullptr);
}

class MachineWindowsTest : public ::testing::Test {
  protected:
    // The list outlives a test, so what an earlier one recorded is dropped here.
    void SetUp() override { received.clear(); }
    // Lives as long as the fixture object, so one machine folder serves the whole test, including
    // the programs it starts.
    winapi_sim::ScopedRoot root_;
};

TEST_F(MachineWindowsTest, AProgramPostsToAWindowOfThisProcess) {
    HWND window = MakeWindow(u"QvxParent");
    ASSERT_NE(window, nullptr);
    auto handle = reinterpret_cast<ULONG_PTR>(window);
    // A window's handle is a small number that a command line can carry.
    EXPECT_LT(handle, 0x80000000u);
    int code = -1;
    // 32753 is 0x7FF1, above WM_USER (0x0400), so Record keeps it.
    std::string out = RunProgram(WAPIPROG_PATH, "/post " + std::to_string(handle) + " 32753 2 0", &code);
    EXPECT_EQ(code, 0);
    // The program sees this process as the window's owner, not itself.
    EXPECT_EQ(out, "owner=" + std::to_string(getpid()) + "\n");
    RunProgram(WAPIPROG_PATH, "/post " + std::to_string(handle) + " 32753 3 5", &code);
    EXPECT_EQ(code, 0);

    MSG m;
    // The posts wait in the queue until they are dispatched here. PeekMessageW returns at once
    // when the queue is empty, which ends the loop; GetMessageW would block.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].message, 0x7FF1u);
    EXPECT_EQ(received[0].wParam, 2u);
    EXPECT_EQ(received[1].wParam, 3u);
    EXPECT_EQ(received[1].lParam, 5);
    EXPECT_TRUE(DestroyWindow(window));

    // A window that is gone takes no more messages.
    RunProgram(WAPIPROG_PATH, "/post " + std::to_string(handle) + " 32753 2 0", &code);
    // An exit status carries eight bits: 1400 is 0x578, so the program's code arrives as 0x78, or
    // 120.
    EXPECT_EQ(code, ERROR_INVALID_WINDOW_HANDLE & 0xFF);
}

TEST_F(MachineWindowsTest, ACreateThatRefusesDestroysTheWindowAsWindowsDoes) {
    // A local struct with a static member gives the test a procedure of its own that can still be
    // passed as a plain function pointer.
    struct Refuser {
        static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
            received.push_back(MSG{w, m, 0, 0, 0, {0, 0}});
            // Returning -1 from WM_CREATE makes CreateWindowExW destroy the window and return
            // null.
            return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
        }
    };
    WNDCLASSW c = {};
    c.lpfnWndProc = Refuser::Proc;
    c.lpszClassName = WSTR("QvxRefuser");
    ASSERT_NE(RegisterClassW(&c), 0);
    EXPECT_EQ(
        CreateWindowExW(0, WSTR("QvxRefuser"), WSTR(""), 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    std::vector<UINT> messages;
    for (const MSG &m : received)
        messages.push_back(m.message);
    // DefWindowProcW accepts WM_NCCREATE, so creation gets as far as WM_CREATE; the two destroy
    // messages follow from the refusal.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    // The caller never got the handle, so it is taken from the first recorded message.
    EXPECT_FALSE(DestroyWindow(received[0].hwnd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(
        CreateWindowExW(0, WSTR("QvxNoClass"), WSTR(""), 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(MachineWindowsTest, AProgramKnowsItsNameOnDriveCAndNoneElsewhere) {
    int code = -1;
    std::filesystem::path copy = winapi_sim::PutFile(u"C:\\Setup Disk\\WAPIPROG.EXE");
    // PutFile has already made a file at this path, so the copy must be allowed to overwrite it.
    std::filesystem::copy_file(WAPIPROG_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // The quotes keep the space in the folder name from splitting the path in the shell. The
    // length 26 is 3 for the drive, 10 for the folder, 1 for the separator and 12 for the file
    // name.
    EXPECT_EQ(RunProgram("'" + copy.string() + "'", "/name", &code),
              "n=26 error=0 name=C:\\Setup Disk\\WAPIPROG.EXE\n");
    // The same program started from outside drive C has no Windows path to report.
    EXPECT_EQ(RunProgram(WAPIPROG_PATH, "/name", &code), "n=0 error=2 name=\n");
}

} // namespace
