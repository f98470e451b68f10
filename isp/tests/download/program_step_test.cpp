// The programming step and the start of a download, through the real window without a chip.
#include "support/window_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Setting the caption to "Stop" is all that stands for a running step here. The click must put the
// caption back without opening the port or changing write_ok.
TEST(ProgramStep, ASecondPressWhileAStepRunsOnlyResetsTheCaption) {
    qvx_test::SeamLog log;
    auto w = qvx_test::make_window(log);
    w->Form_Load();
    w->comWrite->setText(QStringLiteral("Stop"));
    w->comWrite_Click();
    EXPECT_EQ(w->comWrite->text(), QStringLiteral("DownLoad,Check"));
    EXPECT_TRUE(w->comStop_Download->isEnabled()); // state 4
    EXPECT_FALSE(w->comDownload[0]->isEnabled());
    EXPECT_FALSE(w->MSComm1->PortOpen());
    EXPECT_EQ(w->write_ok, 0);
}

TEST(DownloadStart, WithoutAFileOnlyTheBoxIsShownAndNoPortIsOpened) {
    qvx_test::SeamLog log;
    auto w = qvx_test::make_window(log);
    w->Form_Load();
    for (int index : {0, 1}) {
        // Clearing the log makes the comparison cover just the box of the button pressed in this
        // round.
        log.boxes.clear();
        // QPushButton::click does nothing on a disabled button, so the second round also depends
        // on the first leaving the buttons usable.
        w->comDownload[index]->click();
        EXPECT_EQ(log.boxes, std::vector<QString>{QStringLiteral("    Please open file./请打开文件。    ")});
        EXPECT_FALSE(w->MSComm1->PortOpen());
        EXPECT_TRUE(w->comDownload[0]->isEnabled());
        EXPECT_EQ(log.beeps, 0);
    }
}

} // namespace
