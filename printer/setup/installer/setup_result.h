// The installer's report to the setup program that started it: WM_SETUP_RESULT, posted once to
// the window named on the command line ("/W32:" and its handle in decimal), with the status in
// wParam and, for a failure, the step in lParam. Started without a window, the installer ends
// with SETUP_EXIT_CODE(status, step) instead.
#pragma once

#define WM_SETUP_RESULT 0x7FF1

#define SETUP_STATUS_UNCHANGED 1 // success, nothing changed (also on an NEC PC-98 machine)
#define SETUP_STATUS_CHANGED 2   // success, something changed
#define SETUP_STATUS_FAILED 3    // failure at the step in lParam

#define SETUP_STEP_NONE 0
#define SETUP_STEP_FILES 1
#define SETUP_STEP_SERVICE 2
#define SETUP_STEP_REGISTRY 3
#define SETUP_STEP_STARTUP 5
#define SETUP_STEP_ADMIN 7

// 16 for "unchanged", 32 for "changed", 48 + the step for a failure.
#define SETUP_EXIT_CODE(status, step) ((status)*16 + (step))
