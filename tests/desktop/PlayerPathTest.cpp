// The sample game on the paths a new player takes, in the real program on a virtual X
// display: the report left by Escape, a mission lost when its last droid goes down with the
// last enemy, the saved games left back into a running mission, a name typed in the shop
// that leaves the view mode alone, and the display mode changed on the options screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/DesktopSupport.h"

namespace {

using namespace desktop;

class PlayerPath : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
    }

    // "New game" (200, 170) and the briefing's "Start" (430, 420): the mission bar.
    void NewMission(size_t times = 1) {
        run_->pointer.Click(320, 192);
        ASSERT_TRUE(ScreenShown("briefing.txt", times));
        Pointer::Pause(500);
        run_->pointer.Click(505, 438);
        ASSERT_TRUE(ScreenShown("hud.txt", times));
        ASSERT_TRUE(LogHasTimes("Mission: Proving Ground: ", times));
        Pointer::Pause(1500);
    }

    // A line typed into the console, which ` opens and closes again.
    void Console(const std::string& line) {
        run_->pointer.Key("grave");
        run_->pointer.MoveTo(200, 14);
        run_->pointer.Type(line);
        run_->pointer.Key("Return");
        ASSERT_TRUE(LogHas("console: " + line + "\n"));
        run_->pointer.MoveTo(200, 100);
        run_->pointer.Key("grave");
    }

    void End() {
        run_->program.Signal(SIGTERM);
        EXPECT_EQ(run_->program.Wait(kWait), 0);
        EXPECT_EQ(test::ReadFile("YLog.log").find("ERROR!!!"), std::string::npos);
    }

    static bool Logged(const std::string& text) { return test::ReadFile("YLog.log").find(text) != std::string::npos; }
};

TEST_F(PlayerPath, AMissionWhoseLastDroidFallsWithTheLastEnemyIsLostAndEscapeLeavesItsReport) {
    StartToMenu();
    if (HasFatalFailure()) return;
    NewMission();
    if (HasFatalFailure()) return;

    // The bar's "Save" (492, 438) while the mission runs: back from the saved games
    // (245, 370) the mission runs again, without the pause panel.
    run_->pointer.Click(527, 452);
    ASSERT_TRUE(ScreenShown("saves.txt"));
    Pointer::Pause(500);
    run_->pointer.Click(320, 388);
    ASSERT_TRUE(LogHas("MAIN: saves_back on the saves screen\n"));
    ASSERT_TRUE(ScreenShown("hud.txt", 2));
    Pointer::Pause(1000);
    EXPECT_FALSE(Logged("MAIN: pause on the mission screen")) << "the mission was not held before";

    // One blow for everyone: every enemy and every droid of the player is destroyed.
    Console("all hit 1000");
    ASSERT_TRUE(LogHas("Mission: Every droid was destroyed: mission failed.\n"));
    ASSERT_TRUE(LogHas("MAIN: mission_failed on the mission screen\n"));
    ASSERT_TRUE(ScreenShown("results.txt"));
    EXPECT_FALSE(Logged("MAIN: mission_complete")) << "a mission without droids is not won";
    Pointer::Pause(500);

    // Escape on the report of a failure goes back to the menu as "Main menu" does.
    run_->pointer.Key("Escape");
    EXPECT_TRUE(LogHas("MAIN: results_menu on the results screen\n"));
    EXPECT_TRUE(ScreenShown("main_menu.txt", 2));
    End();
}

TEST_F(PlayerPath, EscapeOnTheReportOfAWinAsksFirstAndANameTypedInTheShopLeavesTheViewModeAlone) {
    StartToMenu();
    if (HasFatalFailure()) return;
    NewMission();
    if (HasFatalFailure()) return;
    Console("win");
    ASSERT_TRUE(LogHas("MAIN: mission_complete on the mission screen\n"));
    ASSERT_TRUE(ScreenShown("results.txt"));
    Pointer::Pause(500);

    // The win would be lost: Escape asks first, and Escape again answers No.
    run_->pointer.Key("Escape");
    Pointer::Pause(500);
    run_->pointer.Key("Escape");
    Pointer::Pause(500);
    EXPECT_FALSE(Logged("MAIN: results_menu"));
    // "Continue" (350, 400) to the shop.
    run_->pointer.Click(425, 418);
    ASSERT_TRUE(ScreenShown("shop.txt"));
    Pointer::Pause(1000);

    // The name field (378, 346) of the droid tab, a name with a C, and Enter.
    run_->pointer.Click(470, 356);
    run_->pointer.Type("Charlie");
    run_->pointer.Key("Return");
    EXPECT_TRUE(LogHas("MAIN: the view-mode key C rests while a text field is edited\n"));
    Pointer::Pause(500);
    End();
    const std::string config = test::ReadFile("YConfig.cfg");
    EXPECT_NE(config.find("CAMERA_MODE 0\n"), std::string::npos) << config;
    const std::string actions = test::ReadFile("Actions.cfg");
    EXPECT_NE(actions.find("cam_mode 46\n"), std::string::npos) << "the key is back: " << actions;
}

TEST_F(PlayerPath, ADisplayModeChosenInTheOptionsIsDrawnAtOnceAndTheScreenSaysSo) {
    StartToMenu();
    if (HasFatalFailure()) return;
    // "Options" (200, 294) and the arrow right of the display mode (436, 58).
    run_->pointer.Click(320, 316);
    ASSERT_TRUE(ScreenShown("options.txt"));
    Pointer::Pause(1000);
    const bool pictures = Installed("import") && Installed("compare");
    const std::string before = dir_.Path() + "/before.png", after = dir_.Path() + "/after.png";
    if (pictures) {
        ASSERT_TRUE(Screenshot(display_.Name(), before));
    }
    run_->pointer.Click(448, 70);
    ASSERT_TRUE(LogHas("options: display mode 800 x 600 x 32 in use now\n"));
    Pointer::Pause(1000);
    if (pictures) {
        // The title, untouched by the change, is drawn anew at the finer size.
        ASSERT_TRUE(Screenshot(display_.Name(), after));
        EXPECT_GT(DifferingPixels(before, after, "400x80+440+50"), 500) << "the picture did not change";
    }
    End();
    EXPECT_NE(test::ReadFile("YConfig.cfg").find("SCREEN_WIDTH 800\n"), std::string::npos);
}

}  // namespace
