// The tick whose work belongs to the handshake code (the connection hints). This default keeps
// Timer9 one-shot until that code defines the real tick, which takes precedence at link time.
#include "window/frmMain.h"

namespace isp {

__attribute__((weak)) void frmMain::Timer9_Timer() {
    Timer9->stop();
}

} // namespace isp
