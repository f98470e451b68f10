// Page 5: the auto-increment serial number written into the code buffer before each chip.
#include "window/frmMain.h"

#include "image/serial_number.h"
#include "link/legacy_numbers.h"
#include "window/image_text.h"
#include "window/settings_store.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace isp {

namespace {

// Keeps the serial number in code_buffer in step with the page's four text fields and three format
// buttons. Ticking the box locks the fields, then checks, saves and writes the number; after a
// chip, next_serial_after_chip adds the increment, writes again and saves. page_settings rereads
// the controls at each step, so the fields themselves hold the number between calls, while
// auto_increase_armed tells whether it was accepted. Writing uses the address left by the last
// check_auto_increase, which therefore has to run first.
const QString kAutoIncreaseSection = QStringLiteral("Auto_Increase");

qvx::SerialSettings page_settings(const frmMain &w) {
    qvx::SerialSettings s;
    s.address = utf8(w.texAuto_Increase[0]->text());
    s.length = utf8(w.texAuto_Increase[1]->text());
    s.next_value = utf8(w.texAuto_Increase[2]->text());
    s.increase = utf8(w.texAuto_Increase[3]->text());
    if (w.optAuto_Increase[2]->isChecked())
        s.format = qvx::SerialFormat::Ascii;
    else if (w.optAuto_Increase[1]->isChecked())
        s.format = qvx::SerialFormat::Decimal;
    else
        s.format = qvx::SerialFormat::Hexadecimal;
    return s;
}

} // namespace

void frmMain::cheAuto_Increase_Click() {
    const bool on = cheAuto_Increase->isChecked();
    for (QLineEdit *e : texAuto_Increase)
        e->setEnabled(!on);
    for (QRadioButton *b : optAuto_Increase)
        b->setEnabled(!on);
    // Disarmed before the check, because check_auto_increase leaves the flag as it was when it
    // refuses.
    auto_increase_armed = kClear;
    serial_refusal.clear();
    if (!on)
        return;
    if (check_auto_increase() != 0)
        return; // stays ticked with the fields locked, but nothing is armed
    // Saved after the check, which may have rewritten next_value, and before the write, so a
    // refused write still keeps the settings.
    save_auto_increase_settings();
    write_serial_to_buffer();
    update_view_extents();
    scroll_to_serial();
}

Status frmMain::check_auto_increase() {
    const qvx::SerialCheck c = qvx::check_serial_settings(page_settings(*this), current_model_layout());
    // The text is set before the flag: texAuto_Increase_Change clears auto_increase_armed, so
    // arming first could be undone here.
    texAuto_Increase[2]->setText(qs(c.next_value));
    auto_increase_address = c.address;
    if (!c.ok) {
        serial_refusal = qs(c.message);
        MsgBox(serial_refusal);
        return -1;
    }
    auto_increase_length = saturatedInt16(c.length);
    auto_increase_armed = kSet;
    return 0;
}

bool frmMain::write_serial_to_buffer() {
    const qvx::SerialWrite w = qvx::write_serial(page_settings(*this), auto_increase_address, code_buffer);
    if (!w.ok) {
        serial_refusal = qs(w.message);
        MsgBox(serial_refusal);
        auto_increase_armed = kClear; // a number that is not in the buffer must not count as applied
        return false;
    }
    return true;
}

void frmMain::advance_serial() {
    if (auto_increase_armed == 0)
        return;
    const std::string next = qvx::advanced_serial(page_settings(*this));
    // An empty result means the value could not be advanced; the field then keeps the old number.
    if (next.empty()) {
        serial_refusal = qs(qvx::kSerialNotDecimal);
        MsgBox(serial_refusal);
        auto_increase_armed = kClear;
        return;
    }
    texAuto_Increase[2]->setText(qs(next));
}

bool frmMain::next_serial_after_chip() {
    if (!cheAuto_Increase->isChecked() || auto_increase_armed == 0)
        return false;
    // Cleared first, so that an empty refusal after advance_serial means the number moved on and
    // may be written.
    serial_refusal.clear();
    advance_serial();
    // The new value is the tool's own change of the field; it stays armed only once written.
    const bool written = serial_refusal.isEmpty() && write_serial_to_buffer();
    VScroll1_Change();
    save_auto_increase_settings();
    auto_increase_armed = written ? kSet : kClear;
    return written;
}

void frmMain::scroll_to_serial() {
    // One scroll step is 16 bytes and the view starts three rows above the serial: with
    // range_start 0, address 0x1000 gives 256 - 3 = 253. An address in the first three rows gives
    // a negative value, as 0x20 gives 2 - 3 = -1.
    set_vscroll_value((static_cast<int64_t>(auto_increase_address) - range_start) / 16 - 3);
    VScroll1_Change();
}

void frmMain::load_auto_increase_settings() {
    auto store = settings::open_store();
    const settings::SettingsLookup get = settings::section_lookup(*store, kAutoIncreaseSection);
    const qvx::SerialSettings defaults;
    // Falls back key by key, so a store holding only some keys mixes saved values with defaults.
    const auto text = [&get](const char *key, const std::string &fallback) {
        const std::optional<QString> v = get(QString::fromLatin1(key));
        return v ? *v : qs(fallback);
    };
    texAuto_Increase[0]->setText(text("address", defaults.address));
    texAuto_Increase[1]->setText(text("Length", defaults.length));
    texAuto_Increase[2]->setText(text("next_value", defaults.next_value));
    texAuto_Increase[3]->setText(text("Increase", defaults.increase));
    const qvx::SerialFormat f = qvx::serial_format_from_setting(
        utf8(text("numeral_system", qvx::serial_format_setting(defaults.format))));
    // The enum value is the button index, so SerialFormat must keep hexadecimal, decimal and ASCII
    // at 0, 1 and 2, the order page_settings reads.
    optAuto_Increase[static_cast<size_t>(f)]->setChecked(true);
}

void frmMain::save_auto_increase_settings() {
    const qvx::SerialSettings s = page_settings(*this);
    auto store = settings::open_store();
    settings::write_pairs(*store, kAutoIncreaseSection,
                          {{QStringLiteral("address"), texAuto_Increase[0]->text()},
                           {QStringLiteral("Length"), texAuto_Increase[1]->text()},
                           {QStringLiteral("next_value"), texAuto_Increase[2]->text()},
                           {QStringLiteral("Increase"), texAuto_Increase[3]->text()},
                           {QStringLiteral("numeral_system"), qs(qvx::serial_format_setting(s.format))}});
}

void frmMain::optAuto_Increase_Click() {
    auto_increase_armed = kClear;
}

void frmMain::texAuto_Increase_Change() {
    auto_increase_armed = kClear;
}

} // namespace isp
