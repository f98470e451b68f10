// The image procedures of the real window, headless: model selection, opening files, the hex view
// and its editor, the serial-number page and Store File.
#include "support/window_fixture.h"

#include "image/hex_text.h"
#include "image/hex_view_text.h"
#include "image/serial_number.h"
#include "image_fixtures.h"
#include "window/operation_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace isp;

namespace {

// Runs the window's own handlers for buttons, keys and the scroll view, then compares the widgets,
// the code buffer, the stored settings and the boxes shown. SetUp replaces the dialog seams with
// lambdas: a test puts paths in next_open or next_save and replies in log.answers before it
// triggers a handler, and reads log.boxes and titles afterwards. Boxes pile up during a test, so a
// test that counts them again clears log.boxes first. Opening a file mostly follows select_model,
// which also waits for the deferred save.
QString u(const char *s) {
    return QString::fromUtf8(s);
}

// QVX_TEST_DATA has to be a string literal, because it is joined to "/firmware/" at compile time.
QString fixture_path(const char *name) {
    return QStringLiteral(QVX_TEST_DATA "/firmware/") + QString::fromLatin1(name);
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray file_bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ImageWindowTest : public ::testing::Test {
  protected:
    // The order matters: the application must exist before any widget, the settings path is
    // redirected before the window is made, and the seams are in place before Form_Load runs. A
    // failed ASSERT here leaves w null, and GoogleTest then skips the test body.
    void SetUp() override {
        qvx_test::ensure_app();
        ASSERT_TRUE(settings_dir.isValid());
        // setPath affects only QSettings objects made after it, so it comes before the window.
        // This keeps the tests off the user's own settings and gives each test an empty store.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
        w = qvx_test::make_window(log);
        // Text and title are stored at the same index in log.boxes and titles. Replies are used up
        // front first; once the queue is empty a box gets vbOK, so only tests that need another
        // reply have to queue one.
        w->seams.message_box = [this](const QString &text, int, const QString &title) {
            log.boxes.push_back(text);
            titles.push_back(title);
            if (log.answers.empty())
                return static_cast<int>(vbOK);
            const int a = log.answers.front();
            log.answers.pop_front();
            return a;
        };
        // Keeps the folder argument so that a test can check where the dialog would open. An empty
        // next_open plays the part of a cancelled dialog.
        w->seams.open_file_name = [this](const QString &, const QString &folder, const QString &) {
            dialog_folders.push_back(folder);
            return next_open;
        };
        w->seams.save_file_name = [this](const QString &, const QString &, const QString &) {
            return next_save;
        };
        w->Form_Load();
    }

    // The range fields are filled by the deferred save, so this waits until Timer3 has stopped. A
    // wait that times out is not reported here; the expectations that follow have to show it.
    void select_model(const char *name) {
        w->combMcuModel->setCurrentText(QString::fromLatin1(name));
        wait_for([this] { return !w->Timer3->running(); }); // the deferred save shows the ranges
    }

    // Runs the event loop until done() holds (at most 10 s, for a loaded machine).
    template <typename F> void wait_for(F done) {
        // 2000 rounds of 5 ms make the 10 s. The condition is tested before each round, so one
        // that already holds returns without running the event loop.
        for (int i = 0; i < 2000 && !done(); ++i)
            qvx_test::pump_for(5);
    }

    // next_open keeps its value after the call, so a later click on the load button would get the
    // same path again.
    void open(const QString &path) {
        next_open = path;
        w->comLoadFile_Click();
    }

    // A new QSettings object sees values set through another one in the same process, so the
    // window need not have written its file yet. A missing key gives an empty string.
    QString auto_increase_setting(const char *key) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "QVX_ISP", "QVX_ISP");
        return s.value(QStringLiteral("Auto_Increase/") + QString::fromLatin1(key)).toString();
    }

    // Places the view's caret (a position in the CR LF text) and lets the click select a digit.
    void click_at(int32_t position) {
        // textCursor() returns a copy, so the moved cursor has to be handed back with
        // setTextCursor before the click handler looks at it.
        QTextCursor c = w->txtBuffer2->textCursor();
        // The widget counts a line break as one position and the rendered text counts it as two,
        // hence the conversion: position 4, after the two empty lines, is 2 in the widget.
        c.setPosition(qvx::caret_to_widget(w->hex_view_text, position));
        w->txtBuffer2->setTextCursor(c);
        w->txtBuffer2_MouseDown();
    }

    QTemporaryDir settings_dir;
    QTemporaryDir files;
    qvx_test::SeamLog log;
    std::vector<QString> titles;
    std::vector<QString> dialog_folders;
    QString next_open, next_save;
    // Declared last so that it is destroyed first: the seam lambdas use log, titles and the paths
    // above, which must outlive the window.
    std::unique_ptr<frmMain> w;
};

TEST_F(ImageWindowTest, ModelSelectionSetsTheLayoutAndTheDeferredSaveShowsTheRanges) {
    select_model("QVX73C61KD+");
    EXPECT_EQ(w->model_family, 2);
    EXPECT_EQ(w->model_id_code, "F10A");
    EXPECT_EQ(w->block_size, 512);
    EXPECT_EQ(w->no_data_area, kSet);
    EXPECT_EQ(w->txtISP_reange[0]->text(), "0000");
    EXPECT_EQ(w->txtISP_reange[1]->text(), "F3FF");
    EXPECT_EQ(w->txtISP_reange[2]->text(), "0F400");
    EXPECT_EQ(w->txtISP_reange[3]->text(), "0FBFF");
    // The second range starts right after the first one's end here: F3FF + 1 = F400.
    EXPECT_EQ(w->second_range_start, 0xF400);
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("ISP DEMO")), "ISP DEMO");
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("TJXZ")), u("脱机下载"));
    EXPECT_FALSE(w->comDownSoft_ICE->isEnabled());

    // Made visible first, so that the check below can only pass if selecting a model hides the
    // label again.
    w->LabLock[3]->setVisible(true); // chip facts of the last Test Option
    select_model("QVX73C58KD");
    // isHidden() tells the label's own state; isVisible() would also be false merely because a
    // parent is not shown.
    EXPECT_TRUE(w->LabLock[3]->isHidden());
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("ISP DEMO")), "_no_");
    EXPECT_EQ(w->TabStrip1->tabText(w->tab_index_for_key("TJXZ")), "_no_");
    EXPECT_TRUE(w->comDownSoft_ICE->isEnabled());
    EXPECT_EQ(w->softice_image_file, "QVX58_2003.ROM");
    EXPECT_EQ(w->txtISP_reange[2]->text(), "0E000");

    select_model("QVX73LE51KC");
    EXPECT_EQ(w->txtISP_reange[1]->text(), "0FFF");
    // The two ranges need not touch: here the first ends at 0FFF and the second starts at 3800.
    EXPECT_EQ(w->txtISP_reange[2]->text(), "03800");
    EXPECT_EQ(w->txtISP_reange[3]->text(), "03BFF");
    EXPECT_EQ(w->combMcuModel->count(), 33);
}

TEST_F(ImageWindowTest, StartUpViewShowsZeros) {
    // The rendered text begins with two empty lines, so block 2 is the first row of bytes.
    const QString first_row = w->txtBuffer2->document()->findBlockByNumber(2).text();
    EXPECT_EQ(first_row, QStringLiteral(" 000000   ") + QStringLiteral("00 ").repeated(16));
    EXPECT_EQ(w->range_start, 0);
    EXPECT_EQ(w->range_end, 1023);
    // This is the maximum before any file is loaded. The rule that the later tests check, last row
    // minus 3, would give 1023 / 16 - 3 = 60 for this range.
    EXPECT_EQ(w->VScroll1_model.max(), 64);
}

TEST_F(ImageWindowTest, OpenHexFileFillsTheBufferAndTheView) {
    select_model("QVX73C58KD");
    open(fixture_path("blink.hex"));
    // The streamed part is evaluated only when the expectation fails, that is when there is a box,
    // so front() is never called on an empty list.
    EXPECT_TRUE(log.boxes.empty()) << log.boxes.front().toStdString();
    EXPECT_EQ(w->file_loaded, kSet);
    const QByteArray bin = file_bytes(fixture_path("blink.bin"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(w->code_buffer.data()), bin.size()), bin);
    EXPECT_EQ(w->file_start, 0);
    EXPECT_EQ(w->file_end, 181);
    EXPECT_EQ(w->range_start, 0);
    EXPECT_EQ(w->range_end, 181);
    // The length is shown in hexadecimal and counts both ends: 181 - 0 + 1 = 182 = B6.
    EXPECT_EQ(w->txt_length->text(), "B6");
    EXPECT_EQ(w->Frame7->title(), QStringLiteral("File: ") + fixture_path("blink.hex"));
    EXPECT_TRUE(w->txtFileCheckSum->text().endsWith("H       "));
    // 22 characters are the 10 of the row's head plus four bytes of 3 characters each.
    EXPECT_EQ(w->txtBuffer2->document()->findBlockByNumber(2).text().left(22), " 000000   02 00 06 02 ");
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "QVX_ISP", "QVX_ISP");
    EXPECT_EQ(s.value("Settings/FilePath").toString(), fixture_path("blink.hex"));
}

TEST_F(ImageWindowTest, CancelledOpenDialogKeepsTheEditedBuffer) {
    select_model("QVX73C58KD");
    open(fixture_path("blink.hex"));
    // The file starts with 02, so a reload after the cancelled dialog would overwrite this value
    // and be noticed.
    w->code_buffer[0] = 0x55; // as after an edit in the hex view
    open(QString());
    EXPECT_EQ(dialog_folders.size(), 2u);
    EXPECT_EQ(dialog_folders[1], fixture_path("blink.hex")) << "the dialog opens on the remembered file";
    EXPECT_EQ(w->code_buffer[0], 0x55);
    EXPECT_EQ(w->file_loaded, kSet);
}

TEST_F(ImageWindowTest, RefusedBufferStartReadsNothing) {
    select_model("QVX73C51KC");
    w->Text4->setText("8000");
    open(fixture_path("blink.hex"));
    // One attempt gives two boxes, and their order is checked: first the advice to choose another
    // model, then the refused address.
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[0], u("MCU Type is wrong, please select another MCU and open the file again.\n"
                              "         Chinese:MCU 型号错。请重选 MCU、重新打开文件。"));
    EXPECT_EQ(log.boxes[1],
              u("Buffer Start Address Outrun the valid scope. \n   缓冲区起始地址超出有效空间。"));
    EXPECT_EQ(w->file_loaded, kClear);
    EXPECT_EQ(w->code_buffer[0], 0);
    log.boxes.clear();
    // Nine digits need 36 bits. Such a start must be refused as out of range and not be cut down
    // to a smaller number that might pass.
    w->Text4->setText("FFFFFFFFF");
    open(fixture_path("blink.hex"));
    EXPECT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(w->file_loaded, kClear);
    // A start that is no hexadecimal number says so, and only that.
    for (const char *bad : {"-1", "12G"}) {
        log.boxes.clear();
        w->Text4->setText(bad);
        open(fixture_path("blink.hex"));
        EXPECT_EQ(log.boxes, std::vector<QString>{u("Buffer Start Address is not a hexadecimal number. \n"
                                                    "   缓冲区起始地址不是十六进制数。")})
            << bad;
        EXPECT_EQ(w->file_loaded, kClear);
        EXPECT_EQ(w->code_buffer[0], 0);
    }
}

TEST_F(ImageWindowTest, FileThatCannotBeReadIsNotLoaded) {
    select_model("QVX73C58KD");
    open(fixture_path("blink.hex"));
    // The flag has to be set here, so that finding it clear after the failed open shows that the
    // failure reset it.
    ASSERT_EQ(w->file_loaded, kSet);
    open(files.filePath("gone.hex"));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0], u("Can not find the file./找不到文件\n") + files.filePath("gone.hex"));
    EXPECT_EQ(w->file_loaded, kClear);

    // The remembered file is gone: reloading says so and keeps the path it had.
    log.boxes.clear();
    const QString before = w->file_path;
    EXPECT_FALSE(w->reload_file_path());
    EXPECT_EQ(log.boxes, std::vector<QString>{u("Can not find the file./找不到文件")});
    EXPECT_EQ(w->file_path, before);
}

TEST_F(ImageWindowTest, BadLinesAndReportBoxes) {
    select_model("QVX73C58KD");
    const QString path = files.filePath("bad.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first record's bytes add up to 44, so its checksum should be BC, not BE. The second one
    // is correct (sum A3, checksum 5D) but puts its byte at 8000, one past the last address kept,
    // 7FFF.
    f.write(":0300000002003FBE\r\n:01800000225D\r\n:00000001FF\r\n");
    f.close();
    open(path);
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[0], "Checksum\n\n:0300000002003FBE");
    EXPECT_EQ(titles[0], path);
    EXPECT_EQ(
        log.boxes[1],
        u("    File over the valid scope.\n文件超出有效空间, 超出的部分已丢失。\n\n       按确定继续。"));
    EXPECT_EQ(titles[1], "Open HEX file");
    EXPECT_EQ(w->file_end, 0x7FFF);
    // The record with the wrong checksum is reported, yet its data is stored all the same: 3F is
    // its third byte, at address 2.
    EXPECT_EQ(w->code_buffer[2], 0x3F);
    EXPECT_EQ(w->file_loaded, kSet);
}

TEST_F(ImageWindowTest, ReaderChoiceLooksAtTheFileNameOnly) {
    select_model("QVX73C58KD");
    // The folder's name ends in .hex while the file's ends in .bin, so a choice made on the whole
    // path could take the wrong reader.
    ASSERT_TRUE(QDir(files.path()).mkpath("release.hex"));
    const QString path = files.filePath("release.hex/fw.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file_bytes(fixture_path("blink.bin")));
    f.close();
    open(path);
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(w->code_buffer.data()), 182),
              file_bytes(fixture_path("blink.bin")));
    EXPECT_EQ(w->txtFileCheckSum->text().right(8), "H       ");
}

TEST_F(ImageWindowTest, BinReaderTakesItsStartAddress) {
    select_model("QVX73C516KD");
    w->Text4->setText("100"); // the SoftICE download reads from 0 whatever Step 2 says
    ASSERT_TRUE(w->read_bin_file(fixture_path("blink.bin"), 0));
    EXPECT_EQ(w->code_buffer[0], 0x02);
    EXPECT_EQ(w->file_start, 0);
    EXPECT_EQ(w->file_end, 181);
    EXPECT_EQ(w->file_loaded, kSet);
    // No such file was created in the temporary folder, so the reader returns false and shows one
    // box.
    EXPECT_FALSE(w->read_bin_file(files.filePath("QVX2000.rom"), 0));
    EXPECT_EQ(log.boxes.size(), 1u);
}

TEST_F(ImageWindowTest, SecondFileWithoutClearingKeepsTheFirst) {
    select_model("QVX73C58KD");
    open(fixture_path("pattern.bin"));
    // With the box unticked the buffer is not cleared before the next file is read, so bytes
    // outside the new file survive.
    w->Check6->setChecked(false);
    w->Text4->setText("2000");
    open(fixture_path("blink.bin"));
    EXPECT_EQ(w->code_buffer[0x10], static_cast<uint8_t>(file_bytes(fixture_path("pattern.bin"))[0x10]));
    EXPECT_EQ(w->code_buffer[0x2000], 0x02);
    EXPECT_EQ(w->range_start, 0);
    // The shown range spans both files: it keeps the first one's start and ends with the second
    // one's last byte, 2000 + B5 = 20B5.
    EXPECT_EQ(w->range_end, 0x2000 + 181);
}

TEST_F(ImageWindowTest, EditingTheBufferAsksOnceEvery20Seconds) {
    select_model("QVX73C58KD");
    open(fixture_path("pattern.bin"));
    log.boxes.clear();
    // Byte 0x12 (row 1, column 2), second digit.
    const int32_t second_digit = 4 + 60 + 10 + 3 * 2 + 1;
    // The position is 4 + 60 + 10 + 6 + 1 = 81. It is already a digit, so the click leaves the
    // caret there.
    click_at(second_digit);
    log.answers = {vbYes};
    w->txtBuffer2_KeyPress(QChar('a'));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0], u("Update the buffer? / 修改缓冲区内容吗?"));
    const uint8_t old = static_cast<uint8_t>(file_bytes(fixture_path("pattern.bin"))[0x12]);
    // Typing the second digit replaces the low four bits only; the high four keep the file's
    // value.
    EXPECT_EQ(w->code_buffer[0x12], (old & 0xF0) | 0x0A);
    // The next digit is selected: the first digit of 0x13.
    EXPECT_EQ(qvx::caret_from_widget(w->hex_view_text, w->txtBuffer2->textCursor().selectionStart()),
              second_digit + 2);
    // No click is needed in between, because the edit before has moved the selection to the first
    // digit of 0x13. This key therefore sets the high four bits.
    w->txtBuffer2_KeyPress(QChar('7'));
    EXPECT_EQ(log.boxes.size(), 1u) << "no second question within 20 s";
    EXPECT_EQ(w->code_buffer[0x13] >> 4, 7);
    EXPECT_TRUE(w->txtBuffer2->toPlainText().contains(QStringLiteral(" 000010   ")));

    EXPECT_TRUE(w->Timer11->running());
    // The permission to edit lasts while Timer11 runs; when it stops, edit_confirmed is clear and
    // the next key asks again.
    wait_for([this] { return !w->Timer11->running(); }); // at a hundredth of its 20 s
    EXPECT_EQ(w->edit_confirmed, kClear);
    log.answers = {vbNo};
    w->txtBuffer2_KeyPress(QChar('1'));
    EXPECT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(w->code_buffer[0x14] >> 4,
              static_cast<uint8_t>(file_bytes(fixture_path("pattern.bin"))[0x14]) >> 4);
}

TEST_F(ImageWindowTest, EditingWithoutAFileChangesNothing) {
    // 4 + 10 is the first digit of the byte at address 0. No file has been opened in this test.
    click_at(4 + 10);
    log.answers = {vbYes};
    w->txtBuffer2_KeyPress(QChar('f'));
    // The question comes before the check for a file. Yes answers the first box; the second finds
    // the queue empty and gets vbOK.
    EXPECT_EQ(log.boxes, (std::vector<QString>{u("Update the buffer? / 修改缓冲区内容吗?"),
                                               u("    Please open file./请打开文件。    ")}));
    EXPECT_EQ(w->code_buffer[0], 0);
    EXPECT_EQ(w->edit_confirmed, kClear);
}

TEST_F(ImageWindowTest, PageKeysAreRefusedPastTheEnds) {
    select_model("QVX73C58KD");
    open(fixture_path("pattern.bin")); // 0x500 bytes: Max = 0x4F / 16... = 80 - 3
    // The last byte is at 4FF, in row 79, so the maximum is 79 - 3 = 76.
    ASSERT_EQ(w->VScroll1_model.max(), 0x4FF / 16 - 3);
    w->txtBuffer2_KeyDown(34);
    EXPECT_EQ(w->VScroll1_model.value(), 16);
    EXPECT_EQ(w->VScroll1->value(), 16);
    // The scroll value counts rows of 16 bytes: 16 rows down is address 100.
    EXPECT_TRUE(w->txtBuffer2->toPlainText().contains(QStringLiteral(" 000100   ")));
    for (int i = 0; i < 3; ++i)
        w->txtBuffer2_KeyDown(34);
    EXPECT_EQ(w->VScroll1_model.value(), 64) << "76 would pass Max (76): refused, not clamped";
    w->txtBuffer2_KeyDown(33);
    EXPECT_EQ(w->VScroll1_model.value(), 48);
}

TEST_F(ImageWindowTest, SerialNumberArmsWritesAndAdvances) {
    select_model("QVX73C52KC");
    // The defaults (address FFFF) lie above this model's usable end.
    w->cheAuto_Increase->click();
    EXPECT_EQ(log.boxes, std::vector<QString>{u("自动增量低位地址太大")});
    EXPECT_EQ(w->auto_increase_armed, kClear);
    EXPECT_FALSE(w->texAuto_Increase[0]->isEnabled());
    // The tick alone locks the fields, even when arming was refused. This second click removes the
    // tick and makes them editable again.
    w->cheAuto_Increase->click();
    EXPECT_TRUE(w->texAuto_Increase[0]->isEnabled());

    open(fixture_path("blink.bin"));
    log.boxes.clear();
    // The address names the number's last byte: with a length of 2 it fills 1FFE and 1FFF.
    w->texAuto_Increase[0]->setText("1FFF");
    w->texAuto_Increase[1]->setText("2");
    w->texAuto_Increase[2]->setText("1234");
    w->texAuto_Increase[3]->setText("1");
    w->optAuto_Increase[1]->click(); // decimal
    w->cheAuto_Increase->click();
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(w->auto_increase_armed, kSet);
    // In this mode each byte holds two decimal digits, so 1234 is stored as 12 34 and not as its
    // binary value 04 D2.
    EXPECT_EQ(w->code_buffer[0x1FFE], 0x12);
    EXPECT_EQ(w->code_buffer[0x1FFF], 0x34);
    // The number lies far beyond the file's last byte (181), so the range is stretched to take it
    // in.
    EXPECT_EQ(w->range_end, 0x1FFF);
    EXPECT_EQ(auto_increase_setting("next_value"), "1234");
    EXPECT_EQ(auto_increase_setting("numeral_system"), "1");
    // 511 - 3 = 508: the view starts at address 1FC0, which makes the serial number's row, 1FF0,
    // the fourth one shown.
    EXPECT_EQ(w->VScroll1_model.value(), (0x1FFF - 0) / 16 - 3);
    EXPECT_TRUE(w->txtBuffer2->toPlainText().contains(QStringLiteral(" 001FF0   ")));

    // Adds the step to the value, writes the new number into the buffer and stores it, so the
    // settings hold the number for the next chip.
    EXPECT_TRUE(w->next_serial_after_chip());
    EXPECT_EQ(w->texAuto_Increase[2]->text(), "1235");
    EXPECT_EQ(w->code_buffer[0x1FFF], 0x35);
    EXPECT_EQ(w->auto_increase_armed, kSet);
    EXPECT_EQ(auto_increase_setting("next_value"), "1235");

    // Loading a file unticks and disarms.
    open(fixture_path("blink.bin"));
    EXPECT_FALSE(w->cheAuto_Increase->isChecked());
    EXPECT_EQ(w->auto_increase_armed, kClear);
    EXPECT_TRUE(w->texAuto_Increase[0]->isEnabled());
}

TEST_F(ImageWindowTest, HexSerialThatOutgrowsItsBytesDisarms) {
    select_model("QVX73C58KD");
    open(fixture_path("blink.bin"));
    log.boxes.clear();
    w->texAuto_Increase[0]->setText("100");
    w->texAuto_Increase[1]->setText("1");
    // 255 is the largest number that fits in the single byte chosen above.
    w->texAuto_Increase[2]->setText("255");
    w->optAuto_Increase[0]->click();
    w->cheAuto_Increase->click();
    ASSERT_EQ(w->auto_increase_armed, kSet);
    EXPECT_EQ(w->code_buffer[0x100], 0xFF);
    EXPECT_FALSE(w->next_serial_after_chip());
    // The field has already advanced to 256, which is 100 in hexadecimal and needs two bytes. The
    // buffer keeps FF and the false result goes with disarming, so the number is not stored cut
    // short.
    EXPECT_EQ(w->texAuto_Increase[2]->text(), "256");
    EXPECT_EQ(log.boxes, std::vector<QString>{QString::fromStdString(qvx::serial_hex_does_not_fit_text(1))});
    EXPECT_EQ(w->code_buffer[0x100], 0xFF);
    EXPECT_EQ(w->auto_increase_armed, kClear);
}

TEST_F(ImageWindowTest, SerialNumberAtAddressZeroKeepsTheRangeAtZero) {
    select_model("QVX73C58KD");
    open(fixture_path("blink.bin"));
    w->texAuto_Increase[0]->setText("0");
    w->texAuto_Increase[1]->setText("1");
    w->texAuto_Increase[2]->setText("7");
    // This mode stores the digits as characters, so 7 becomes the byte 37 hexadecimal.
    w->optAuto_Increase[2]->click();
    w->cheAuto_Increase->click();
    EXPECT_EQ(w->auto_increase_armed, kSet);
    // The address before the number would be -1 here; the range must still start at 0.
    EXPECT_EQ(w->range_start, 0);
    EXPECT_EQ(w->code_buffer[0], '7');
}

TEST_F(ImageWindowTest, StoreFileWritesTheRangeAndReplacesTheOldFile) {
    select_model("QVX73C58KD");
    open(fixture_path("blink.hex"));
    next_save = files.filePath("out.bin");
    {
        QFile old(next_save);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is far longer than the 182 bytes to be stored, so any of it left behind
        // after them would fail the comparison.
        old.write(QByteArray(0x10000, 'x'));
    }
    w->txt_Start_Address->setText("0");
    ASSERT_EQ(w->txt_length->text(), "B6");
    w->comStoreFile_Click();
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(file_bytes(next_save), file_bytes(fixture_path("blink.bin")));

    // Both fields are hexadecimal: 16 bytes from offset 16, which mid(0x10, 0x10) cuts from the
    // reference file.
    w->txt_Start_Address->setText("10");
    w->txt_length->setText("10");
    w->comStoreFile_Click();
    EXPECT_EQ(file_bytes(next_save), file_bytes(fixture_path("blink.bin")).mid(0x10, 0x10));
}

TEST_F(ImageWindowTest, StoreFileRefusalsAndWriteFailures) {
    w->txt_Start_Address->setText("8000");
    // 8000 + 8001 = 10001, one byte more than 64 KB, so the handler refuses before it creates a
    // file.
    w->txt_length->setText("8001");
    next_save = files.filePath("never.bin");
    w->comStoreFile_Click();
    EXPECT_EQ(log.boxes, std::vector<QString>{u("File length too big.\n文件长度太大。")});
    EXPECT_FALSE(QFile::exists(next_save));

    log.boxes.clear();
    w->txt_length->setText("10");
    // The length now passes, but the folder does not exist, so this failure comes from writing the
    // file.
    next_save = files.filePath("no/such/folder/out.bin");
    w->comStoreFile_Click();
    ASSERT_EQ(log.boxes.size(), 1u);
    // Only the start is compared; what follows the path in the message is left open.
    EXPECT_TRUE(log.boxes[0].startsWith(u("Can not write the file./无法写入文件\n") + next_save));

    w->txt_length->setText("");
    // An empty field, either of the two, disables the button, and the state follows each change of
    // text at once.
    EXPECT_FALSE(w->comStoreFile->isEnabled());
    w->txt_length->setText("1");
    EXPECT_TRUE(w->comStoreFile->isEnabled());
    w->txt_Start_Address->setText("");
    EXPECT_FALSE(w->comStoreFile->isEnabled());
}

TEST_F(ImageWindowTest, FileButtonsWaitForTheRunningOperation) {
    select_model("QVX73C58KD");
    // The guard holds the window's operation until the end of the test body. It is destroyed
    // before the fixture, so its reference to the window stays valid.
    OperationGuard running(*w);
    ASSERT_TRUE(running);
    // A usable path is set, so a handler that did not wait would load the file and be caught by
    // the checks below.
    next_open = fixture_path("blink.hex");
    w->comLoadFile_Click();
    EXPECT_TRUE(dialog_folders.empty());
    EXPECT_EQ(w->file_loaded, kClear);
    next_save = files.filePath("out.bin");
    w->comStoreFile_Click();
    EXPECT_FALSE(QFile::exists(next_save));
}

} // namespace
