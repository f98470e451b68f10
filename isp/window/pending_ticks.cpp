// Ticks whose work belongs to other parts of the tool. These defaults keep the timers one-shot
// until the handshake code (connection hints, Timer9) and the hex view (end of the edit
// confirmation, Timer11) define the real ticks, which take precedence at link time.
#include "window/frmMain.h"

namespace isp {

__attribute__((weak)) void frmMain::Timer9_Timer() {
    Timer9->stop();
}

__attribute__((weak)) void frmMain::Timer11_Timer() {
    Timer11->stop();
    edit_confirmed = kClear;
}

} // namespace isp
