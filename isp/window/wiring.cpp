// Which procedure runs for which control event. Each part of the tool wires its own handlers in
// its section; the window's constructor runs this once, after every control exists.
#include "window/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace isp {

void frmMain::wire_handlers() {
    // ---- window ----
    connect(comStop_Download, &QPushButton::clicked, this, [this] { comStop_Download_Click(); });
    connect(com_Demo_Stop, &QPushButton::clicked, this, [this] { com_Demo_Stop_Click(); });

    // ---- protocol ----

    // ---- image ----
    wire_image_handlers();

    // ---- download ----
    connect(comDownload[0], &QPushButton::clicked, this, [this] { comDownload_Click(0); });
    connect(comDownload[1], &QPushButton::clicked, this, [this] { comDownload_Click(1); });
    connect(comReadChipLock, &QPushButton::clicked, this, [this] { comReadChipLock_Click(); });
    connect(comWrite, &QPushButton::clicked, this, [this] { comWrite_Click(); });
    connect(comSendUserCode, &QPushButton::clicked, this, [this] { comSendUserCode_Click(); });
    connect(com_Demo_DownLoad, &QPushButton::clicked, this, [this] { com_Demo_DownLoad_Click(); });
    connect(com_Demo_Re_DownLoad, &QPushButton::clicked, this, [this] { com_Demo_Re_DownLoad_Click(); });
    wire_settings_triggers();

    // ---- board ----
    wire_board_handlers();
}

} // namespace isp
