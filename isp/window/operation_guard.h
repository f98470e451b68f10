// One operation at a time. A handler that starts a chip, demo, board or file operation takes a
// guard first and returns at once when it is refused:
//
//     OperationGuard op(*this);
//     if (!op)
//         return;
//
// The waits of a running operation run other handlers (Stop, clicks, ticks); without the guard a
// second Download or file load could start inside the first. Nested waits inside one operation
// are fine: only starting a second operation is refused. A window close that arrives while an
// operation runs is finished when the outermost guard is released.
#pragma once

namespace isp {

class frmMain;

class OperationGuard {
  public:
    explicit OperationGuard(frmMain &window);
    ~OperationGuard();
    OperationGuard(const OperationGuard &) = delete;
    OperationGuard &operator=(const OperationGuard &) = delete;

    bool acquired() const { return acquired_; }
    explicit operator bool() const { return acquired_; }

  private:
    frmMain &window_;
    bool acquired_ = false;
};

} // namespace isp
