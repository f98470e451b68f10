// A module for the tests of LoadLibraryW, GetProcAddress and the resource functions.
#include <windows.h>

#include <cstdlib>

static int attached = 0;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (std::getenv("WAPITEST_REFUSE_ATTACH")) {
            return FALSE;
        }
        ++attached;
    }
    return TRUE;
}

extern "C" int WINAPI AddTwo(int a, int b) {
    return a + b;
}
extern "C" int WINAPI PlainExport() {
    return 2;
}
extern "C" int WINAPI OrdinalOnly() {
    return 3;
}
extern "C" int WINAPI AttachCount() {
    return attached;
}
// Visible to the dynamic linker but not in the export list: GetProcAddress must not find it.
extern "C" __attribute__((visibility("default"))) int NotExported() {
    return 5;
}
