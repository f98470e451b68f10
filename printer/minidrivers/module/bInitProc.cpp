// The module's only code. The raster printer driver calls it once after loading the module and
// then reads the resources; there is nothing to set up, so it only says yes.
#include <windows.h>

extern "C" BOOL WINAPI bInitProc(PVOID, PVOID, PVOID) {
    return TRUE;
}
