/*
 * Checks the conversion between stored texts and typed settings without touching a file. A map
 * stands in for the store: lookup_of turns it into the lookup function that the parsers call for
 * each key, and parse adds default list sizes and a fixed fallback path. The cases go from an
 * empty store through single numbers and damaged values to a full round trip.
 */
#include "window/settings_values.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using settings::StoredSettings;

// The lambda keeps its own copy of the map, because callers pass temporaries that are gone before
// a stored lookup would be used. A missing key gives nullopt, which stays distinct from a key
// stored with empty text.
settings::SettingsLookup lookup_of(const std::map<QString, QString> &values) {
    return [values](const QString &key) -> std::optional<QString> {
        const auto it = values.find(key);
        if (it == values.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

StoredSettings parse(const std::map<QString, QString> &values) {
    return settings::parse_settings(lookup_of(values), settings::ListSizes{}, QStringLiteral("/opt/qvx"));
}

TEST(SettingsValues, AnEmptyStoreGivesEveryDefault) {
    const StoredSettings values = parse({});
    EXPECT_EQ(values.device_products, 0);
    EXPECT_EQ(values.option_bits, 2);
    EXPECT_EQ(values.file_path, QStringLiteral("/opt/qvx"));
    EXPECT_FALSE(values.fill_ff);
    EXPECT_EQ(values.com_port, 0);
    // The first number is the baud index, the second the parity and the fourth the stop bits. Only
    // the user-code choice defaults to parity 2; both demo choices start at 0.
    EXPECT_EQ(values.user_code, (settings::SerialChoice{2, 2, 0, 0}));
    EXPECT_EQ(values.demo_download, (settings::SerialChoice{2, 0, 0, 0}));
    EXPECT_EQ(values.demo_user_code, (settings::SerialChoice{2, 0, 0, 0}));
    EXPECT_TRUE(values.beep);
    EXPECT_EQ(values.redownload_delay, 4);
    EXPECT_EQ(values.write_ok_count, QStringLiteral("0"));
    EXPECT_EQ(settings::parse_geometry(lookup_of({})), (settings::WindowGeometry{0, 0, 12000, 9045}));
}

TEST(SettingsValues, StoredNumbersAreWholeNumbersOrNothing) {
    // nullopt marks a text that gives no number at all. Halves go to the even neighbour, so 2.5
    // gives 2 but 3.5 gives 4, and the result must fit 16 signed bits, so 32767 passes and 32768
    // does not. Surrounding blanks and a plus sign are accepted; hex, exponents and trailing
    // letters are not.
    const struct {
        const char *text;
        std::optional<int> value;
    } cases[] = {{"3", 3},
                 {" 12 ", 12},
                 {"-1", -1},
                 {"2.5", 2},
                 {"3.5", 4},
                 {"32767", 32767},
                 {"32768", std::nullopt},
                 {"-32769", std::nullopt},
                 {"", std::nullopt},
                 {"abc", std::nullopt},
                 {"3x", std::nullopt},
                 {"0x10", std::nullopt},
                 {"1e3", std::nullopt},
                 {"+7", 7}};
    for (const auto &c : cases) {
        EXPECT_EQ(settings::stored_int16(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(SettingsValues, ADamagedValueFallsBackToItsOwnDefaultOnly) {
    // Several numbers here sit just past the end of their list: device 33, user-code baud 12 and
    // demo download baud 9 are refused, while the round trip below keeps 32, 11 and 8.
    const StoredSettings values = parse({{QStringLiteral("DeviceProducts"), QStringLiteral("33")},
                                         {QStringLiteral("安全锁"), QStringLiteral("lock")},
                                         {QStringLiteral("COM_port"), QStringLiteral("12")},
                                         {QStringLiteral("Dalay_ReDownLoad"), QStringLiteral("-1")},
                                         {QStringLiteral("UserCodeBaud"), QStringLiteral("12")},
                                         {QStringLiteral("UserCodeParity"), QStringLiteral("1")},
                                         {QStringLiteral("ISP_DEMO_DownLoad_Baud"), QStringLiteral("9")},
                                         {QStringLiteral("ISP_DEMO_DownLoad_Baud"), QStringLiteral("9")},
                                         {QStringLiteral("ISP_DEMO_UserCodeStopBits"), QStringLiteral("2")},
                                         {QStringLiteral("Write_OK_Count"), QStringLiteral("many")}});
    EXPECT_EQ(values.device_products, 0);
    EXPECT_EQ(values.option_bits, 2);
    EXPECT_EQ(values.com_port, 0);
    EXPECT_EQ(values.redownload_delay, 4);
    // Fallback works per field: baud 12 becomes the default 2, while the stored parity 1 beside it
    // stays.
    EXPECT_EQ(values.user_code, (settings::SerialChoice{2, 1, 0, 0}));
    EXPECT_EQ(values.demo_download.baud, 2);
    EXPECT_EQ(values.demo_user_code, (settings::SerialChoice{2, 0, 0, 2}));
    EXPECT_EQ(values.write_ok_count, QStringLiteral("0"));
}

TEST(SettingsValues, OnlyTheExactTextsTheToolWritesSelectFillByte00AndTheBeep) {
    // Unknown text and a missing key differ. A missing fillbyte means 00, but any text tried here
    // other than 00 selects FF; a missing BeepYesNo means a beep, but true in lower case turns it
    // off.
    EXPECT_FALSE(parse({{QStringLiteral("fillbyte"), QStringLiteral("00")}}).fill_ff);
    EXPECT_TRUE(parse({{QStringLiteral("fillbyte"), QStringLiteral("FF")}}).fill_ff);
    EXPECT_TRUE(parse({{QStringLiteral("fillbyte"), QStringLiteral("ff")}}).fill_ff);
    EXPECT_TRUE(parse({{QStringLiteral("BeepYesNo"), QStringLiteral("True")}}).beep);
    EXPECT_FALSE(parse({{QStringLiteral("BeepYesNo"), QStringLiteral("true")}}).beep);
    EXPECT_FALSE(parse({{QStringLiteral("BeepYesNo"), QStringLiteral("False")}}).beep);
}

TEST(SettingsValues, GeometryValuesThatAreNotUsableFallBackOneByOne) {
    const auto geometry =
        settings::parse_geometry(lookup_of({{QStringLiteral("MainLeft"), QStringLiteral("-300")},
                                            {QStringLiteral("MainTop"), QStringLiteral("top")},
                                            {QStringLiteral("MainWidth"), QStringLiteral("0")},
                                            {QStringLiteral("MainHeight"), QStringLiteral("7000")}}));
    // A negative left edge is usable and kept, whereas a width of 0 is not and becomes 12000.
    EXPECT_EQ(geometry, (settings::WindowGeometry{-300, 0, 12000, 7000}));
}

TEST(SettingsValues, WhatIsSavedParsesBackToTheSameValues) {
    StoredSettings values;
    values.device_products = 32;
    values.option_bits = 5;
    values.file_path = QStringLiteral("/opt/qvx");
    values.fill_ff = true;
    values.com_port = 7;
    values.user_code = {11, 2, 3, 2};
    values.demo_download = {8, 1, 1, 1};
    values.demo_user_code = {0, 2, 2, 0};
    values.beep = false;
    values.redownload_delay = 7;
    values.write_ok_count = QStringLiteral("41");
    const auto pairs = settings::settings_to_pairs(values);
    // Seven single values and three serial choices of four fields make 19, which leaves no room
    // for the file path. The comparison at the end still holds because values.file_path equals the
    // fallback that parse supplies.
    ASSERT_EQ(pairs.size(), 19u);
    EXPECT_EQ(pairs.front().first, QStringLiteral("DeviceProducts"));
    EXPECT_EQ(pairs[1], std::make_pair(QStringLiteral("安全锁"), QStringLiteral("5")));
    EXPECT_EQ(pairs.back(), std::make_pair(QStringLiteral("Write_OK_Count"), QStringLiteral("41")));
    std::map<QString, QString> stored(pairs.begin(), pairs.end());
    EXPECT_EQ(parse(stored), values);
}

} // namespace
