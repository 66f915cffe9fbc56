// A pointer at rest on a virtual X display, in the real program: a screen that appears under
// it takes the first click without a move, and a slider's thumb let go under it is grabbed
// again by the next press without a move.
#include <gtest/gtest.h>

#include <string>

#include "desktop/DesktopSupport.h"

namespace {

using namespace desktop;

class RestingPointer : public DesktopTest {};

// A screen "<screen>.txt": a full-screen window whose script logs the clicks it hears, with a
// 240 x 44 button of the given name at (200, 180).
void WriteScreen(const std::string& screen, const std::string& button) {
    test::WriteFile("data/interface/Data/" + screen + ".txt",
                    "[window]\nname = " + screen +
                        "\neffect = interface.fx\nwidth = 640\nheight = 480\ntex_width = 640\ntex_height = 480\n"
                        "position = 0, 0\nscript0 = idle, resting.lua\n"
                        "[button]\nname = " + button +
                        "\ntexture = btn_new_game.tga\nlit = btn_new_game.tga\npressed = btn_new_game.tga\n"
                        "effect = interface.fx\nwidth = 240\nheight = 44\ntex_width = 256\ntex_height = 256\n"
                        "lit_y = 64\npressed_y = 128\nposition = 200, 180\n[/button]\n[/window]\n");
}

TEST_F(RestingPointer, AScreenThatAppearsUnderThePointerTakesTheNextClickWithoutAMove) {
    WriteScreen("first", "go");
    WriteScreen("second", "next");
    test::WriteFile("data/scripts/resting.lua",
                    "while true do\n"
                    "  while SetNextCommand(globalObject) do\n"
                    "    local params = { GetCurrentParams(globalObject) }\n"
                    "    if GetCurrentCommand(globalObject) == 'button_click' then\n"
                    "      SaveLog('resting: clicked ' .. params[1])\n"
                    "      if params[1] == 'go' then InitInterface('second.txt') end\n"
                    "    end\n"
                    "  end\n"
                    "  Update()\n"
                    "end\n");
    test::WriteFile("data/scripts/main.lua", "local world = CreateGameWorld()\nInitGameWorld(world)\nSetInterfaceMode(1)\n"
                                             "SetCursorType('normal')\nInitInterface('first.txt')\n"
                                             "while true do Update() end\n");
    test::WriteFile("YConfig.cfg", "[COMMON]\nMOUSE_SPEED 1.0\n[VIDEO]\nSCREEN_WIDTH 640\nSCREEN_HEIGHT 480\n"
                                   "FULL_SCREEN 0\nSTATISTIC 0\n");
    run_ = std::make_unique<Session>(dir_.Path(), display_.Name());
    ASSERT_TRUE(ScreenShown("first.txt"));
    ASSERT_TRUE(run_->pointer.Home()) << "no program window on " << display_.Name();
    run_->pointer.Click(320, 200);
    ASSERT_TRUE(LogHas("resting: clicked go\n"));
    ASSERT_TRUE(ScreenShown("second.txt"));
    Pointer::Pause(300);
    run_->pointer.Click(320, 200);  // where the pointer already is: no move
    EXPECT_TRUE(LogHas("resting: clicked next\n"));
    const std::string log = test::ReadFile("YLog.log");
    EXPECT_EQ(log.find("resting: clicked go\n"), log.rfind("resting: clicked go\n"));
}

// The options screen's brightness slider (250, 200, 200 x 20) with its 20 x 20 thumb at the
// middle of its travel of 180: 340 .. 360.
TEST_F(RestingPointer, ASliderThumbLetGoIsDraggedAgainWithoutAMoveInBetween) {
    StartToMenu();
    if (HasFatalFailure()) return;
    run_->pointer.Click(320, 316);  // the main menu's "Options"
    ASSERT_TRUE(ScreenShown("options.txt"));
    Pointer::Pause(500);
    run_->pointer.Drag(350, 210, 400, 210);  // the thumb ends at 390
    ASSERT_TRUE(LogHas("interface: move_slider brightness,0.777778\n"));
    run_->pointer.Drag(400, 210, 300, 210);  // pressed where it was let go: ends at 290
    EXPECT_TRUE(LogHas("interface: move_slider brightness,0.222222\n"));
}

}  // namespace
