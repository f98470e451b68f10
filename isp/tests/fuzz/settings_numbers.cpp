// libFuzzer target: the values read back from the per-user settings file (a file the user can
// edit) and the number readers every text box and reply goes through. Each value must come back
// inside the range its control or field can hold, and no reading may overflow a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <QString>

#include "download/download_report.h"
#include "fuzz_input.h"
#include "image/serial_number.h"
#include "link/byte_pacing.h"
#include "link/legacy_numbers.h"
#include "window/settings_values.h"

namespace {

// Field i of the input becomes the value of key i, so reordering or inserting keys changes what
// existing inputs mean.
const char *const kKeys[] = {"MainLeft",
                             "MainTop",
                             "MainWidth",
                             "MainHeight",
                             "DeviceProducts",
                             "安全锁",
                             "FilePath",
                             "fillbyte",
                             "COM_port",
                             "UserCodeBaud",
                             "UserCodeParity",
                             "UserCodeDataBits",
                             "UserCodeStopBits",
                             "ISP_DEMO_DownLoad_Baud",
                             "ISP_DEMO_UserCodeStopBits",
                             "BeepYesNo",
                             "Dalay_ReDownLoad",
                             "Write_OK_Count"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Puts one text through each number reader. Results cast to void are not compared; those calls are
// there so that an overflow inside them can be caught by a sanitizer.
void check_numbers(std::string_view text) {
    const double full = isp::leadingNumber(text);
    const double plain = isp::leadingPlainNumber(text);
    const int32_t whole = isp::wholeNumber(text);
    // The bound of one thousand million either way keeps the result well inside int32_t.
    if (whole > 1000000000 || whole < -1000000000)
        std::abort();
    (void)isp::roundHalfEven(full);
    (void)isp::roundHalfEven(plain);
    (void)isp::saturatedInt32(full);
    const int index = isp::versionIndex(text);
    // A number this large must give exactly INT32_MAX, not a wrapped or truncated index.
    if (full > 1e9 && index != INT32_MAX)
        std::abort();
    (void)isp::byte_delay_loops_for(text, 100000, -3.0f);
    (void)download::next_ok_count(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    const qvx::SerialFormat f = qvx::serial_format_from_setting(text);
    if (static_cast<int>(f) < 0 || static_cast<int>(f) > 2)
        std::abort();
    // The count goes straight into the digit calculation, as read from the text, to try extreme
    // lengths.
    const int32_t n = qvx::serial_byte_count(text);
    (void)qvx::serial_digit_count(f, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The same input is used twice: whole as a single number text, then cut into one field per
    // key.
    check_numbers(std::string_view(reinterpret_cast<const char *>(data), size));

    const auto values = fuzz::fields(data, size, kKeyCount);
    std::map<QString, QString> stored;
    // An empty field leaves its key out, so the lookup returns nullopt and the parser has to
    // supply its own value. With "5", an empty field and "7", MainLeft is 5, MainTop is absent and
    // MainWidth is 7.
    for (size_t i = 0; i < kKeyCount; ++i)
        if (!values[i].empty())
            stored[QString::fromUtf8(kKeys[i])] =
                QString::fromUtf8(values[i].data(), static_cast<qsizetype>(values[i].size()));
    // Holds stored by reference, so the map has to outlive both parse calls.
    const settings::SettingsLookup lookup = [&stored](const QString &key) -> std::optional<QString> {
        const auto it = stored.find(key);
        if (it == stored.end())
            return std::nullopt;
        return it->second;
    };
    const settings::ListSizes sizes;
    const settings::StoredSettings s = settings::parse_settings(lookup, sizes, QStringLiteral("/opt/qvx"));
    // The values are list positions: 0 is allowed, count itself is already outside.
    const auto inside = [](int v, int count) { return v >= 0 && v < count; };
    if (!inside(s.device_products, sizes.models) || !inside(s.option_bits, 8) ||
        !inside(s.com_port, sizes.com_ports) || !inside(s.redownload_delay, sizes.redownload_delays) ||
        !inside(s.user_code.baud, sizes.user_code_bauds) || !inside(s.demo_download.baud, sizes.demo_bauds) ||
        !inside(s.demo_user_code.stop_bits, sizes.stop_bits) || !inside(s.user_code.parity, sizes.parities) ||
        !inside(s.user_code.data_bits, sizes.data_bits))
        std::abort();
    // A counter that is kept is a number the next success can count on.
    if (isp::leadingNumber(s.write_ok_count.toStdString()) < 0)
        std::abort();
    // Width and height must be positive even when the stored texts are zero, negative or no
    // numbers.
    const settings::WindowGeometry g = settings::parse_geometry(lookup);
    if (g.width <= 0 || g.height <= 0)
        std::abort();
    for (const auto &[key, value] : stored) {
        // A refused text gives no value, which is fine; a value that is given must fit 16 signed
        // bits.
        const std::optional<int> v = settings::stored_int16(value);
        if (v && (*v < -32768 || *v > 32767))
            std::abort();
    }
    return 0;
}
