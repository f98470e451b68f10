/*
 * Starts a helper program through the shell and compares its output and exit code with what
 * WinMain, its resources and its account should give. RunProgram collects the output and waits for
 * the end. One test instead asks about this process itself, which has no resources.
 */
#include <windows.h>
#include <winapi_sim.h>
#include <winapi_sim_security.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Gives an exit code of -1 when the program could not be started or did not exit normally.
std::string RunProgram(const std::string &arguments, int *exitCode) {
    std::string output;
    FILE *p = popen((std::string(WAPIPROG_PATH) + " " + arguments).c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof(buf), p)) {
        output += buf;
    }
    int status = p ? pclose(p) : -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

} // namespace

TEST(Program, WinMainGetsTheCommandLineAndTheProgramsOwnResources) {
    int code = 0;
    std::string out = RunProgram("/q 'two words' x", &code);
    EXPECT_EQ(code, 7);
    // The shell removes the single quotes, so the command line shows double quotes put back around
    // the argument with a space.
    EXPECT_EQ(out,
              "cmd=[/q \"two words\" x] show=10 previous=0 self=1 string1=program's own text viaNull=18\n");
}

TEST(Program, ATestBinaryWithoutResourcesHasNone) {
    WCHAR text[8];
    // A null module means the running program, here the test binary.
    EXPECT_EQ(LoadStringW(nullptr, 1, text, 8), 0);
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleW(WSTR("NOTLOADED.DLL")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Program, RunsAsTheAccountTheMachineFolderNames) {
    winapi_sim::ScopedRoot root;
    int code = 0;
    // The hklm figure is a Win32 error code: 0 is success and 5 is access denied.
    EXPECT_EQ(RunProgram("/account", &code), "administrator=1 hklm=0\n");
    winapi_sim::SetMachineAccount(winapi_sim::Account::User);
    EXPECT_EQ(RunProgram("/account", &code), "administrator=0 hklm=5\n");
    EXPECT_EQ(winapi_sim::ProcessAccount(), winapi_sim::Account::Administrator) << "the test keeps its own";
    winapi_sim::SetMachineAccount(winapi_sim::Account::System);
    EXPECT_EQ(RunProgram("/account", &code), "administrator=1 hklm=0\n");
}
