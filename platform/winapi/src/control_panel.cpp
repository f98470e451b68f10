// Messages sent to the control-panel applets of the simulated machine, in the order they came.
#include <winapi_sim_user.h>

#include <mutex>

#include "control_panel.h"

namespace {

std::mutex appletLock;
std::vector<winapi_sim::AppletCall> &Calls() {
    static std::vector<winapi_sim::AppletCall> calls;
    return calls;
}

} // namespace

namespace winapi_internal {

void RecordAppletCall(const std::u16string &applet, HWND owner, UINT message, LPARAM lParam1,
                      LPARAM lParam2) {
    std::lock_guard<std::mutex> guard(appletLock);
    Calls().push_back({applet, owner, message, lParam1, lParam2});
}

void ClearAppletCalls() {
    std::lock_guard<std::mutex> guard(appletLock);
    Calls().clear();
}

} // namespace winapi_internal

namespace winapi_sim {

std::vector<AppletCall> AppletCalls() {
    std::lock_guard<std::mutex> guard(appletLock);
    return Calls();
}

} // namespace winapi_sim
