// Action-button states, the setup controls, the progress bar and the beeps.
#include "window/frmMain.h"

#include "window/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace isp {

namespace {

// Switches the window's controls between its working states. set_button_state picks one row of on,
// off or keep values for eleven buttons, and on the way may enable or disable the setup controls
// as a group; apply then carries out the row. Because the group call comes first, a "keep" in the
// row preserves what that call has just set. The progress bar and the beeps are separate helpers,
// of which state 2 uses the first to hide the bar.
QString u(const char *s) {
    return QString::fromUtf8(s);
}

// On, off, or leave as it is.
enum class B { on, off, keep };

// A null widget is skipped, and "keep" leaves the current state alone, so a state can be silent
// about a button.
void apply(QWidget *w, B b) {
    if (w == nullptr || b == B::keep)
        return;
    w->setEnabled(b == B::on);
}

} // namespace

// The values of a row are given by position in the order of the Row members: in state 2 the fourth
// and seventh are on, which are the two stop buttons. An unknown state returns before anything is
// changed.
void frmMain::set_button_state(int state) {
    struct Row {
        B download0, download1, send_user_code, stop, demo_download, demo_re_download, demo_stop, write, lock,
            run, read_chip_lock;
    };
    // Zero means B::on here, so each case has to assign the whole row before it reaches the calls
    // below.
    Row r{};
    switch (state) {
    case 2:
        labKbyte->setText(QString());
        progress_bar_mode(QStringLiteral("HIDE"));
        r = {B::off, B::off, B::off, B::on, B::off, B::off, B::on, B::off, B::off, B::off, B::off};
        break;
    case 20:
        // Differs from states 4 and 6 in that run is off and the setup controls are not touched.
        r = {B::off, B::keep, B::off, B::on, B::off, B::off, B::on, B::on, B::on, B::off, B::keep};
        break;
    case 3:
        enable_setup_controls();
        r = {B::on, B::on, B::on, B::off, B::on, B::on, B::off, B::off, B::off, B::off, B::on};
        break;
    case 4:
    case 6:
        // This turns comReadChipLock off, and the "keep" at the end of the row leaves it off.
        disable_setup_controls();
        r = {B::off, B::keep, B::off, B::on, B::off, B::off, B::on, B::on, B::on, B::on, B::keep};
        break;
    default:
        return;
    }
    apply(comDownload[0], r.download0);
    apply(comDownload[1], r.download1);
    apply(comSendUserCode, r.send_user_code);
    apply(comStop_Download, r.stop);
    apply(com_Demo_DownLoad, r.demo_download);
    apply(com_Demo_Re_DownLoad, r.demo_re_download);
    apply(com_Demo_Stop, r.demo_stop);
    apply(comWrite, r.write);
    apply(comLock, r.lock);
    apply(comRun, r.run);
    apply(comReadChipLock, r.read_chip_lock);
}

void frmMain::enable_setup_controls() {
    for (QWidget *w : std::initializer_list<QWidget *>{combMcuModel, comLoadFile, optFillbyte[0],
                                                       optFillbyte[1], combCommPort})
        w->setEnabled(true);
    // Without permission only the caption changes; the button is not enabled and stays as
    // disable_setup_controls left it.
    if (softice_allowed) {
        comDownSoft_ICE->setEnabled(true);
        set_tab_caption(QStringLiteral("softICE"), u("仿真芯片"));
    } else {
        set_tab_caption(QStringLiteral("softICE"), QStringLiteral("_no_"));
    }
    set_tab_caption(QStringLiteral("ISP DEMO"),
                    model_family == 2 ? QStringLiteral("ISP DEMO") : QStringLiteral("_no_"));
    comReadChipLock->setEnabled(true);
    // Only the choices the option panel shows for this model; "visible" is the control's own
    // hidden flag, so this holds while the window itself is hidden too.
    for (int row = 0; row < 8; ++row)
        for (QRadioButton *b : OptionRow(row))
            if (!b->isHidden())
                b->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{
             cheAuto_Increase, optShot_P10_P11_to_GND[0], optShot_P10_P11_to_GND[1], opt_erase_data[0],
             opt_erase_data[1], optAUX_RAM_NO, optAUX_RAM_YES, optRST_CLOSE_WDT_NO, optRST_CLOSE_WDT_YES})
        w->setEnabled(true);
}

void frmMain::disable_setup_controls() {
    for (QWidget *w :
         std::initializer_list<QWidget *>{combMcuModel, comLoadFile, optFillbyte[0], optFillbyte[1],
                                          combCommPort, comDownSoft_ICE, comReadChipLock})
        w->setEnabled(false);
    // Takes hidden choices too. enable_setup_controls later brings back only those that are not
    // hidden, so the others remain disabled.
    for (int row = 0; row < 8; ++row)
        for (QRadioButton *b : OptionRow(row))
            b->setEnabled(false);
    for (QLineEdit *e : texAuto_Increase)
        e->setEnabled(false);
    for (QRadioButton *b : optAuto_Increase)
        b->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{
             cheAuto_Increase, optShot_P10_P11_to_GND[0], optShot_P10_P11_to_GND[1], opt_erase_data[0],
             opt_erase_data[1], optAUX_RAM_NO, optAUX_RAM_YES, optRST_CLOSE_WDT_NO, optRST_CLOSE_WDT_YES})
        w->setEnabled(false);
}

// Leaves comDownload[1], the demo buttons and comReadChipLock as they are.
void frmMain::disable_action_buttons() {
    for (QWidget *w : std::initializer_list<QWidget *>{comDownload[0], comSendUserCode, comStop_Download,
                                                       comWrite, comLock, comRun})
        w->setEnabled(false);
}

void frmMain::progress_bar_mode(const QString &mode) {
    if (mode == QStringLiteral("DOWN LOAD")) {
        set_left_tw(ProgressBar1, 840);
        // Makes the bar end at the right edge of comDownload[1]: a button at 4000 with width 1200
        // gives 5200 - 840 = 4360, and 840 + 4360 is 5200 again.
        set_width_tw(ProgressBar1, left_tw(comDownload[1]) + width_tw(comDownload[1]) - 840);
        ProgressBar1->show();
    } else if (mode == QStringLiteral("HIDE")) {
        labKbyte->setText(QString());
        ProgressBar1->hide();
    }
}

void frmMain::beep_times(int count) {
    for (int i = 1; i <= count; ++i) {
        // The beep is optional, but the pause below runs without it too. Closing is checked after
        // the pause, so a call made while the window closes still beeps once.
        if (seams.beep)
            seams.beep();
        // The pause looks at no stop flag; only a closing window ends it early.
        wait_on_timer(Timer_beep, 0);
        if (unloading)
            return;
    }
}

} // namespace isp
