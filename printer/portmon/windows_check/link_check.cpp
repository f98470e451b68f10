// Windows build only: links the monitor's code into a program, so that every system function it
// calls resolves against the real import libraries before the monitor's DLL exists.
#include <windows.h>

#include "monitor_entries.h"
#include "monitor_state.h"

int main() {
    // Never run; taking the addresses makes the linker resolve everything behind them.
    static const void *const entries[] = {(const void *)OpenPort,
                                          (const void *)ClosePort,
                                          (const void *)StartDocPort,
                                          (const void *)EndDocPort,
                                          (const void *)WritePort,
                                          (const void *)ReadPort,
                                          (const void *)GetPrinterDataFromPort,
                                          (const void *)SetPortTimeOuts,
                                          (const void *)MonitorProcessAttach,
                                          (const void *)MonitorProcessDetach};
    return entries[0] == nullptr;
}
