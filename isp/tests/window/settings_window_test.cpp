// The "Settings" section through the real window: what start-up makes of a stored file, what the
// deferred save writes, and the success counter's Clear button.
#include "support/window_fixture.h"
#include "window/settings_store.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests build their own window instead of getting one from SetUp, because a stored file has to be
// in place before Form_Load reads it.
class SettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        qvx_test::ensure_app();
        ASSERT_TRUE(dir_.isValid());
        // The window and the stored helper both open their settings under this path, so each test
        // starts without a file and leaves the user's own settings alone.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }

    // The folder is made first because QFile::open does not create it. A failed ASSERT leaves only
    // this helper, not the calling test.
    void write_file(const QByteArray &text) {
        QDir().mkpath(dir_.path() + QStringLiteral("/QVX_ISP"));
        QFile file(dir_.path() + QStringLiteral("/QVX_ISP/QVX_ISP.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Opens a new store on every call, so the answer comes from what was saved and not from the
    // window's controls. nullopt means the key was never written, which the tests use to tell an
    // outstanding save from a saved default.
    std::optional<QString> stored(const QString &key) {
        auto store = settings::open_store();
        return settings::section_lookup(*store, settings::kSection)(key);
    }

    // Returns at once if Timer3 is not running, so a test that expects a save has to assert that
    // first. WaitForMoreEvents sleeps until the next event, and the timer's own tick is enough to
    // wake it.
    void wait_for_save(isp::frmMain &w) {
        while (w.Timer3->running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Each test's window is a local variable, so it is destroyed before this directory and the
    // log.
    QTemporaryDir dir_;
    qvx_test::SeamLog log_;
};

TEST_F(SettingsWindow, StartUpAppliesTheStoredChoicesAndFallsBackWhereAValueIsUnusable) {
    // QSettings writes key characters outside Latin-1 as %U and four hex digits, so the key is
    // spelled that way here. Usable and unusable values are mixed to show that one bad value does
    // not spoil its neighbours.
    write_file("[Settings]\nDeviceProducts=22\n"
               "%U5B89%U5168%U9501=6\n" // 安全锁
               "fillbyte=ff\nCOM_port=12\nBeepYesNo=true\nDalay_ReDownLoad=3\nWrite_OK_Count=41\n"
               "UserCodeBaud=5\nUserCodeParity=x\nISP_DEMO_DownLoad_Parity=1\nISP_DEMO_UserCodeStopBits=2\n"
               "MainWidth=15000\nMainHeight=wide\n");
    auto w = qvx_test::make_window(log_);
    w->Form_Load();
    EXPECT_EQ(w->combMcuModel->currentText(), QStringLiteral("QVX73C58KD"));
    EXPECT_EQ(w->model_family, 0);
    // The stored 6 is 110 in binary: the two set bits check button 0 in the first two rows, and
    // the clear low bit leaves it unchecked in the third.
    EXPECT_TRUE(w->Option0[0]->isChecked()); // over the option panel's defaults
    EXPECT_TRUE(w->Option1[0]->isChecked());
    EXPECT_FALSE(w->Option2[0]->isChecked());
    EXPECT_TRUE(w->optFillbyte[0]->isChecked()); // only "00" means 00
    EXPECT_EQ(w->combCommPort->currentIndex(), 0);
    EXPECT_TRUE(w->optBeepNo->isChecked()); // only "True" means a beep
    // The stored 3 is a position in the list, not a delay. Entry 3 reads 6, and the default entry
    // 4 reads 5.
    EXPECT_EQ(w->comDalay_ReDownLoad->currentText(), QStringLiteral("6"));
    EXPECT_EQ(w->txtWrite_OK_Count->text(), QStringLiteral("41"));
    EXPECT_EQ(w->cobUserCodeBaud->currentIndex(), 5);
    EXPECT_EQ(w->cobUserCodeParity->currentIndex(), 2);
    EXPECT_EQ(w->cob_DEMO_DownLoad_Parity->currentIndex(), 1);
    EXPECT_EQ(w->cob_DEMO_UserCode_StopBits->currentIndex(), 2);
    EXPECT_EQ(w->cobBaudMax->currentIndex(), 0);
    // Stored sizes are in twips, 15 to a pixel here: 15000 gives 1000. The unusable height falls
    // back to 9045, which gives 603.
    EXPECT_EQ(w->width(), 1000);
    EXPECT_EQ(w->height(), 603);
}

TEST_F(SettingsWindow, TheDeferredSaveWritesEveryKeyButNeverTheGeometry) {
    auto w = qvx_test::make_window(log_);
    w->Form_Load();
    w->optBeepNo->click(); // starts the save
    ASSERT_TRUE(w->Timer3->running());
    wait_for_save(*w);
    EXPECT_EQ(stored(QStringLiteral("BeepYesNo")), QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("安全锁")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("fillbyte")), QStringLiteral("00"));
    EXPECT_EQ(stored(QStringLiteral("COM_port")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("Dalay_ReDownLoad")), QStringLiteral("4"));
    EXPECT_EQ(stored(QStringLiteral("Write_OK_Count")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("UserCodeParity")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("ISP_DEMO_UserCodeBaud")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("MainWidth")), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("MainLeft")), std::nullopt);
}

TEST_F(SettingsWindow, ASaveDueBeforeStartUpHasReadEverythingWaitsInsteadOfWritingDefaults) {
    write_file("[Settings]\nUserCodeBaud=7\n");
    auto w = qvx_test::make_window(log_);
    // The controls do not yet hold the stored choices at this point, so writing them out would
    // replace the 7.
    w->save_settings(); // as if Timer3 ticked inside start-up
    EXPECT_EQ(stored(QStringLiteral("UserCodeBaud")), QStringLiteral("7"));
    EXPECT_EQ(stored(QStringLiteral("BeepYesNo")), std::nullopt);
    // The save is put off rather than dropped: the timer runs on and the save is tried again after
    // Form_Load.
    EXPECT_TRUE(w->Timer3->running());
    w->Form_Load();
    wait_for_save(*w);
    EXPECT_EQ(stored(QStringLiteral("UserCodeBaud")), QStringLiteral("7"));
    // This key was missing before, so finding it proves that the save did run and that the 7 above
    // was written back, not just left alone.
    EXPECT_EQ(stored(QStringLiteral("BeepYesNo")), QStringLiteral("True"));
}

TEST_F(SettingsWindow, ClearingTheCounterAsksOnlyWhenThereIsSomethingToClearAndAlwaysWrites) {
    auto w = qvx_test::make_window(log_);
    w->Form_Load();
    w->comClear_OK_Count->click();
    EXPECT_TRUE(log_.boxes.empty());
    // The test runs no event loop after the click, so this value was written by the button itself
    // and not by the deferred save.
    EXPECT_EQ(stored(QStringLiteral("Write_OK_Count")), QStringLiteral("0"));

    // The blanks check that the count is cleaned up: answering No keeps it, yet it is stored as 5
    // without them.
    w->txtWrite_OK_Count->setText(QStringLiteral(" 5 "));
    log_.answers = {isp::vbNo};
    w->comClear_OK_Count->click();
    ASSERT_EQ(log_.boxes.size(), 1u);
    EXPECT_EQ(log_.boxes[0], QStringLiteral("您要把下载成功计数清0吗(Y/N)? "));
    EXPECT_EQ(stored(QStringLiteral("Write_OK_Count")), QStringLiteral("5"));

    log_.answers = {isp::vbYes};
    w->comClear_OK_Count->click();
    EXPECT_EQ(w->txtWrite_OK_Count->text(), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("Write_OK_Count")), QStringLiteral("0"));
}

TEST_F(SettingsWindow, AFirstStartWritesTheSectionHalfASecondLaterAndOpensNoPort) {
    auto w = qvx_test::make_window(log_);
    w->Form_Load();
    EXPECT_FALSE(w->MSComm1->PortOpen());
    // Nothing is stored right after Form_Load; the defaults appear only once the timer has ticked.
    EXPECT_EQ(stored(QStringLiteral("DeviceProducts")), std::nullopt);
    ASSERT_TRUE(w->Timer3->running()); // started by restoring the model
    wait_for_save(*w);
    EXPECT_EQ(stored(QStringLiteral("DeviceProducts")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("安全锁")), QStringLiteral("2"));
    EXPECT_EQ(w->combMcuModel->currentIndex(), 0);
    EXPECT_TRUE(w->optBeepYes->isChecked());
    EXPECT_EQ(w->comDalay_ReDownLoad->currentText(), QStringLiteral("5"));
}

TEST_F(SettingsWindow, OnlyTheEventsThatAlwaysSavedStartTheDeferredSave) {
    auto w = qvx_test::make_window(log_);
    w->Form_Load();
    // Form_Load leaves a save outstanding. Without this wait the first case would find the timer
    // already running and seem to have started it.
    wait_for_save(*w);
    struct Case {
        const char *what;
        std::function<void()> act;
        bool saves;
    };
    // The cases share one window, so their order counts. Each choice has to differ from the
    // current state, since setting the same value again emits no change signal: beep YES can be
    // chosen only because NO was clicked before it.
    const Case cases[] = {
        {"fill byte chosen from the keyboard", [&] { w->optFillbyte[0]->setChecked(true); }, false},
        {"mouse released over the fill byte",
         [&] {
             // The release comes without a press, so the button is not clicked and its choice
             // stays; the release alone has to start the save.
             QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(w->optFillbyte[1], &release);
         },
         true},
        {"beep NO clicked", [&] { w->optBeepNo->click(); }, true},
        {"beep YES chosen", [&] { w->optBeepYes->setChecked(true); }, false},
        {"beep YES loses the focus",
         [&] {
             // The event is sent directly because this window is never shown and so cannot lose a
             // real focus.
             QFocusEvent out(QEvent::FocusOut);
             QCoreApplication::sendEvent(w->optBeepYes, &out);
         },
         true},
        {"ISP DEMO user-code baud chosen", [&] { w->cob_DEMO_UserCode_Baud->setCurrentIndex(4); }, false},
        {"custom-command baud chosen", [&] { w->cobUserCodeBaud->setCurrentIndex(4); }, true},
        {"COM port chosen", [&] { w->combCommPort->setCurrentIndex(1); }, true},
        {"re-download delay chosen", [&] { w->comDalay_ReDownLoad->setCurrentIndex(1); }, false},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_EQ(w->Timer3->running(), c.saves) << c.what;
        // Lets a started save finish so that the next case begins with the timer stopped.
        wait_for_save(*w);
    }
    // A save writes the whole section from the controls, so the 4 chosen without a save of its own
    // went out when the custom-command baud started one.
    EXPECT_EQ(stored(QStringLiteral("ISP_DEMO_UserCodeBaud")), QStringLiteral("4")); // with a later save
}

} // namespace
