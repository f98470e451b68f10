// qvxisp: the in-circuit programming tool for QVX 8051 flash microcontrollers.
#include "window/frmMain.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("QVX_ISP"));
    // The window ends the program itself once its deferred unload has run.
    app.setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<isp::frmMain>();
    window->Form_Load();
    window->show();
    const int rc = app.exec();
    window.reset(); // only after the event loop, never from inside a handler
    return rc;
}
