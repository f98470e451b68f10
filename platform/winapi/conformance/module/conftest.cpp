// A module of both builds for the modules-and-resources area (and the Linux tests of the
// layer's loader): a decorated export, a plain one, one exported by ordinal only, and a count
// of its process attaches.
#include <windows.h>

static int attached = 0;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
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

#if !defined(_WIN32)
// Visible to the dynamic linker but not in the export list: GetProcAddress must not find it.
extern "C" __attribute__((visibility("default"))) int NotExported() {
    return 5;
}
#endif
