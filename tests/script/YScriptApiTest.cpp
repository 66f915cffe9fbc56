#include "script/YScriptApi.h"

#include <gtest/gtest.h>

#include "ObjectTestSupport.h"
#include "world/YDroids.h"

#include <lua.hpp>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

int First(lua_State* L) { return lua_pushstring(L, "first"), 1; }
int Second(lua_State* L) { return lua_pushstring(L, "second"), 1; }

TEST(ScriptRegistration, ANameInBothTablesIsBoundToTheSecondTablesFunction) {
    const YScriptFunction table1[] = {{"Shared", First}, {"OnlyFirst", First}, {nullptr, nullptr}};
    const YScriptFunction table2[] = {{"Shared", Second}, {nullptr, nullptr}, {"PastTheEnd", Second}};
    lua_State* L = luaL_newstate();
    RegisterScriptFunctionTable(L, table1);
    RegisterScriptFunctionTable(L, table2);
    ASSERT_EQ(luaL_dostring(L, "return Shared(), OnlyFirst(), PastTheEnd"), 0);
    EXPECT_STREQ(lua_tostring(L, 1), "second");
    EXPECT_STREQ(lua_tostring(L, 2), "first");
    EXPECT_TRUE(lua_isnil(L, 3));
    lua_close(L);
}

// The registration tables are a contract with every game's scripts: each name in its row,
// in this order.
const char* const kFirstTable[] = {
    "GetDeltaTime", "CreateGameWorld", "SetGameOver", "InitGameWorld", "UpdateGameWorld",
    "TestValue", "GetCurrentComplexObject", "CObjRotate", "CObjMoveForward", "CObjMoveBackward",
    "PlaySound3D", "PlaySoundSimple", "StopSound", "ResetSound", "GetSound3D", "GetSoundSimple",
    "GetSoundClone3D", "GetSoundClone3Dl", "GetSoundCloneSimple", "SetTrigger", "GetTrigger",
    "GetChildObject", "RotateChildObjectZ", "RotateObjectZ", "SetMusic", "PlayMusic", "StopMusic",
    "SetMusicVolume", "SetMusic2", "PlayMusic2", "StopMusic2", "SetMusicVolume2", "SetSoundsVolume",
    "GetScriptInitData", "ExecuteObjectScript", "CheckCollision", "GetComplexObjectPos",
    "GetObjectName", "UpdateMusic", "UpdateMusic2", "ComparePointers", "GetScriptParam",
    "UpdateObjectScript", "UpdateVisibleRooms", "FindPath", "GetMovingObject",
    "GetMovingObjectsCount", "GetMove", "DeleteMoves", "GetObjectPos", "CObjMoveForwardWithoutCD",
    "CObjRotateAbsolute", "GetObjectAngle", "SaveLog", "SaveLogInt", "GetObjectInfo",
    "GetObjectParent", "KillObject", "IsValidObject", "InitInterface", "SetRadioGroupActiveButton",
    "GetRadioGroupActiveButton", "SetWindowVisible", "SetWindowActive", "GetWindow",
    "SetWindowPosition", "GetWindowPosition", "IsWindowActive", "IsButtonPressed",
    "GetWindowDimensions", "SetText", "AddText", "GetText", "SetTextForEdit", "GetAction",
    "SetAction", "CalculateNumber", "ParseCommand", "GetLog", "GetProductInfo",
    "GetProductInfoCount", "GetPointsCount", "SetPointsCount", "BuyDroid", "SellDroid", "SetEdit",
    "GetProductInfoID", "SellItem", "BuyItem", "SetInterfaceMode",
    "CreateComplexObjectForInterface", "ComplexObjectUpdate", "SetInterfaceCameraParams",
    "SetRadioGroupActiveButtonInactive", "SetSliderPos", "NewWindow", "GetBoundingPoints",
    "NewTextbox", "GetCurrentDroid", "GetDroidName", "ToInt", "CloneChild", "AddChild",
    "GetLevelsCount", "GetLevelDimensions", "GetRoom", "SetObjectName", "GetActiveObjectsInRoom",
    "TransformIntoWorld", "CrossRayInterface", "GetCameraPos", "IsDroidDeployed", "DeployDroid",
    "GetRoomCenter", "GetDisplayModes", "SetDisplayMode", "GetCurrentScreen", "SetBrightnessLevel",
    "GetBrightnessLevel", "GetSliderPos", "SetCurrentDroid", "GetTextSize", "SetCursorType",
    "GetMissionResults", "GetTrilinearFiltration", "SetTrilinearFiltration", "SetCheckBox",
    "GetCheckBox", "GetSoundVolume", "GetMusicVolume", "GetSoundQuality", "SetSoundQuality",
    "GetMouseSpeed", "SetMouseSpeed", "GetEnemyInfo", "GetDroid", "SetMusicFade", "SetMusicFade2",
    "GetDoors",
};

const char* const kSecondTable[] = {
    "GetObjectSParam", "SetObjectSParam", "GetObjectParam", "GetObjectTrigger", "SetObjectParam",
    "SetObjectTrigger", "TestNumber", "TestString", "TestComplexObject", "RegisterMovingObject",
    "GetRoomClosestMovingObject", "GetCObjsDistance", "SetCObjPosition", "GetComplexObject",
    "IsNull", "SetCollision", "SetObjectRoom", "DrawComplexObject", "GetCObjLevelRoom",
    "GetCObjName", "SetSnapObject", "SendCommandToAll", "SendCommandByName", "SendCommandByPointer",
    "SetNextCommand", "GetCurrentCommand", "GetCurrentParams", "CrossRay", "CreateComplexObject",
    "RotateComplexObject", "ExecuteComplexObjectScript", "SetObjectVisible", "SetCObjVisible",
    "DestroyObject", "RotateChildObjectYPR", "RotateChildObjectXYZ", "RotateAndMoveChildObjectXYZ",
    "GetRoomMovingObjectsCount", "GetRoomMovingObject", "GetObjectRoom", "MoveComplexObject",
    "RotateVectorXYZ", "GetArmorType", "GetWeaphonType", "GetChassisType", "GetArmorState",
    "SetArmorState", "GetWeaponState", "SetWeaponState", "GetWeaponsCount", "SetWeaponsCount",
    "PointerToString", "StringToPointer", "SetTexture", "SnapCameraToObject", "MirrorPoint",
    "GetComplexObjectClone", "SetVertexEffect", "SetEffect", "GetActiveObjectsInRect",
    "GetCameraZAngle", "SetCameraZAngle", "SetCameraLookAt", "GetCameraLookAt", "SetAutoSprite2Pos",
    "IsObjectVisible", "SplitString", "SetAnimation", "GetAnimation", "GetSkeleton",
    "GetRoomCenter", "DeleteGameWorld", "GetRoomPosition", "SetSpriteSize",
    "SetComplexObjectPosition", "DeleteChildObject", "SendCommandToDroids", "GetDroidDevices",
    "NextDroid", "PrevDroid", "LoadMission", "GetGlobalSParam", "SetGlobalSParam", "SecondsToTime",
    "RestoreScore", "FixState", "FixState2", "InitialState", "GetLastLevel", "SaveGame", "LoadGame",
    "GetSaveName", "IsUserDroid", "GetBriefing", "GetMissionName", "SetMissionResults",
    "ChangeBackground", "NRPlaySound3D", "ChangeDroid", "GetRoomDoor", "SetBBoxVisible", "SetFade",
    "PlayVideo", "StopVideo", "GetGameWorld", "AddDefaultUserDroid", "DeleteUserDroids",
    "DeleteSounds", "StopAllSounds", "SetRadius", "GetRadius", "GetUserDroidsCount",
    "GetDroidsCount", "UpdateSkeleton",
};

std::vector<std::string> NamesOf(const YScriptFunction* table) {
    std::vector<std::string> names;
    for (const YScriptFunction* row = table; row->name; ++row) names.push_back(row->name);
    return names;
}

TEST(ScriptRegistration, TablesHoldEveryFunctionInItsRow) {
    EXPECT_EQ(NamesOf(ScriptFunctions), std::vector<std::string>(std::begin(kFirstTable), std::end(kFirstTable)));
    EXPECT_EQ(NamesOf(ScriptFunctions2), std::vector<std::string>(std::begin(kSecondTable), std::end(kSecondTable)));
    std::set<std::string> unique(std::begin(kFirstTable), std::end(kFirstTable));
    unique.insert(std::begin(kSecondTable), std::end(kSecondTable));
    EXPECT_EQ(std::size(kFirstTable) + std::size(kSecondTable), 253u);
    EXPECT_EQ(unique.size(), 252u);
    for (const YScriptFunction* row = ScriptFunctions; row->name; ++row) EXPECT_NE(row->function, nullptr) << row->name;
    for (const YScriptFunction* row = ScriptFunctions2; row->name; ++row) EXPECT_NE(row->function, nullptr) << row->name;
}

TEST(ScriptRegistration, GetRoomCenterReachesTheSecondTablesFunction) {
    lua_State* L = luaL_newstate();
    RegisterScriptFunctions(L);
    lua_getglobal(L, "GetRoomCenter");
    const lua_CFunction bound = lua_tocfunction(L, -1);
    lua_close(L);
    const YScriptFunction* second = ScriptFunctions2;
    while (std::string(second->name) != "GetRoomCenter") ++second;
    EXPECT_EQ(bound, second->function);
}

// ---- Limits of the shop and droid functions, each tried at, below and above its bound ----------

using scripttest::Lines;
using scripttest::g_records;

class ShopBounds : public scripttest::ObjectFixture {
protected:
    // Two droids in the player's list: 0 "A" with three devices, 1 "B" with none.
    ShopBounds() {
        CYDroidRecord a;
        a.name = "A";
        a.weapon = "burn";
        a.weaponsCount = 2;
        a.devices = {"d1", "d2", "d3"};
        world->Rosters().AddLive(a);
        CYDroidRecord b;
        b.name = "B";
        world->Rosters().AddLive(b);
        world->GameData().weapons.Set("burn", {});
        world->GameData().weapons.Set("thunder", {});
    }
    // A droid object carrying the record, registered under the name.
    std::string DroidOf(const std::string& name, CYDroidRecord* record) {
        CYComplexObject* o = NewObject(name);
        SetDroidRecordOf(o, record);
        return Ref(o);
    }
};

TEST_F(ShopBounds, PointsStopAt99999WithNoLowerBound) {
    EXPECT_EQ(Run("for _, p in ipairs({99998, 99999, 99999.9, 100000, -100000}) do\n"
                  "  SetPointsCount(p) Record(GetPointsCount())\n"
                  "end\n"),
              (Lines{"99998", "99999", "99999", "99999", "-100000"}));
}

TEST_F(ShopBounds, TheLastWeaponSoldOrACountBelowOneLeavesTheWeaponNone) {
    const std::string d = DroidOf("d", world->Rosters().Live()[0].get());
    EXPECT_EQ(Run("local d = " + d + "\n"
                  "SellItem(0, 'weapon', 0) Record(GetWeaphonType(d), GetWeaponsCount(d))\n"  // 2 -> 1
                  "SellItem(0, 'weapon', 0) Record(GetWeaphonType(d), GetWeaponsCount(d))\n"  // 1 -> 0
                  "BuyItem(0, 'weapon', 'burn') Record(GetWeaphonType(d), GetWeaponsCount(d))\n"
                  "for _, n in ipairs({2, 1, 0}) do\n"
                  "  BuyItem(0, 'weapon', 'burn') SetWeaponsCount(d, n) Record(GetWeaphonType(d), GetWeaponsCount(d))\n"
                  "end\n"
                  "BuyItem(0, 'weapon', 'burn') SetWeaponsCount(d, -1) Record(GetWeaphonType(d))\n"),
              (Lines{"burn|1", "none|0", "burn|1", "burn|2", "burn|1", "none|0", "none"}));
}

TEST_F(ShopBounds, DeviceSlotsCountFromOneToTheNumberOfDevices) {
    // Slot -> the devices left; slots 0 and 4 are outside 1 .. 3 and change nothing.
    const std::pair<int, const char*> cases[] = {{0, "3|d1|d2|d3"}, {4, "3|d1|d2|d3"}, {3, "2|d1|d2"}, {1, "1|d2"}};
    const std::string d = DroidOf("d", world->Rosters().Live()[0].get());
    for (const auto& [slot, left] : cases) {
        g_records.clear();
        EXPECT_EQ(Run("local d = " + d + " SellItem(0, 'device', " + std::to_string(slot) +
                      ") local n, t = GetDroidDevices(d) Record(n, unpack(t))\n"),
                  (Lines{left}))
            << slot;
    }
}

TEST_F(ShopBounds, ThePlayersListIsIndexedFromZeroToItsLastDroid) {
    EXPECT_EQ(Run("for _, i in ipairs({-1, 1, 2}) do\n"
                  "  BuyItem(i, 'armor', 'panzer' .. i) BuyItem(i, 'device', 'x' .. i)\n"
                  "  Record(i, IsDroidDeployed(i), select('#', GetProductInfo('user', tostring(i))),\n"
                  "         GetProductInfo('user', tostring(i)))\n"
                  "end\n"
                  "SellDroid(2) Record(GetUserDroidsCount()) SellDroid(1) Record(GetUserDroidsCount())\n"
                  "SellDroid(-1) Record(GetUserDroidsCount(), (GetProductInfo('user', '0')))\n"),
              (Lines{"-1|false|7||0|chariot|chainmail|thunder|1|0", "1|false|8|B|0|chariot|panzer1|thunder|1|1|x1",
                     "2|false|7||0|chariot|chainmail|thunder|1|0", "2", "1", "1|A"}));
}

TEST_F(ShopBounds, CatalogueIdsRunFromIndexZeroToTheLastEntry) {
    EXPECT_EQ(Run("Record(GetProductInfoID('weapon', 0), GetProductInfoID('weapon', 1), GetProductInfoID('weapon', 2),\n"
                  "       GetProductInfoID('weapon', -1))\n"),
              (Lines{"burn|thunder||"}));
}

TEST_F(ShopBounds, DroidSlotsRunFromZeroToEightAndChangeDroidNumbersFromOneToNine) {
    NewObject("droid_a");
    NewObject("droid_i");
    world->SetCurrentDroid(world->GetDroidSlot(0));
    const std::string first = Ref(world->GetDroidSlot(0)), last = Ref(world->GetDroidSlot(8));
    EXPECT_EQ(Run("local first, last = " + first + ", " + last + "\n"
                  "for _, s in ipairs({-1, 0, 8, 9}) do Record(s, (GetDroid(s))) end\n"
                  "for _, n in ipairs({0, 1, 9, 10}) do\n"
                  "  local d = ChangeDroid(n) Record(n, d == first and 'first' or d == last and 'last' or 'other')\n"
                  "end\n"),
              (Lines{"-1|false", "0|true", "8|true", "9|false", "0|first", "1|first", "9|last", "10|first"}));
}

TEST_F(ShopBounds, MissionResultsAreExactlyTenTheTenthKeptAndAnEleventhIgnored) {
    EXPECT_EQ(Run("SetMissionResults(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11) Record(GetMissionResults())\n"
                  "Record(select('#', GetMissionResults()))\n"),
              (Lines{"1|2|3|4|5|6|7|8|9|10", "10"}));
}

TEST_F(ShopBounds, TheListAndADroidsDevicesStopAtTheirLimits) {
    world->Rosters().Live().clear();
    EXPECT_EQ(Run("for i = 1, 1023 do AddDefaultUserDroid() end Record(GetUserDroidsCount())\n"
                  "BuyDroid('x', 'last') Record(GetUserDroidsCount()) AddDefaultUserDroid() BuyDroid('x', 'over')\n"
                  "Record(GetUserDroidsCount(), (GetProductInfo('user', '1023')))\n"
                  "for i = 1, 255 do BuyItem(0, 'device', 'd') end Record((select(7, GetProductInfo('user', '0'))))\n"
                  "BuyItem(0, 'device', 'last') BuyItem(0, 'device', 'over')\n"
                  "local info = {GetProductInfo('user', '0')} Record(info[7], info[#info])\n"),
              (Lines{"1023", "1024", "1024|last", "255", "256|last"}));
    EXPECT_TRUE(LogHas("holds 1024 droids: no more are added"));
    EXPECT_TRUE(LogHas("carries 256 devices: no more are added"));
}

}  // namespace
