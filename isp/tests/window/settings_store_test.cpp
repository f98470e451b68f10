/*
 * Runs the settings store against a real INI file in a temporary directory, once with a file the
 * store wrote itself and once with one written by hand.
 */
#include "window/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // setPath affects only QSettings objects created afterwards, so it has to come before the
        // first open_store.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    QString file_path() const { return dir_.path() + QStringLiteral("/QVX_ISP/QVX_ISP.ini"); }
    QTemporaryDir dir_;
};

TEST_F(SettingsStore, EveryKeyOfTheSectionSurvivesAFreshStoreIncludingTheChineseOne) {
    settings::StoredSettings values;
    values.device_products = 5;
    values.option_bits = 6;
    values.fill_ff = true;
    values.com_port = 3;
    values.beep = false;
    values.redownload_delay = 0;
    values.write_ok_count = QStringLiteral("123");
    values.file_path = QStringLiteral("/home/tech/固件, v2.hex");
    {
        // The block ends this store before the file is checked, so the values below are read
        // through a newly opened one.
        auto store = settings::open_store();
        auto pairs = settings::settings_to_pairs(values);
        // The path holds a comma on purpose: QSettings reads an unquoted comma in an INI value as
        // a list separator.
        pairs.emplace_back(settings::kFilePath, values.file_path);
        ASSERT_TRUE(settings::write_pairs(*store, settings::kSection, pairs));
    }
    ASSERT_TRUE(QFile::exists(file_path()));

    auto store = settings::open_store();
    const auto lookup = settings::section_lookup(*store, settings::kSection);
    EXPECT_EQ(lookup(QStringLiteral("安全锁")), QStringLiteral("6"));
    EXPECT_EQ(settings::parse_settings(lookup, {}, QStringLiteral("/elsewhere")), values);
}

TEST_F(SettingsStore, AHandEditedFileWithAnUnquotedCommaStillReadsAsOneText) {
    QDir().mkpath(dir_.path() + QStringLiteral("/QVX_ISP"));
    QFile file(file_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nFilePath=/tmp/a,b.hex\nCOM_port=x\n");
    file.close();
    auto store = settings::open_store();
    const auto lookup = settings::section_lookup(*store, settings::kSection);
    EXPECT_EQ(lookup(settings::kFilePath), QStringLiteral("/tmp/a,b.hex"));
    EXPECT_EQ(lookup(QStringLiteral("DeviceProducts")), std::nullopt);
    // COM_port is present but x is no number, so the port falls back to 0.
    EXPECT_EQ(settings::parse_settings(lookup, {}, {}).com_port, 0);
}

} // namespace
