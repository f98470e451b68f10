/*
 * Marks the window busy for one operation; a refused guard leaves the mark alone, so destroying it
 * cannot end the running operation.
 */
#include "window/operation_guard.h"

#include "window/frmMain.h"

namespace isp {

OperationGuard::OperationGuard(frmMain &window) : window_(window) {
    if (window_.operation_depth_ > 0 || window_.unloaded_)
        return;
    window_.operation_depth_ = 1;
    acquired_ = true;
}

OperationGuard::~OperationGuard() {
    if (!acquired_)
        return;
    window_.operation_depth_ = 0;
}

} // namespace isp
