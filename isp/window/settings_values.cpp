/*
 * Turns the stored texts of the section into typed values and back. Reading takes each text from
 * the lookup, checks it as a decimal number, rounds it and tests it against a list size or range,
 * and one bad entry costs only its own default. Writing builds key and text pairs in a fixed
 * order, with the spellings the reading side compares against. Both directions share the key
 * tables below, so a format is read from the keys it was written to.
 */
#include "window/settings_values.h"

#include "link/legacy_numbers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace settings {

namespace {

// The order in each of these tables is baud, parity, data bits, stop bits; serial_choice and
// add_serial_pairs pick the keys by position, so a reordered table would swap settings.
const QString kUserCodeKeys[4] = {QStringLiteral("UserCodeBaud"), QStringLiteral("UserCodeParity"),
                                  QStringLiteral("UserCodeDataBits"), QStringLiteral("UserCodeStopBits")};
const QString kDemoDownloadKeys[4] = {
    QStringLiteral("ISP_DEMO_DownLoad_Baud"), QStringLiteral("ISP_DEMO_DownLoad_Parity"),
    QStringLiteral("ISP_DEMO_DownLoad_DataBits"), QStringLiteral("ISP_DEMO_DownLoad_StopBits")};
const QString kDemoUserCodeKeys[4] = {
    QStringLiteral("ISP_DEMO_UserCodeBaud"), QStringLiteral("ISP_DEMO_UserCodeParity"),
    QStringLiteral("ISP_DEMO_UserCodeDataBits"), QStringLiteral("ISP_DEMO_UserCodeStopBits")};

// A plain decimal number with an optional sign and fraction, blanks around it allowed.
std::optional<double> stored_number(const QString &text) {
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)\s*$)"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A very long run of digits passes the pattern but is too large for a double, so it is turned
    // away before the rounding.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The index stored under `key` when it names an entry of a list of `count`; else `fallback`.
int list_index(const SettingsLookup &lookup, const QString &key, int count, int fallback) {
    const auto text = lookup(key);
    if (!text) {
        return fallback;
    }
    // The index is tested after rounding: with a count of 4, "2.5" gives 2, while "3.5" rounds to
    // 4 and gives the fallback. The fallback itself is not tested against the count.
    const auto value = stored_int16(*text);
    if (!value || *value < 0 || *value >= count) {
        return fallback;
    }
    return *value;
}

// Each part falls back alone, so a bad parity leaves the stored baud in force. The baud count is
// passed separately because the user-code and demo lists differ in length.
SerialChoice serial_choice(const SettingsLookup &lookup, const QString (&keys)[4], const ListSizes &sizes,
                           int baud_count, const SerialChoice &fallback) {
    SerialChoice choice;
    choice.baud = list_index(lookup, keys[0], baud_count, fallback.baud);
    choice.parity = list_index(lookup, keys[1], sizes.parities, fallback.parity);
    choice.data_bits = list_index(lookup, keys[2], sizes.data_bits, fallback.data_bits);
    choice.stop_bits = list_index(lookup, keys[3], sizes.stop_bits, fallback.stop_bits);
    return choice;
}

void add_serial_pairs(std::vector<std::pair<QString, QString>> &pairs, const QString (&keys)[4],
                      const SerialChoice &choice) {
    pairs.emplace_back(keys[0], QString::number(choice.baud));
    pairs.emplace_back(keys[1], QString::number(choice.parity));
    pairs.emplace_back(keys[2], QString::number(choice.data_bits));
    pairs.emplace_back(keys[3], QString::number(choice.stop_bits));
}

// Not limited to 16 bits, unlike the list indexes. With `positive` set, zero and negative sizes
// give the fallback; a position may be negative, so "-200" is kept for the left edge.
int geometry_value(const SettingsLookup &lookup, const QString &key, int fallback, bool positive) {
    const auto text = lookup(key);
    if (!text) {
        return fallback;
    }
    const auto value = stored_number(*text);
    if (!value) {
        return fallback;
    }
    const int64_t rounded = isp::roundHalfEven(*value);
    // Compared in 64 bits before the cast, so "3000000000" gives the fallback instead of a wrapped
    // number.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max() ||
        (positive && rounded <= 0)) {
        return fallback;
    }
    return static_cast<int>(rounded);
}

} // namespace

std::optional<int> stored_int16(const QString &text) {
    const auto value = stored_number(text);
    if (!value) {
        return std::nullopt;
    }
    const int64_t rounded = isp::roundHalfEven(*value);
    // The limit applies to the rounded number: "32767.4" gives 32767, but "32767.5" rounds to
    // 32768 and is refused.
    if (rounded < -32768 || rounded > 32767) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

StoredSettings parse_settings(const SettingsLookup &lookup, const ListSizes &sizes,
                              const QString &program_folder) {
    const StoredSettings defaults;
    StoredSettings values;
    values.device_products = list_index(lookup, kDeviceProducts, sizes.models, defaults.device_products);

    // Three option bits; any other number is not something the tool ever wrote.
    values.option_bits = list_index(lookup, kOptionBits, 8, defaults.option_bits);

    // Taken as stored, with no check that the path exists; only a missing key gives the program
    // folder.
    values.file_path = lookup(kFilePath).value_or(program_folder);
    // Only the exact texts the tool writes select the non-default side, as the tool always did:
    // "00" is the only text that means 00, "True" the only one that means a beep.
    values.fill_ff = lookup(kFillByte).value_or(QStringLiteral("00")) != QStringLiteral("00");
    values.com_port = list_index(lookup, kComPort, sizes.com_ports, defaults.com_port);
    // The defaults differ between the formats: a missing parity gives index 2 here and index 0 for
    // both demo formats.
    values.user_code = serial_choice(lookup, kUserCodeKeys, sizes, sizes.user_code_bauds, defaults.user_code);
    values.demo_download =
        serial_choice(lookup, kDemoDownloadKeys, sizes, sizes.demo_bauds, defaults.demo_download);
    values.demo_user_code =
        serial_choice(lookup, kDemoUserCodeKeys, sizes, sizes.demo_bauds, defaults.demo_user_code);
    values.beep = lookup(kBeepYesNo).value_or(QStringLiteral("True")) == QStringLiteral("True");
    values.redownload_delay =
        list_index(lookup, kDelayReDownload, sizes.redownload_delays, defaults.redownload_delay);

    // The counter is shown as text and counted on as a number: keep it only when it is one.
    const auto count = lookup(kWriteOkCount);
    // The trimmed text is kept, not the number, so " 007 " stays "007". A negative count gives the
    // default "0", and there is no 16-bit limit.
    if (count && stored_number(*count) && count->trimmed().toDouble() >= 0) {
        values.write_ok_count = count->trimmed();
    }
    return values;
}

WindowGeometry parse_geometry(const SettingsLookup &lookup) {
    const WindowGeometry defaults;
    WindowGeometry geometry;
    geometry.left = geometry_value(lookup, kMainLeft, defaults.left, false);
    geometry.top = geometry_value(lookup, kMainTop, defaults.top, false);
    geometry.width = geometry_value(lookup, kMainWidth, defaults.width, true);
    geometry.height = geometry_value(lookup, kMainHeight, defaults.height, true);
    return geometry;
}

std::vector<std::pair<QString, QString>> serial_settings_to_pairs(const StoredSettings &values) {
    std::vector<std::pair<QString, QString>> pairs;
    add_serial_pairs(pairs, kUserCodeKeys, values.user_code);
    add_serial_pairs(pairs, kDemoDownloadKeys, values.demo_download);
    add_serial_pairs(pairs, kDemoUserCodeKeys, values.demo_user_code);
    return pairs;
}

std::vector<std::pair<QString, QString>> settings_to_pairs(const StoredSettings &values) {
    std::vector<std::pair<QString, QString>> pairs;
    pairs.emplace_back(kDeviceProducts, QString::number(values.device_products));
    pairs.emplace_back(kOptionBits, QString::number(values.option_bits));
    // parse_settings compares these spellings exactly, as it does "True" below; "true" would be
    // read back as no beep.
    pairs.emplace_back(kFillByte, values.fill_ff ? QStringLiteral("FF") : QStringLiteral("00"));
    pairs.emplace_back(kComPort, QString::number(values.com_port));
    for (auto &pair : serial_settings_to_pairs(values)) {
        pairs.push_back(std::move(pair));
    }
    pairs.emplace_back(kBeepYesNo, values.beep ? QStringLiteral("True") : QStringLiteral("False"));
    pairs.emplace_back(kDelayReDownload, QString::number(values.redownload_delay));
    // Written without a number check: a text that is no number reaches the file and becomes "0" at
    // the next read.
    pairs.emplace_back(kWriteOkCount, values.write_ok_count.trimmed());
    return pairs;
}

} // namespace settings
