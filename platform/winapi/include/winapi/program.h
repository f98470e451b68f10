// The entry point of a Windows program. On Linux the winapi_main library supplies main(), which
// calls WinMain with the program's module handle and its arguments as one command line.
#pragma once

#include <winapi/types.h>

extern "C" {
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
}
