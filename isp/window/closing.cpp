// Closing the window in two stages: the first close request hides the window, stops whatever
// runs and defers the unload by 500 ms; the unload closes the port and ends the event loop.
// The window object itself is deleted only by its owner after the event loop has returned, so a
// tick that unloads never pulls the window from under an operation still on the stack; every
// wait of that operation ends on `unloading` and lets it unwind.
#include "window/frmMain.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace isp {

void frmMain::Form_QueryUnload(Flag &cancel, int /*reason*/) {
    close_port();
    hide();
    comStop_Download_Click();
    com_Demo_Stop_Click();
    if (!unloading) {
        TimerUnload->arm();
        cancel = kSet;
    }
    unloading = kSet;
}

void frmMain::Form_Unload() {
    close_port();
    close_port_on_exit();
}

void frmMain::finish_unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    for (IspTimer *t :
         {Timer1, Timer3, Timer4, Timer6, Timer7, Timer8, Timer9, Timer10, Timer11, Timer_beep, TimerUnload})
        t->stop();
    Form_Unload();
    QCoreApplication::quit();
}

void frmMain::unload_window() {
    if (unloaded_)
        return;
    Flag cancel = kClear;
    Form_QueryUnload(cancel, 0);
    finish_unload();
}

void frmMain::closeEvent(QCloseEvent *event) {
    // The window stays an object until its owner deletes it; closing only hides and unloads.
    event->ignore();
    if (unloaded_)
        return;
    Flag cancel = kClear;
    Form_QueryUnload(cancel, 0);
    if (!cancel)
        finish_unload();
}

} // namespace isp
