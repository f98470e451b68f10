// The ports control-panel applet of the simulated machine. Like a real applet it answers
// CPL_INIT first and takes CPL_DBLCLK (which opens its dialog) only after it; every message is
// recorded for the tests (winapi_sim::AppletCalls).
#include <windows.h>
#include <cpl.h>

#include <atomic>

#include "control_panel.h"

namespace {
std::atomic<bool> initialised{false};
}

extern "C" __attribute__((visibility("default"))) LONG APIENTRY CPlApplet(HWND hwndCpl, UINT msg, LPARAM lParam1,
                                                                          LPARAM lParam2) {
    winapi_internal::RecordAppletCall(u"ports.cpl", hwndCpl, msg, lParam1, lParam2);
    switch (msg) {
    case CPL_INIT:
        initialised = true;
        return 1; // ready
    case CPL_GETCOUNT:
        return 1;
    case CPL_DBLCLK:
        return initialised ? 0 : 1; // 0: handled
    case CPL_STOP:
        return 0;
    case CPL_EXIT:
        initialised = false;
        return 0;
    default:
        return 1;
    }
}
