// The examples of docs/formats.md, loaded as a game would load them: every fenced block whose
// info string names a path ("```ini path=data/missions/x.txt") is written to that path of a
// copy of the sample game, and the real program then loads them all. The page stays true
// only while each example loads without a word in the log.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/YActions.h"
#include "core/YArchive.h"
#include "core/YConfig.h"
#include "core/YEndian.h"
#include "core/YFile.h"
#include "core/YLog.h"
#include "core/YSettings.h"
#include "DocExamples.h"
#include "support/TestSupport.h"

namespace {

using namespace docpage;

std::vector<Example> PageExamples() { return docpage::PageExamples("formats.md"); }

// The script that loads every example through the game's own calls and writes what it
// found; it ends the program when done.
const char* const kMainScript = R"(
local out = io.open("results.txt", "w")
local world = CreateGameWorld()
InitGameWorld(world)
SetInterfaceMode(1)
InitInterface("formats_example.txt")
Update()
for _, name in ipairs({"example", "back", "filtering", "quality", "quality_low", "quality_high",
                       "volume", "help", "player_name", "key_fire"}) do
  out:write("window ", name, " ", tostring(not IsNull(GetWindow(name))), "\n")
end
out:write("edit text ", GetText(GetWindow("player_name")), "\n")
LoadMission("data\\missions\\formats_example.txt", 1)
for i = 1, 5 do
  UpdateGameWorld(world, 0.05)
  Update()
end
out:write("mission ", GetMissionName(), "\n")
for _, name in ipairs({"droid_a", "gate1", "barrel1", "ghost1", "_marker", "_smoke"}) do
  out:write("object ", name, " ", tostring(not IsNull(GetComplexObject(name))), "\n")
end
-- A mover heading through the ghost crate meets nothing; through the barrel, the barrel.
local droid = GetComplexObject("droid_a")
for _, name in ipairs({"ghost1", "barrel1"}) do
  local x, y, z = GetObjectPos(GetComplexObject(name))
  out:write(name, CheckCollision(droid, x - 1.5, y, z + 0.3, 0.2, 1, 0, 0, 3) and " is in the way" or " lets movers by", "\n")
end
out:write("save ", GetSaveName(7), "\n")
LoadGame(7)
out:write("last level ", GetLastLevel(), "\n")
out:write("done\n")
out:close()
-- The screen goes before the world that draws it.
SetWindowVisible(GetWindow("example"), false)
SetCursorType("hidden")
DeleteGameWorld(world)
SetTrigger("GameOver", 1)
while true do Update() end
)";

TEST(FormatsPage, MarksAnExampleOfEveryFormat) {
    const std::vector<Example> examples = PageExamples();
    for (const char* path :
         {"YConfig.cfg", "Actions.cfg", "data/interface/Data/formats_example.txt", "data/interface/fonts/fonts.dat",
          "data/interface/fonts/formats_digits.fnt", "data/interface/cursor.dat", "data/missions/formats_example.txt",
          "data/meshes/formats_marker.adf", "data/meshes/formats_smoke.adf", "data/meshes/formats_ghost.adf", "data/meshes/formats_tri.anm",
          "data/GameData/weapon.dat", "data/GameData/chassis.dat", "data/GameData/armor.dat",
          "data/GameData/device.dat", "data/GameData/droid.dat", "data/GameData/enemy.dat",
          "data/meshes/formats_tri.a3d", "data/meshes/formats_stand.seq", "data/Saves/save7.sav", "game.dat"})
        EXPECT_NE(Find(examples, path), nullptr) << path;
    // The tables' columns are tab-separated on the page as in the files.
    for (const char* table : {"weapon", "chassis", "armor", "device", "droid", "enemy"}) {
        const Example* e = Find(examples, std::string("data/GameData/") + table + ".dat");
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->body.find("\t"), std::string::npos) << table;
    }
}

TEST(FormatsPage, TheExamplesLoadInTheRealProgramWithoutAWord) {
    const std::vector<Example> examples = PageExamples();
    test::TempDir dir;
    test::CopySampleGame(dir.Path());
    for (const Example& e : examples)
        if (!e.options.count("archive")) test::WriteFile(e.path, Bytes(e));
    test::WriteFile("data/scripts/main.lua", kMainScript);

    test::Program program(dir.Path());
    const int code = program.Wait(90);
    EXPECT_EQ(code, 0);
    const std::string results = test::ReadFile("results.txt");
    ASSERT_NE(results.find("done\n"), std::string::npos) << results << test::ReadFile("YLog.log");
    EXPECT_EQ(results.find(" false\n"), std::string::npos) << results;
    EXPECT_NE(results.find("edit text commander\n"), std::string::npos) << results;
    EXPECT_NE(results.find("mission Two Rooms\n"), std::string::npos) << results;
    EXPECT_NE(results.find("save Mission 2, 10 p\n"), std::string::npos) << results;
    EXPECT_NE(results.find("last level 2\n"), std::string::npos) << results;
    EXPECT_NE(results.find("ghost1 lets movers by\n"), std::string::npos) << results;
    EXPECT_NE(results.find("barrel1 is in the way\n"), std::string::npos) << results;

    const std::string log = test::ReadFile("YLog.log");
    // What each example shows the engine read.
    EXPECT_NE(log.find("Skeleton bonesCount - 1\n"), std::string::npos);
    EXPECT_NE(log.find("sequence - stand\n"), std::string::npos);
    EXPECT_NE(log.find("sequence - sway\n"), std::string::npos);
    EXPECT_NE(log.find("formats_example.txt ----------------- finished"), std::string::npos);
    EXPECT_NE(log.find("\n0 - objects lost\n"), std::string::npos);
    // No complaint about any of them.
    for (const char* complaint :
         {"ERROR!!!", "Error in", "not found", "bad font", "Undefined mesh", "Cannot load", "Can't", "Level:",
          "Unknown key", "Bad ", "corrupt", "too few columns", "damaged", "Skeleton:", "Toddler", "DXError",
          "outside any block", "is not \"key = value\"", "not 0..255", "cannot be", "Mission:", "Error in fonts",
          "Error in cursor"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << complaint << "\n" << log;
    // The interface file's own messages (code page 1251) begin with these words.
    for (const char* word : {"\xce\xf9\xe8\xe1\xea\xe0", "\xc7\xe0\xea\xf0\xfb\xe2\xe0\xfe\xf9\xe8\xe9",
                             "\xcd\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee", "\xcd\xee\xe2\xee\xe7\xec\xee\xe6\xed\xee",
                             "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xee\xe5", "\xcf\xe0\xf0\xe0\xec\xe5\xf2\xf0"})
        EXPECT_EQ(log.find(word), std::string::npos) << "interface file message";

    // The settings files were read: the program writes back what it read.
    EXPECT_NE(test::ReadFile("YConfig.cfg").find("SCREEN_WIDTH 1024\n"), std::string::npos);
    EXPECT_NE(test::ReadFile("YConfig.cfg").find("MUSIC_VOLUME 0.400\n"), std::string::npos);
    EXPECT_EQ(test::ReadFile("Actions.cfg"), Find(examples, "Actions.cfg")->body);
}

TEST(FormatsPage, TheArchiveDirectoryExampleOpensThroughTheEngine) {
    const std::vector<Example> examples = PageExamples();
    const Example* e = Find(examples, "game.dat");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->options.count("archive"));
    test::TempDir dir;
    // The page shows the directory before scrambling; the file it names holds 13 bytes.
    std::string directory = HexBytes(e->body);
    std::string contents = "-- hello 123\n";
    ASSERT_EQ(contents.size(), 13u);
    ScrambleBuffer(reinterpret_cast<uint8_t*>(directory.data()), directory.size());
    ScrambleBuffer(reinterpret_cast<uint8_t*>(contents.data()), contents.size());
    std::string archive(8, '\0');
    StoreLE32(reinterpret_cast<uint8_t*>(archive.data()), kArchiveMagic);
    StoreLE32(reinterpret_cast<uint8_t*>(archive.data()) + 4, static_cast<uint32_t>(directory.size()));
    test::WriteFile("game.dat", archive + directory + contents);

    ASSERT_EQ(OpenGameArchive(), S_OK);
    std::string path = e->options.at("archive");
    for (char& c : path)
        if (c == '/') c = '\\';
    CYFile file(path);
    const HRESULT loaded = file.Load();
    CloseGameArchive();
    ASSERT_EQ(loaded, S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), "-- hello 123\n");
}

// The settings and bindings statements the examples cannot show: a mouse speed below the
// one SetMouseSpeed allows is taken from the file as written, and a key code that is not a
// number unbinds its action without a word.
TEST(FormatsPage, SettingsAndBindingsAreReadAsThePageSays) {
    test::TempDir dir;
    const YSettings saved = g_settings;
    StartLog();
    test::WriteFile("YConfig.cfg", "[COMMON]\nMOUSE_SPEED 0.001\n[AUDIO]\nBITRATE 12\nCHANNELS 0\n");
    LoadConfig();
    EXPECT_FLOAT_EQ(g_settings.mouseSpeed, 0.001f);
    EXPECT_EQ(g_settings.bitsPerSample, 12);
    EXPECT_EQ(g_settings.channels, 0);
    g_settings = saved;

    test::WriteFile("Actions.cfg", "fire Space\nforward 0x39\nleft 300\nright 18abc\n");
    CYActions actions;
    ASSERT_EQ(actions.Load(), S_OK);
    EXPECT_EQ(actions.Binding(actions.IndexOfAction("fire"))->code, 0);
    EXPECT_EQ(actions.Binding(actions.IndexOfAction("forward"))->code, 0);
    EXPECT_EQ(actions.Binding(actions.IndexOfAction("left"))->code, 203);  // out of range: line ignored
    EXPECT_EQ(actions.Binding(actions.IndexOfAction("right"))->code, 18);  // the number at the start
    const std::string log = test::ReadFile("YLog.log");
    EXPECT_NE(log.find("key code 300 is not 0..255"), std::string::npos) << log;
    EXPECT_EQ(log.find("key code Space"), std::string::npos) << log;
    EXPECT_EQ(log.find("key code 0x39"), std::string::npos) << log;
}

}  // namespace
