// comctl32's registration call. The headless dialogs of this layer build every control they
// know from its template, so there is nothing to register.
#include <commctrl.h>

extern "C" void WINAPI InitCommonControls() {}
