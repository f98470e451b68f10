// Page 7: saving a range of the code buffer to a raw binary file. The file is written through a
// temporary and replaces the old one only when complete, so a failed write never loses it.
#include "window/frmMain.h"

#include "image/store_range.h"
#include "window/image_text.h"
#include "window/operation_guard.h"
#include "window/settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

namespace isp {

void frmMain::comStoreFile_Click() {
    OperationGuard op(*this);
    if (!op)
        return;
    const qvx::StoreRange r = qvx::store_range(utf8(txt_Start_Address->text()), utf8(txt_length->text()));
    if (!r.ok) {
        MsgBox(qs(r.message));
        return;
    }
    auto store = settings::open_store();
    const std::optional<QString> remembered =
        settings::section_lookup(*store, settings::kSection)(settings::kFilePath);
    QString folder = remembered ? *remembered : QCoreApplication::applicationDirPath();
    if (QFileInfo(folder).isFile())
        folder = QFileInfo(folder).absolutePath(); // no preset name: only its folder
    const QString name = seams.save_file_name
                             ? seams.save_file_name(QStringLiteral("Save .bin file"), folder,
                                                    QStringLiteral("(*.bin) (*.bin);;All Files (*.*) (*)"))
                             : QString();
    if (name.isEmpty())
        return;
    QSaveFile f(name);
    const qsizetype length = r.end - r.start + 1;
    const bool written =
        f.open(QIODevice::WriteOnly) &&
        f.write(reinterpret_cast<const char *>(code_buffer.data()) + r.start, length) == length && f.commit();
    if (!written)
        MsgBox(QStringLiteral("Can not write the file./无法写入文件\n") + name + QStringLiteral("\n") +
               f.errorString());
}

void frmMain::txt_Start_Address_Change() {
    comStoreFile->setEnabled(
        qvx::store_texts_complete(utf8(txt_Start_Address->text()), utf8(txt_length->text())));
}

} // namespace isp
