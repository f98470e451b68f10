// A test fixture for end-to-end tests: the real window with a fresh settings file, its COM1 on a
// pseudo-terminal whose other side the test's simulated peers own, and a folder for files.
#pragma once

#include "peers/pty_pair.h"
#include "support/e2e_support.h"
#include "support/window_fixture.h"
#include "window/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qvx_test {

class WindowOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ensure_app();
        ASSERT_TRUE(settings_dir_.isValid());
        ASSERT_TRUE(files_dir_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        line_ = std::make_unique<peers::PtyPair>();
        ::setenv("QVX_ISP_COM1", line_->slavePath().c_str(), 1);
    }

    void TearDown() override {
        window_.reset();
        stop_peers();
        line_.reset();
        ::unsetenv("QVX_ISP_COM1");
    }

    // Ends the peers' threads before the line goes (a fixture with peers overrides it).
    virtual void stop_peers() {}

    // The window, started as the program starts it; long timers run at `time_scale`.
    isp::frmMain &open_window(double time_scale = 0.05) {
        window_ = make_window(log_, time_scale);
        window_->Form_Load();
        return *window_;
    }

    void choose_model(const QString &name) {
        const int index = window_->combMcuModel->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        window_->combMcuModel->setCurrentIndex(index);
        // The readers measure a file against the ranges of Step 1, which the deferred save shows.
        while (window_->Timer3->running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // An Intel-HEX file of `size` bytes from address 0 with the pattern of pattern_image.
    QString write_hex_file(int size) {
        image_ = pattern_image(size);
        const QString path = files_dir_.path() + QStringLiteral("/firmware.hex");
        EXPECT_TRUE(qvx_test::write_hex_file(path, image_));
        return path;
    }

    void open_file(const QString &path) {
        window_->seams.open_file_name = [path](const QString &, const QString &, const QString &) {
            return path;
        };
        window_->comLoadFile->click();
        ASSERT_TRUE(window_->file_loaded);
    }

    // Serial number settings of page 5 (step 1), then ticks the box (which arms it).
    void arm_serial(const char *address, const char *bytes, const char *next, int format) {
        window_->texAuto_Increase[0]->setText(QLatin1String(address));
        window_->texAuto_Increase[1]->setText(QLatin1String(bytes));
        window_->texAuto_Increase[2]->setText(QLatin1String(next));
        window_->texAuto_Increase[3]->setText(QStringLiteral("1"));
        window_->optAuto_Increase[static_cast<size_t>(format)]->setChecked(true);
        window_->cheAuto_Increase->click();
    }

    QString messages() const { return window_->textMsg->toPlainText(); }

    // The seconds the Re-Download countdown shows now ("2"), or empty when it shows none.
    QString countdown_shown() const {
        const QString text = messages();
        const QString line = QStringLiteral("Chinese:几秒钟后将继续下载下一个 MCU...  ");
        const qsizetype at = text.lastIndexOf(line);
        if (!text.contains(QStringLiteral("Program succeed. / 下载成功.")) || at < 0)
            return QString();
        return text.mid(at + line.size());
    }

    QString stored(const QString &key) const {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QVX_ISP"),
                        QStringLiteral("QVX_ISP"));
        return store.value(QStringLiteral("Settings/") + key).toString();
    }

    QTemporaryDir settings_dir_;
    QTemporaryDir files_dir_;
    std::unique_ptr<peers::PtyPair> line_;
    std::unique_ptr<isp::frmMain> window_;
    std::vector<uint8_t> image_;
    SeamLog log_;
};

} // namespace qvx_test
