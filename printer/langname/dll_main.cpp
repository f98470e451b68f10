#include <windows.h>

// Nothing to set up or tear down: every call reads the language afresh.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
