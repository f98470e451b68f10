// main() for programs written with WinMain: the arguments become the command line Windows
// would pass (the program name left out, arguments with blanks quoted).
#include <windows.h>

#include <string>

int main(int argc, char **argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i > 1) {
            commandLine += ' ';
        }
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos) {
            commandLine += '"' + arg + '"';
        } else {
            commandLine += arg;
        }
    }
    const int showDefault = 10; // SW_SHOWDEFAULT
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), showDefault);
}
