#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace qvx_test {

void ensure_app() {
    if (QApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "isp_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    // Windows that start up read and write the per-user settings: never the real user's file.
    static QTemporaryDir settings_dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
}

std::unique_ptr<isp::frmMain> make_window(SeamLog &log, double time_scale) {
    ensure_app();
    auto w = std::make_unique<isp::frmMain>();
    w->seams.beep = [&log] { ++log.beeps; };
    w->seams.message_box = [&log](const QString &text, int, const QString &) {
        log.boxes.push_back(text);
        if (log.answers.empty())
            return static_cast<int>(isp::vbOK);
        const int a = log.answers.front();
        log.answers.pop_front();
        return a;
    };
    w->calibration_passes = 1000000;
    w->set_long_wait_scale(time_scale);
    return w;
}

namespace {

// One pass of the event loop (when there is one), then a short nap that leaves the core to the
// peers' threads.
void pump_once() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
}

} // namespace

void pump_for(int ms) {
    QElapsedTimer t;
    t.start();
    // Posted events may post more (a resize, then a layout request): a few passes at least.
    for (int passes = 0; passes < 3 || t.elapsed() < ms; ++passes)
        pump_once();
}

bool pump_until(const std::function<bool()> &done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= limit_ms)
            return done();
        pump_once();
    }
    return true;
}

} // namespace qvx_test
