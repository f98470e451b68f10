// Which procedure runs for which control event. The image and board procedures wire their own
// handlers beside their code; the window's constructor runs this once, after every control exists.
#include "window/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace isp {

void frmMain::wire_handlers() {
    // Both Stop buttons.
    connect(comStop_Download, &QPushButton::clicked, this, [this] { comStop_Download_Click(); });
    connect(com_Demo_Stop, &QPushButton::clicked, this, [this] { com_Demo_Stop_Click(); });

    // Model list, files, hex view, serial number, Store File.
    wire_image_handlers();

    // Download, Test Option, the programming step, custom command, ISP DEMO, settings.
    connect(comDownload[0], &QPushButton::clicked, this, [this] { comDownload_Click(0); });
    connect(comDownload[1], &QPushButton::clicked, this, [this] { comDownload_Click(1); });
    connect(comReadChipLock, &QPushButton::clicked, this, [this] { comReadChipLock_Click(); });
    connect(comWrite, &QPushButton::clicked, this, [this] { comWrite_Click(); });
    connect(comSendUserCode, &QPushButton::clicked, this, [this] { comSendUserCode_Click(); });
    connect(com_Demo_DownLoad, &QPushButton::clicked, this, [this] { com_Demo_DownLoad_Click(); });
    connect(com_Demo_Re_DownLoad, &QPushButton::clicked, this, [this] { com_Demo_Re_DownLoad_Click(); });
    wire_settings_triggers();

    // Offline download board and SoftICE.
    wire_board_handlers();
}

} // namespace isp
