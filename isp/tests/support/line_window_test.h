// The base of end-to-end tests that drive the real window over a line: a fresh settings folder, a
// pseudo-terminal the window opens as COM1, and the window itself. The simulated peer on the other
// side belongs to the test; a test that has one stops it in its own TearDown before this one runs
// (the peer must not outlive the line).
#pragma once

#include "peers/pty_pair.h"
#include "support/window_fixture.h"
#include "window/frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace qvx_test {

class LineWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensure_app();
        ASSERT_TRUE(settings_dir_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
        line_ = std::make_unique<peers::PtyPair>();
        ::setenv("QVX_ISP_COM1", line_->slavePath().c_str(), 1);
    }

    void TearDown() override {
        window_.reset();
        line_.reset();
        ::unsetenv("QVX_ISP_COM1");
    }

    // A started window (Form_Load has run) with test seams; long timers run at `time_scale`.
    isp::frmMain &open_window(double time_scale = 0.05) {
        window_ = make_window(log_, time_scale);
        window_->Form_Load();
        return *window_;
    }

    // Chooses a model as the user does and waits for the deferred save, which shows the model's
    // ranges in Step 1 (the file readers measure a file against them).
    void choose_model(const QString &name) {
        const int index = window_->combMcuModel->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        window_->combMcuModel->setCurrentIndex(index);
        while (window_->Timer3->running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    QString messages() const { return window_->textMsg->toPlainText(); }

    QTemporaryDir settings_dir_;
    std::unique_ptr<peers::PtyPair> line_;
    std::unique_ptr<isp::frmMain> window_;
    SeamLog log_;
};

} // namespace qvx_test
