// Which image procedure runs for which control event: the model list, the file buttons, the hex
// view's scroll bar, keys and clicks, the serial-number page and the store page.
#include "window/frmMain.h"

#include "image/model_table.h"
#include "window/image_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace isp {

namespace {

// Keys, clicks and focus of the visible hex view: the editor takes hex digits and the page keys,
// a click selects the digit under the caret. Everything else keeps its default behaviour.
class HexViewInput : public QObject {
  public:
    explicit HexViewInput(frmMain &w) : QObject(&w), w_(w) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
                w_.txtBuffer2_KeyDown(key->key() == Qt::Key_PageUp ? 33 : 34);
                return true;
            }
            const QString text = key->text();
            if (text.size() == 1 && text[0].isPrint()) {
                w_.txtBuffer2_KeyPress(text[0]);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (watched == w_.txtBuffer2->viewport())
                w_.txtBuffer2_MouseDown(); // after the click has placed the caret
            return false;
        case QEvent::FocusIn:
            if (watched == w_.txtBuffer2)
                w_.txtBuffer2_GotFocus();
            return false;
        default:
            return false;
        }
    }

  private:
    frmMain &w_;
};

} // namespace

void frmMain::wire_image_handlers() {
    // Filled with nothing selected: the first selection (start-up) then always runs the click.
    {
        const QSignalBlocker quiet(combMcuModel);
        for (std::string_view name : qvx::model_names())
            combMcuModel->addItem(qs(name));
        combMcuModel->setCurrentIndex(-1);
    }
    connect(combMcuModel, &QComboBox::currentIndexChanged, this, [this] { combMcuModel_Click(); });
    connect(comLoadFile, &QPushButton::clicked, this, [this] { comLoadFile_Click(); });

    VScroll1_model.set_changes(16, 1);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
        if (v != VScroll1_model.value() && VScroll1_model.set_value(v))
            VScroll1_Change();
    });
    auto *input = new HexViewInput(*this);
    txtBuffer2->installEventFilter(input);
    txtBuffer2->viewport()->installEventFilter(input);

    connect(cheAuto_Increase, &QCheckBox::clicked, this, [this] { cheAuto_Increase_Click(); });
    for (QLineEdit *e : texAuto_Increase)
        connect(e, &QLineEdit::textChanged, this, [this] { texAuto_Increase_Change(); });
    for (QRadioButton *b : optAuto_Increase)
        connect(b, &QRadioButton::clicked, this, [this] { optAuto_Increase_Click(); });

    connect(comStoreFile, &QPushButton::clicked, this, [this] { comStoreFile_Click(); });
    for (QLineEdit *e : {txt_Start_Address, txt_length}) {
        connect(e, &QLineEdit::textChanged, this, [this] { txt_Start_Address_Change(); });
        connect(e, &QLineEdit::editingFinished, this, [this] { txt_Start_Address_Change(); });
    }
}

} // namespace isp
