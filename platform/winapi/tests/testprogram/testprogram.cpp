// A program for the tests of WinMain start-up and of a program's own resources: prints its
// command line and its string 1, and exits with 7.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WCHAR text[64];
    int n = LoadStringW(instance, 1, text, 64);
    std::printf("cmd=[%s] show=%d previous=%d self=%d string1=", commandLine, show, previous != nullptr,
                instance == GetModuleHandleW(nullptr));
    for (int i = 0; i < n; ++i) {
        std::putchar(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    }
    std::printf(" viaNull=%d\n", LoadStringW(nullptr, 1, text, 64));
    return 7;
}
