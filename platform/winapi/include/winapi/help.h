// WinHelp.
#pragma once

#include <winapi/types.h>

// Opens, steers and closes help through one call, where uCommand decides how dwData is read.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_CONTENTS 0x0003L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_WM_HELP 0x000CL

extern "C" {
BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
}
