// Start-up: brings the window, the buffer, the stored settings and the pacing calibration to their
// start-up state, in the order the later steps rely on. No port is opened here.
#include "window/frmMain.h"

#include "window/controls.h"
#include "window/settings_store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

namespace isp {

void frmMain::Form_Load() {
    settings_loaded_ = false;
    unloading = kClear;

    // Position and size are only read: the tool never writes them back.
    {
        auto store = settings::open_store();
        const auto geometry = settings::parse_geometry(settings::section_lookup(*store, settings::kSection));
        move(px(geometry.left), px(geometry.top));
        resize(px(geometry.width), px(geometry.height));
    }
    load_settings();
    connected = kClear;
    init_buffer(0);
    frame_header = kClear;
    disable_action_buttons();
    comDownload[0]->setEnabled(true);
    comSendUserCode->setEnabled(true);
    labKbyte->setText(QString());
    calibrate_cpu_loop();
    chip_model_text.clear();
    VScroll1->setPageStep(16);
    VScroll1->setSingleStep(1);
    auto_increase_armed = kClear;
    load_auto_increase_settings();
    cheAuto_Increase_Click();
    cobBaudMax->setCurrentIndex(0); // the Max Baud choice is not kept: every start offers 115200
    if (TabStrip1->currentIndex() != 0)
        TabStrip1->setCurrentIndex(0); // runs TabStrip1_Click
    else
        TabStrip1_Click();
    edit_confirmed = kClear;
    load_user_code_settings();
    load_demo_settings();
    setTabOrder(txtWrite_OK_Count, Text1); // the ISP DEMO focus holder comes last
    settings_loaded_ = true;
}

} // namespace isp
