// Step 2: opening a firmware file into the code buffer. The file is read whole and then parsed by
// the image core; nothing pumps events while it is read, and a file that cannot be read leaves the
// buffer flagged as not loaded.
#include "window/frmMain.h"

#include "image/firmware_readers.h"
#include "window/image_text.h"
#include "window/operation_guard.h"
#include "window/settings_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace isp {

namespace {

// Falls back to the program's folder when nothing is stored, so the result may be a folder and
// callers that need a file must test for one.
QString remembered_file_path() {
    auto store = settings::open_store();
    const std::optional<QString> v =
        settings::section_lookup(*store, settings::kSection)(settings::kFilePath);
    return v ? *v : QCoreApplication::applicationDirPath();
}

// Shows the hourglass while a reader runs.
struct WaitCursor {
    // Qt keeps override cursors on a stack. Pairing the push with a pop in the destructor keeps
    // the stack balanced on every way out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Only the first button is looked at: "FF" gives 0xFF and each other choice of the group gives
// 0x00.
uint8_t frmMain::fill_byte() const {
    return optFillbyte[0]->isChecked() ? 0xFF : 0x00;
}

void frmMain::fill_buffer(uint8_t value) {
    qvx::fill_buffer(code_buffer, value);
}

// Sets an empty buffer up as one 1024-byte block. The ends are inclusive, so 0 to 1023 is 1 KB,
// and the first drawing covers 0 to 991, which is 992 bytes or 62 rows of 16.
void frmMain::init_buffer(uint8_t value) {
    fill_buffer(value);
    VScroll1_model.set_range(0, 64);
    show_vscroll();
    range_start = file_start = 0;
    range_end = file_end = 1023;
    render_hex_view(0, 991);
}

void frmMain::comLoadFile_Click() {
    // The guard lives until the handler returns, so it covers both the dialog and the load. When
    // it tests false, the click is dropped.
    OperationGuard op(*this);
    if (!op)
        return;
    if (choose_file())
        load_file_to_buffer();
}

bool frmMain::choose_file() {
    // The dialog opens on the remembered file when it still exists, else in that folder.
    const QString start = remembered_file_path();
    // Without a dialog hook the name stays empty, which ends the same way as a cancelled dialog:
    // path, title and settings are left alone.
    const QString name =
        seams.open_file_name
            ? seams.open_file_name(QStringLiteral("Open .hex or .bin file"), start,
                                   QStringLiteral("(*.hex, *.bin) (*.hex *.bin);;(*.bin) (*.bin);;"
                                                  "All Files (*.*) (*)"))
            : QString();
    if (name.isEmpty())
        return false;
    file_path = name;
    Frame7->setTitle(QStringLiteral("File: ") + file_path);
    // The path is stored as soon as it is chosen, before the load is tried, so it is remembered
    // even if the file then cannot be loaded.
    auto store = settings::open_store();
    settings::write_pairs(*store, settings::kSection, {{settings::kFilePath, file_path}});
    return true;
}

// Takes the path from the settings, not from file_path. The folder that stands in for a missing
// setting fails the isFile test, so that case also ends in the message, with file_path unchanged.
bool frmMain::reload_file_path() {
    const QString remembered = remembered_file_path();
    if (!QFileInfo(remembered).isFile()) {
        MsgBox(qs(qvx::kFileNotFoundText));
        return false;
    }
    file_path = remembered;
    Frame7->setTitle(QStringLiteral("File: ") + file_path);
    return true;
}

bool frmMain::read_whole_file(const QString &path, QByteArray &content) {
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        MsgBox(qs(qvx::kFileNotFoundText) + QStringLiteral("\n") + path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("Can not read the file./无法读取文件\n") + path);
        return false;
    }
    // readAll has no failure result of its own, it just returns the bytes it got. The error state
    // has to be asked afterwards, and on false content may hold part of the file, so callers must
    // not use it.
    content = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        MsgBox(QStringLiteral("Can not read the file./无法读取文件\n") + path);
        return false;
    }
    return true;
}

void frmMain::load_file_to_buffer() {
    if (file_path.isEmpty())
        return;
    // The start address is checked before the file is touched, so a bad entry returns with the
    // buffer, the ranges and file_loaded as they were.
    const qvx::BufferStart buffer_start = qvx::parse_buffer_start(utf8(Text4->text()), usable_end);
    if (buffer_start.not_hex) {
        MsgBox(qs(qvx::kBufferStartNotHexText));
        return;
    }
    if (!buffer_start.address) {
        MsgBox(qs(qvx::kMcuTypeWrongText));
        MsgBox(qs(qvx::kBufferStartOutrunText));
        return;
    }
    const std::optional<int32_t> start = buffer_start.address;
    QByteArray content;
    if (!read_whole_file(file_path, content)) {
        file_loaded = kClear; // a download with reload must not program what happens to be left
        return;
    }
    // A ticked Check6 or an empty buffer starts afresh: the buffer is filled, and the ranges are
    // set to an empty state with kNoFileStart as start and 0 as end.
    if (Check6->isChecked() || file_loaded == 0) {
        fill_buffer(fill_byte());
        file_loaded = kClear;
        range_start = file_start = qvx::kNoFileStart;
        range_end = file_end = 0;
    } else {
        // The buffer is kept, so the range grows to take in the file loaded before. This must come
        // before read_file, which overwrites file_start and file_end: a range of 0 to 1023 and a
        // previous file at 2048 to 4095 give 0 to 4095.
        range_start = std::min(range_start, file_start);
        range_end = std::max(range_end, file_end);
    }
    auto_increase_armed = kClear;
    read_file(content, *start);
    {
        const QSignalBlocker quiet(cheAuto_Increase);
        // With signals blocked, unticking does not run the click handler in the middle of the
        // load. It is called once by hand below, after the view extents are up to date, and so
        // also runs if the box was already clear.
        cheAuto_Increase->setChecked(false);
    }
    update_view_extents();
    cheAuto_Increase_Click();
}

void frmMain::read_file(const QByteArray &content, int32_t start) {
    if (file_path.trimmed().isEmpty())
        return;
    // The view only points into content and carries its length, so zero bytes in a binary file do
    // not cut it short.
    const std::string_view bytes(content.constData(), static_cast<size_t>(content.size()));
    WaitCursor hourglass;
    // Both the file name and the content go into the choice between the two readers, and whatever
    // is not taken for hex is read as binary.
    if (qvx::firmware_kind(utf8(QFileInfo(file_path).fileName()), bytes) == qvx::FirmwareKind::Hex)
        read_hex_content(content, start);
    else
        read_bin_content(content, start);
}

namespace {

// Collects what both readers need from the controls at the moment of the load. The address boxes 2
// and 3 are hidden in Step 1, but their text is used here as a limit.
qvx::ReadContext reader_context(const frmMain &w) {
    qvx::ReadContext ctx;
    ctx.layout = w.current_model_layout();
    ctx.limits = qvx::reader_limits(utf8(w.txtISP_reange[1]->text()), utf8(w.txtISP_reange[2]->text()),
                                    utf8(w.txtISP_reange[3]->text()), w.top_address);
    ctx.model_55kd_plus = qvx::is_55kd_plus(utf8(w.combMcuModel->currentText()));
    ctx.fill_byte = w.fill_byte();
    return ctx;
}

} // namespace

void frmMain::read_hex_content(const QByteArray &content, int32_t start) {
    const std::string_view text(content.constData(), static_cast<size_t>(content.size()));
    // The reader writes straight into code_buffer. Lines with a bad checksum come back in a list
    // and get one box each, titled with the file path; they do not keep file_loaded from being
    // set.
    const qvx::HexReadResult r = qvx::read_hex_file(text, start, reader_context(*this), code_buffer);
    for (const std::string &line : r.bad_lines)
        MsgBox(qs(qvx::checksum_box_text(line)), vbOKOnly, file_path);
    file_end = r.file_end;
    file_start = r.file_start;
    show_file_checksum(r.sum);
    const std::string report = qvx::hex_report_text(r);
    if (!report.empty())
        MsgBox(qs(report), vbOKOnly, qs(qvx::kReportTitle));
    file_loaded = kSet;
}

void frmMain::read_bin_content(const QByteArray &content, int32_t start) {
    const std::string_view bytes(content.constData(), static_cast<size_t>(content.size()));
    const qvx::ReadReport r = qvx::read_bin_file(bytes, start, reader_context(*this), code_buffer);
    file_start = r.file_start;
    file_end = r.file_end;
    show_file_checksum(r.sum);
    const std::string report = qvx::bin_report_text(r);
    if (!report.empty())
        MsgBox(qs(report), vbOKOnly, qs(qvx::kReportTitle));
    file_loaded = kSet;
}

void frmMain::show_file_checksum(uint32_t sum) {
    txtFileCheckSum->setText(qs(qvx::checksum_text(sum)));
    // The text ends in blanks and is wider than its box: show it from its start, where the sum is,
    // not from the caret that setText leaves at its end.
    txtFileCheckSum->setCursorPosition(0);
}

// Loads a given path as binary whatever its name or content, without clearing the buffer, merging
// the ranges or changing file_path. If the read fails, it returns false before any of the file
// fields change.
bool frmMain::read_bin_file(const QString &path, int32_t start) {
    QByteArray content;
    if (!read_whole_file(path, content))
        return false;
    WaitCursor hourglass;
    read_bin_content(content, start);
    return true;
}

} // namespace isp
