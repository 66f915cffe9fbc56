#include "core/YLuaCompat.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "core/YScript.h"
#include "LuaRecord.h"
#include "support/TestSupport.h"

namespace {

using luatest::g_seen;

class LuaCompatTest : public luatest::RecordingScriptTest {
protected:
    ~LuaCompatTest() override { g_patternStepLimit = kDefaultPatternSteps; }
    static std::string Convert(const std::string& s) { return ConvertOldLuaSource(s.data(), s.size()); }
};

// ---- source of the scripts' language ----

TEST_F(LuaCompatTest, NestedLongBracketsGetLevelDelimitersAndNothingElseChanges) {
    EXPECT_EQ(Convert("x = [[outer [[inner]] end]]"), "x = [=[outer [[inner]] end]=]");
    EXPECT_EQ(Convert("--[[ note [[s]] ]]\ny = 1"), "--[=[ note [[s]] ]=]\ny = 1");
    // The text holds "]=]": the delimiters take more "=" signs.
    EXPECT_EQ(Convert("s = [[a]=] [[b]] c]]"), "s = [==[a]=] [[b]] c]==]");
    EXPECT_EQ(Convert("s = [[a [[b]] c]=]]"), "s = [==[a [[b]] c]=]==]");
    // Unnested brackets, quoted brackets and the library's own level brackets stay as they are.
    for (const char* same : {"a = [[plain]] b = '[[' c = \"]] [[\"", "d = [==[ [[x]] ]==]", "e = 'it''s' -- [[ x [[\n",
                             "f = \"\\\"[[\" g = [[ ]]", "t[ [[k]] ] = 1"})
        EXPECT_EQ(Convert(same), same);
    // Line breaks stay where they were, whatever kind they are.
    EXPECT_EQ(Convert("a = [[1\r\n[[2]]\r\n]] --[=[\r\nb = '\\\n[['"), "a = [=[1\r\n[[2]]\r\n]=] -- [=[\r\nb = '\\\n[['");
    // A comment the older language reads as a line comment stays one.
    EXPECT_EQ(Convert("--[=[ line\nz = 1 --]=]"), "-- [=[ line\nz = 1 --]=]");
    // A text that ends inside a quoted string, on its escape, is copied to its last byte only.
    for (const char* cut : {"x = '\\", "y = \"ab\\"})
        EXPECT_EQ(Convert(cut), cut);
}

TEST_F(LuaCompatTest, ScriptsWithNestedBracketsLoadEverywhereAndKeepTheirLineNumbers) {
    test::WriteFile("nested.lua", "return [[n [[x]] n]]\n");
    test::WriteFile("data/scripts/mod.lua", "return [[m [[y]] m]]\n");
    EXPECT_TRUE(Run("--[[ header\n  [[quoted]]\n]]\n"
                    "Record([[a [[b]] c]])\n"
                    "Record(loadstring('return [[d [[e]] ]]')())\n"
                    "Record(dofile('nested.lua'), loadfile('data\\\\scripts\\\\mod.lua')())\n"
                    "Record(require('nested'))\n"
                    "local parts, i = {'return [[f ', '[[g]]', ' ]]'}, 0\n"
                    "Record(load(function() i = i + 1 return parts[i] end)())\n"
                    "local s = [[\n[[two]]\nlines]]\n"
                    "Record(loadstring('x = [[a [[b]]\\n', 'c'))\n"
                    "error('where')\n"));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a [[b]] c", "d [[e]] ", "n [[x]] n,m [[y]] m", "n [[x]] n",
                                                "f [[g]] ", "nil,[string \"c\"]:2: unfinished long string near '<eof>'"}));
    const std::string log = LogText();
    EXPECT_EQ(log.find("deprecated"), std::string::npos);
    EXPECT_NE(log.find("[string \"data\\scripts\\t.lua\"]:14: where"), std::string::npos);
}

// ---- scripts cannot take the program down ----

TEST_F(LuaCompatTest, EveryPatternFunctionEndsTooDeepAPatternWithAnError) {
    EXPECT_TRUE(Run("local s, p = string.rep('a', 400000), string.rep('a?', 400000)\n"
                    "local calls = {string.find, string.match, string.gsub, string.gfind, string.gmatch}\n"
                    "for i, f in ipairs(calls) do\n"
                    "  local ok, e = pcall(function() local r = f(s, p, f == string.gsub and '' or nil) if type(r) == 'function' then r() end end)\n"
                    "  Record(i, ok, e)\n"
                    "end\n"
                    "Record(string.find(string.rep('a', 190), string.rep('a?', 190)))\n"));
    ASSERT_EQ(g_seen.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(g_seen[i].find(",false,"), std::string::npos) << g_seen[i];
    for (size_t i = 0; i < 5; ++i) EXPECT_NE(g_seen[i].find("pattern too complex"), std::string::npos) << g_seen[i];
    EXPECT_EQ(g_seen[5], "1,190");
}

TEST_F(LuaCompatTest, ATooDeepPatternEndsOnlyItsScriptAndTheHandlerGoesOn) {
    test::WriteFile("data/scripts/deep.lua", "Record('frame')\nUpdate()\n"
                                             "string.find(string.rep('a', 400000), string.rep('a?', 400000))\n"
                                             "Record('not reached')\n");
    CYScriptHandler handler(nullptr);
    ASSERT_EQ(handler.AddState("idle", "deep.lua"), S_OK);
    for (int frame = 0; frame < 6; ++frame) handler.Step(0.02f);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"frame", "frame", "frame"}));
    EXPECT_NE(LogText().find("\nERROR!!!!!!!!!!!!!\n[string \"data\\scripts\\deep.lua\"]:3: pattern too complex\n\n"),
              std::string::npos);
}

TEST_F(LuaCompatTest, AnExponentialPatternIsStoppedInsideItsCall) {
    g_patternStepLimit = 2000000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Run("Record(pcall(string.find, string.rep('a', 1000), string.rep('.-', 150) .. 'b'))\n"
                    "Record(select(2, string.gsub(string.rep('word ', 1000), '%a+', '%0')))\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_NE(g_seen[0].find("false,pattern too complex"), std::string::npos);
    EXPECT_EQ(g_seen[1], "1000");
}

TEST_F(LuaCompatTest, OversizedResultsAndWideShiftsAreErrorsOrQuick) {
    g_scriptLimits.instructionsPerResume = 2000000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Run("Record(pcall(string.rep, 'x', 2^40))\n"
                    "Record(pcall(string.rep, 'xy', 2^31))\n"
                    "Record(string.rep('ab', 3), string.rep('x', 2.9), string.rep('x', -1), #string.rep('xyz', 100000))\n"
                    "local t = {1, 2}\ntable.insert(t, -2^31 + 2, 'low')\nRecord(t[1], t[2], t[3], t[-2^31 + 2])\n"
                    "table.setn(t, 2^31 - 2)\ntable.foreachi(t, math.randomseed)\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_NE(g_seen[0].find("false,"), std::string::npos);
    EXPECT_NE(g_seen[0].find("resulting string too large"), std::string::npos);
    EXPECT_NE(g_seen[1].find("false,"), std::string::npos);
    EXPECT_EQ(g_seen[2], "ababab,xx,,300000");
    EXPECT_EQ(g_seen[3], "nil,1,2,low");
    // A native function over a vast stated size keeps to the instruction budget.
    EXPECT_NE(LogText().find("script ran too long"), std::string::npos);
}

// ---- the older libraries ----

TEST_F(LuaCompatTest, GsubDeletesAMatchWhoseFunctionGivesNoTextOrNumber) {
    EXPECT_TRUE(Run("local map = {['2'] = 'X'}\n"
                    "Record(string.gsub('a1b2c3', '%d', function(d) return map[d] end))\n"
                    "Record(string.gsub('a1b2c3', '%d', function(d) return {} end))\n"
                    "Record(string.gsub('a1b2c3', '%d', function(d) return false end))\n"
                    "Record(string.gsub('a1b2', '%d', function(d) return d * 2 end))\n"
                    "Record(string.gsub('a1b2c3', '%d', map))\n"
                    "Record(string.gsub('hello world', '(o)(%s?)', '[%1%2]', 1))\n"));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"abXc,3", "abc,3", "abc,3", "a2b4,2", "a1bXc3,3", "hell[o ]world,1"}));
}

TEST_F(LuaCompatTest, OlderLibraryFunctionsAreThereAndKeepTheirShape) {
    EXPECT_TRUE(Run("Record(_VERSION, math.mod(7, 3), math.pow(2, 3), string.len(123), tostring(nil))\n"
                    "local function v(...) return arg.n, arg[2] end\nRecord(v('a', 'b', 'c'))\n"
                    "local words = {}\nfor w in string.gfind('one two', '%a+') do table.insert(words, w) end\n"
                    "Record(table.concat(words, '+'))\n"
                    "local t = {'a', 'b', 'c', 'd'}\ntable.setn(t, 2)\n"
                    "local seen = {}\ntable.foreachi(t, function(i, x) table.insert(seen, x) end)\n"
                    "Record(table.getn(t), table.concat(t), table.concat(seen), unpack(t))\n"
                    "local r = math.random(3)\nRecord(r >= 1 and r <= 3 and r == math.floor(r))\n"));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"Lua 5.0,1,8,3,nil", "3,b", "one+two", "2,ab,ab,a,b", "true"}));
}

}  // namespace
