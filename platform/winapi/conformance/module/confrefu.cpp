// A module that refuses to be loaded: its entry point answers FALSE to the process attach.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" int WINAPI PlainExport() {
    return 1;
}
