// The examples of docs/scripting.md, run in the real program on a copy of the sample game:
// the main.lua that ends without a leak and comes back to the menu after an error, the
// two-floor mission with the helpers that move a droid between floors, face it and find a
// missing sound, and the check box screen that hears its own SetCheckBox.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "DocExamples.h"
#include "support/TestSupport.h"

namespace {

using namespace docpage;

std::vector<Example> Examples() { return PageExamples("scripting.md"); }

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A copy of the sample game holding every example of the page.
void WriteGameWithExamples(const test::TempDir& dir, const std::vector<Example>& examples) {
    test::CopySampleGame(dir.Path());
    for (const Example& e : examples) test::WriteFile(e.path, Bytes(e));
}

// The leak report of a clean end: nothing left behind, and no window drawn without its world.
void ExpectCleanEnd(const std::string& log) {
    for (const char* line : {"\n0 - complex objects lost\n", "\n0 - objects lost\n", "\n0 - windows lost\n",
                             "\n0 - scripts lost\n", "\n0 - render nodes lost\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("Error in object"), std::string::npos) << log;
}

TEST(ScriptingPage, MarksItsExamples) {
    const std::vector<Example> examples = Examples();
    for (const char* path : {"data/scripts/main.lua", "data/missions/doc_floors.txt", "data/scripts/doc_floors.lua",
                             "data/scripts/doc_helpers.lua", "data/scripts/doc_checkbox.lua"})
        EXPECT_NE(Find(examples, path), nullptr) << path;
}

TEST(ScriptingPage, TheMainScriptEndsOnGameOverWithoutALeak) {
    test::TempDir dir;
    WriteGameWithExamples(dir, Examples());
    test::Program program(dir.Path());
    ASSERT_TRUE(test::Program::WaitForText("YLog.log", "First frame shown", 60)) << test::ReadFile("YLog.log");
    // Closing the window: "GameOver" reaches MAIN.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(60), 0);
    const std::string log = test::ReadFile("YLog.log");
    EXPECT_EQ(log.find("ERROR!!!"), std::string::npos) << log;
    EXPECT_NE(log.find("main_menu.txt ----------------- finished"), std::string::npos) << log;
    ExpectCleanEnd(log);
}

// The page's main.lua run by a main.lua that breaks it once, three frames in: the engine
// starts main.lua again, which takes the world back and shows the menu again.
TEST(ScriptingPage, TheMainScriptComesBackToTheMenuAfterAnError) {
    test::TempDir dir;
    WriteGameWithExamples(dir, Examples());
    test::WriteFile("data/scripts/doc_main.lua", Bytes(*Find(Examples(), "data/scripts/main.lua")));
    test::WriteFile("data/scripts/main.lua", R"(
SetTrigger("runs", GetTrigger("runs") + 1)
if GetTrigger("runs") == 1 then
  local update, frames = Update, 0
  function Update()
    frames = frames + 1
    if frames == 3 then error("a fault in the game's own code") end
    return update()
  end
end
SaveLog("main.lua run " .. GetTrigger("runs"))
local chunk = loadfile("data\\scripts\\doc_main.lua")
chunk()
)");
    test::Program program(dir.Path());
    ASSERT_TRUE(test::Program::WaitForText("YLog.log", "main.lua run 2", 60)) << test::ReadFile("YLog.log");
    ASSERT_TRUE(test::Program::WaitForText("YLog.log", "First frame shown", 60));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(60), 0);
    const std::string log = test::ReadFile("YLog.log");
    EXPECT_EQ(Count(log, "ERROR!!!"), 1u) << log;
    EXPECT_NE(log.find("a fault in the game's own code"), std::string::npos);
    EXPECT_EQ(log.find("main.lua run 3"), std::string::npos);
    EXPECT_EQ(Count(log, "main_menu.txt ----------------- finished"), 2u) << log;
    // One world only: the second run took the first one back.
    ExpectCleanEnd(log);
}

const char* const kCheckBoxScreen = R"(// A screen with one check box, run by doc_checkbox.lua.
[window]
name = doc_screen
texture = menu_back.tga
effect = interface.fx
width = 640
height = 480
tex_width = 640
tex_height = 480
position = 0, 0
script0 = idle, doc_checkbox.lua
[checkbox]
name = filtering
texture = widgets.tga
on = widgets.tga
effect = interface.fx
width = 24
height = 24
tex_width = 256
tex_height = 256
offset_x = 0
offset_y = 32
on_x = 32
on_y = 32
position = 250, 162
[/checkbox]
[/window]
)";

const char* const kHelpersScript = R"(
local out = io.open("results.txt", "w")
local function put(...)
  local t = {...}
  for i = 1, table.getn(t) do t[i] = tostring(t[i]) end
  out:write(table.concat(t, " "), "\n")
end
local function frames(world, n) for i = 1, n do UpdateGameWorld(world, 0.02) Update() end end
dofile("data\\scripts\\doc_helpers.lua")
local world = CreateGameWorld()
InitGameWorld(world)
LoadMission("data\\missions\\doc_floors.txt", 1)
SetInterfaceMode(0)
frames(world, 3)
local ok, droid, floor = GetCurrentDroid()
put("start", ok, floor, string.format("%.4f", GetObjectAngle(droid)), GetObjectTrigger(droid, "isActive"))
local x0, y0 = GetObjectPos(droid)
CObjMoveForward(droid, 0.5)
local x1, y1 = GetObjectPos(droid)
put("forward", string.format("%.2f %.2f", x1 - x0, y1 - y0))
TakeToFloor(droid, 1, 4.125, 4.125)
put("upstairs", select(3, GetCurrentDroid()), select(3, GetObjectPos(droid)))
FaceTowards(droid, 10, 4.125)
put("faces +x", math.abs(GetObjectAngle(droid)) < 0.0001)
SetObjectTrigger(droid, "MoveForward", true)
SetInterfaceMode(1)
put("screens", (GetCurrentDroid()), GetObjectTrigger(droid, "isActive"), GetObjectTrigger(droid, "MoveForward"))
SetInterfaceMode(0)
put("play", ComparePointers(droid, select(2, GetCurrentDroid())), GetObjectTrigger(droid, "isActive"))
put("missing sound", SoundOrNil("no_such.wav"), IsNull(GetSoundSimple("no_such.wav")))
put("present sound", SoundOrNil("button.wav") ~= nil)
SetTrilinearFiltration(true)
SetInterfaceMode(1)
InitInterface("doc_checkbox.txt")
frames(world, 3)
put("box", GetCheckBox(GetWindow("filtering")), GetTrilinearFiltration())
SetCheckBox(GetWindow("filtering"), false)
frames(world, 3)
put("box", GetCheckBox(GetWindow("filtering")), GetTrilinearFiltration())
put("done")
out:close()
InitInterface("closing.txt")
SetCursorType("hidden")
DeleteGameWorld(world)
SetTrigger("GameOver", 1)
while true do Update() end
)";

TEST(ScriptingPage, TheFloorAndHelperExamplesDoWhatThePageSays) {
    test::TempDir dir;
    WriteGameWithExamples(dir, Examples());
    test::WriteFile("data/interface/Data/doc_checkbox.txt", kCheckBoxScreen);
    test::WriteFile("data/scripts/main.lua", kHelpersScript);
    test::Program program(dir.Path());
    EXPECT_EQ(program.Wait(90), 0);
    const std::string results = test::ReadFile("results.txt");
    const std::string log = test::ReadFile("YLog.log");
    ASSERT_NE(results.find("done\n"), std::string::npos) << results << log;
    // angle = 90 in the mission: a quarter turn, facing +y, and a move forward goes along +y.
    EXPECT_NE(results.find("start true 0 1.5708 true\n"), std::string::npos) << results;
    EXPECT_NE(results.find("forward 0.00 0.50\n"), std::string::npos) << results;
    EXPECT_NE(results.find("upstairs 1 3\n"), std::string::npos) << results;
    EXPECT_NE(results.find("faces +x true\n"), std::string::npos) << results;
    EXPECT_NE(results.find("screens false false false\n"), std::string::npos) << results;
    EXPECT_NE(results.find("play true true\n"), std::string::npos) << results;
    // A missing file: SoundOrNil gives nil, GetSoundSimple a sound all the same.
    EXPECT_NE(results.find("missing sound nil false\n"), std::string::npos) << results;
    EXPECT_NE(results.find("present sound true\n"), std::string::npos) << results;
    // The screen's script follows its own SetCheckBox, then the one made from outside.
    EXPECT_NE(results.find("box true true\nbox false false\n"), std::string::npos) << results;
    EXPECT_EQ(log.find("ERROR!!!"), std::string::npos) << log;
    EXPECT_EQ(log.find("Level:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error in mission"), std::string::npos) << log;
}

}  // namespace
