// The "Settings" section between the window's controls and the store: read once at start-up,
// written 500 ms after a change by the deferred save, and the events that start that save.
#include "window/frmMain.h"

#include "download/hex_command.h"
#include "link/legacy_numbers.h"
#include "window/settings_store.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace isp {

namespace {

settings::ListSizes list_sizes(const frmMain &w) {
    settings::ListSizes sizes;
    sizes.models = w.combMcuModel->count();
    sizes.com_ports = w.combCommPort->count();
    sizes.redownload_delays = w.comDalay_ReDownLoad->count();
    sizes.user_code_bauds = w.cobUserCodeBaud->count();
    sizes.demo_bauds = w.cob_DEMO_DownLoad_Baud->count();
    sizes.parities = w.cobUserCodeParity->count();
    sizes.data_bits = w.cobUserCodeDataBits->count();
    sizes.stop_bits = w.cobUserCodeStopBits->count();
    return sizes;
}

settings::StoredSettings read_settings(const frmMain &w) {
    auto store = settings::open_store();
    return settings::parse_settings(settings::section_lookup(*store, settings::kSection), list_sizes(w),
                                    QCoreApplication::applicationDirPath());
}

void select(const std::array<QComboBox *, 4> &boxes, const settings::SerialChoice &choice) {
    boxes[0]->setCurrentIndex(choice.baud);
    boxes[1]->setCurrentIndex(choice.parity);
    boxes[2]->setCurrentIndex(choice.data_bits);
    boxes[3]->setCurrentIndex(choice.stop_bits);
}

settings::SerialChoice chosen(const std::array<QComboBox *, 4> &boxes) {
    return {boxes[0]->currentIndex(), boxes[1]->currentIndex(), boxes[2]->currentIndex(),
            boxes[3]->currentIndex()};
}

// Starts the deferred save on the focus and mouse events of one control.
class SaveTrigger : public QObject {
  public:
    enum Event { FocusIn = 1, FocusOut = 2, MouseUp = 4 };
    SaveTrigger(IspTimer *timer, int events, QObject *parent)
        : QObject(parent), timer_(timer), events_(events) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const auto type = event->type();
        if (((events_ & FocusIn) && type == QEvent::FocusIn) ||
            ((events_ & FocusOut) && type == QEvent::FocusOut) ||
            ((events_ & MouseUp) && type == QEvent::MouseButtonRelease)) {
            timer_->enable();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    IspTimer *timer_;
    int events_;
};

} // namespace

std::array<QComboBox *, 4> frmMain::user_code_boxes() const {
    return {cobUserCodeBaud, cobUserCodeParity, cobUserCodeDataBits, cobUserCodeStopBits};
}

std::array<QComboBox *, 4> frmMain::demo_download_boxes() const {
    return {cob_DEMO_DownLoad_Baud, cob_DEMO_DownLoad_Parity, cob_DEMO_DownLoad_DataBits,
            cob_DEMO_DownLoad_StopBits};
}

std::array<QComboBox *, 4> frmMain::demo_user_code_boxes() const {
    return {cob_DEMO_UserCode_Baud, cob_DEMO_UserCode_Parity, cob_DEMO_UserCode_DataBits,
            cob_DEMO_UserCode_StopBits};
}

QString frmMain::row_settings_text(const std::array<QComboBox *, 4> &row) const {
    return download::serial_settings_text(row[0]->currentText(), row[1]->currentText(), row[2]->currentText(),
                                          row[3]->currentText());
}

void frmMain::load_settings() {
    const auto values = read_settings(*this);
    // Restoring the model runs the model selection, which lays out the option panel with the
    // family's defaults; the stored option bits are applied on top of them.
    if (combMcuModel->currentIndex() == values.device_products)
        emit combMcuModel->currentIndexChanged(values.device_products);
    else
        combMcuModel->setCurrentIndex(values.device_products);
    int v = values.option_bits;
    if (v > 3)
        Option0[0]->setChecked(true);
    v &= 3;
    if (v > 1)
        Option1[0]->setChecked(true);
    v &= 1;
    if (v > 0)
        Option2[0]->setChecked(true);
    // "FilePath" is read by the Open dialog itself each time it opens.
    if (values.fill_ff)
        optFillbyte[0]->setChecked(true);
    else
        optFillbyte[1]->setChecked(true);
    combCommPort->setCurrentIndex(values.com_port);
    if (values.beep)
        optBeepYes->setChecked(true);
    else
        optBeepNo->setChecked(true);
    comDalay_ReDownLoad->setCurrentIndex(values.redownload_delay);
    txtWrite_OK_Count->setText(values.write_ok_count);
}

void frmMain::load_user_code_settings() {
    select(user_code_boxes(), read_settings(*this).user_code);
}

void frmMain::load_demo_settings() {
    const auto values = read_settings(*this);
    select(demo_download_boxes(), values.demo_download);
    select(demo_user_code_boxes(), values.demo_user_code);
}

void frmMain::save_settings() {
    if (!settings_loaded_) {
        // Start-up restores the model first, which starts this save; the other lists are not
        // read from the store yet, and saving now would overwrite them with their defaults.
        Timer3->enable();
        return;
    }
    settings::StoredSettings values;
    values.device_products = combMcuModel->currentIndex();
    values.option_bits = (Option0[0]->isChecked() ? 4 : 0) + (Option1[0]->isChecked() ? 2 : 0) +
                         (Option2[0]->isChecked() ? 1 : 0);
    values.fill_ff = optFillbyte[0]->isChecked();
    values.com_port = combCommPort->currentIndex();
    show_isp_ranges(); // the range boxes of Step 1 follow the model only here
    values.user_code = chosen(user_code_boxes());
    values.demo_download = chosen(demo_download_boxes());
    values.demo_user_code = chosen(demo_user_code_boxes());
    values.beep = optBeepYes->isChecked();
    values.redownload_delay = comDalay_ReDownLoad->currentIndex();
    values.write_ok_count = txtWrite_OK_Count->text();
    auto store = settings::open_store();
    settings::write_pairs(*store, settings::kSection, settings::settings_to_pairs(values));
}

void frmMain::save_write_ok_count() {
    auto store = settings::open_store();
    settings::write_pairs(*store, settings::kSection,
                          {{settings::kWriteOkCount, txtWrite_OK_Count->text().trimmed()}});
}

void frmMain::comClear_OK_Count_Click() {
    if (leadingNumber(txtWrite_OK_Count->text().toStdString()) > 0 &&
        MsgBox(QStringLiteral("您要把下载成功计数清0吗(Y/N)? "), vbYesNo) == vbYes)
        txtWrite_OK_Count->setText(QStringLiteral("0"));
    save_write_ok_count();
}

void frmMain::wire_settings_triggers() {
    auto on_events = [this](QWidget *control, int events) {
        control->installEventFilter(new SaveTrigger(Timer3, events, control));
    };
    const int focus = SaveTrigger::FocusIn | SaveTrigger::FocusOut;
    auto start_save = [this] { Timer3->enable(); };

    // The serial-setting lists: a click (a new selection) or a focus change starts the save. The
    // user-code baud list of the ISP DEMO page reacts only to a change of its text, which a
    // drop-down list never has, so its choice is written with the next save.
    for (const auto &boxes : {user_code_boxes(), demo_download_boxes(), demo_user_code_boxes()}) {
        for (QComboBox *box : boxes) {
            if (box == cob_DEMO_UserCode_Baud)
                continue;
            connect(box, &QComboBox::currentIndexChanged, this, start_save);
            on_events(box, focus);
        }
    }
    connect(combCommPort, &QComboBox::currentIndexChanged, this, start_save);
    on_events(combCommPort, focus);
    on_events(comDalay_ReDownLoad, SaveTrigger::FocusOut);
    connect(optBeepNo, &QRadioButton::clicked, this, start_save);
    on_events(optBeepYes, SaveTrigger::FocusOut);
    connect(txt_DEMO_UserCode, &QPlainTextEdit::textChanged, this, start_save);
    on_events(txt_DEMO_UserCode, focus | SaveTrigger::MouseUp);
    // The fill byte is saved when the mouse is released over one of its choices, not when the
    // keyboard moves the choice.
    for (QRadioButton *item : optFillbyte)
        if (item)
            on_events(item, SaveTrigger::MouseUp);
    connect(comClear_OK_Count, &QPushButton::clicked, this, [this] { comClear_OK_Count_Click(); });
}

} // namespace isp
