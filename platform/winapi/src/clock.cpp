// The machine's millisecond clock. It starts at a fixed value and moves only when told to, by
// a test or by a simulated device that waits, so that every time-out is reproducible.
#include <windows.h>
#include <winapi_sim_devices.h>

#include <atomic>

namespace {
std::atomic<DWORD> tickCount{100000};
}

extern "C" DWORD WINAPI GetTickCount() {
    return tickCount.load();
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
    tickCount.fetch_add(dwMilliseconds);
}

namespace winapi_sim {

void SetTickCount(DWORD ms) {
    tickCount.store(ms);
}
void AdvanceClock(DWORD ms) {
    tickCount.fetch_add(ms);
}

} // namespace winapi_sim
