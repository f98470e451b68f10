// Helpers for tests that drive the real window headless: one QApplication per test binary, and a
// window whose seams count beeps, answer message boxes and keep the start-up calibration short.
#pragma once

#include "window/frmMain.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvx_test {

// The test binary's QApplication (offscreen), created on first use.
void ensure_app();

struct SeamLog {
    int beeps = 0;
    std::vector<QString> boxes; // texts of the message boxes shown
    std::deque<int> answers;    // answers to give (vbYes, vbNo, ...); vbOK when empty
};

// A window with test seams. `log` must outlive it. Long timers run at `time_scale`.
std::unique_ptr<isp::frmMain> make_window(SeamLog &log, double time_scale = 0.01);

// Runs the event loop for about `ms` milliseconds, and at least a few passes however long the
// machine keeps the test from running.
void pump_for(int ms);

// Runs the event loop until `done` holds or `limit_ms` have passed; whether it holds. For what a
// simulated peer records in its own thread (a frame it was sent, the run command it obeyed): a
// loaded machine may keep that thread waiting, so the limit is generous and only a failure waits
// it out. It also serves tests without a window.
bool pump_until(const std::function<bool()> &done, int limit_ms = 5000);

} // namespace qvx_test
